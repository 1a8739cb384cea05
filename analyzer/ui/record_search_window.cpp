/*
 * Builds the search dialog and runs searches over the samples the lanes currently show. find()
 * turns the form into a query; it runs at once when the source gives no opener, otherwise as a
 * FileJob on another thread. A timer polls that job, and searchFinished() collects its result on
 * the window's own thread, so widgets are touched only there. Both routes end in showResult(),
 * which keeps the hits in the same order as the list rows, so a row number is also an index into
 * the hits. Choosing a row or pressing a jump button moves the cursors in the lanes, which the
 * window refers to but does not own.
 */
#include "analyzer/ui/record_search_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/sweep_text.h"
#include "analyzer/engine/record/time_text.h"
#include "analyzer/session/file_job.h"
#include "analyzer/ui/job_progress.h"
#include "analyzer/ui/record_lanes.h"
#include "core/failure.h"
#include "core/line_events.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"

namespace kv {

namespace {

// The values are indexes into KindBox, so their order must match the items added to it in the
// constructor.
enum Kind { kShorter, kLonger, kPattern };
constexpr int kWatchMs = 50;  // how often a background search is looked at

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

RecordSearchWindow::RecordSearchWindow(RecordLanes& lanes, QWidget* parent)
    : QDialog(parent), lanes_(lanes) {
    setObjectName(QStringLiteral("RecordSearchWindow"));
    setWindowTitle(tr("Поиск в записи"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    layout->addLayout(form);
    auto label = [&](const QString& caption, int row, int column) {
        auto* l = new QLabel(caption, this);
        form->addWidget(l, row, column);
        return l;
    };
    auto combo = [&](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };

    controls_.KindBox =
        combo("KindBox", {tr("Импульс короче"), tr("Импульс длиннее"), tr("Уровни входов")});
    label(tr("Искать:"), 0, 0)->setBuddy(controls_.KindBox);
    form->addWidget(controls_.KindBox, 0, 1, 1, 3);

    QStringList inputs;
    for (int i = 0; i < 4; ++i) inputs << text(inputName(i));
    controls_.InputBox = combo("InputBox", inputs);
    label(tr("Вход:"), 1, 0)->setBuddy(controls_.InputBox);
    form->addWidget(controls_.InputBox, 1, 1);
    // The index is cast straight to PulseLevel in find(), so the items must stay in that enum's
    // order. Index 2, either level, is preselected.
    controls_.LevelBox = combo("LevelBox", {tr("высокий"), tr("низкий"), tr("любой")});
    controls_.LevelBox->setCurrentIndex(2);
    label(tr("Уровень:"), 1, 2)->setBuddy(controls_.LevelBox);
    form->addWidget(controls_.LevelBox, 1, 3);
    controls_.WidthEdit = new QLineEdit(QStringLiteral("1"), this);
    controls_.WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    label(tr("Ширина, мс:"), 2, 0)->setBuddy(controls_.WidthEdit);
    form->addWidget(controls_.WidthEdit, 2, 1);

    // Two inputs to a row, each a label and a box: input index 0 takes row 3, columns 0 and 1;
    // index 1 row 3, columns 2 and 3; index 2 starts row 4. The "any" item comes first here,
    // unlike in LevelBox, because find() reads index 0 as an input left out of the pattern.
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "PatternBox" + QByteArray::number(i + 1);
        QComboBox* box = combo(name.constData(), {tr("любой"), tr("высокий"), tr("низкий")});
        box->setAccessibleName(inputs[i]);
        controls_.PatternBoxes[static_cast<std::size_t>(i)] = box;
        label(inputs[i] + QLatin1Char(':'), 3 + i / 2, i % 2 * 2)->setBuddy(box);
        form->addWidget(box, 3 + i / 2, i % 2 * 2 + 1);
    }

    auto* findRow = new QHBoxLayout;
    layout->addLayout(findRow);
    controls_.FindButton = new QPushButton(tr("Найти"), this);
    controls_.FindButton->setObjectName(QStringLiteral("FindButton"));
    controls_.FindButton->setDefault(true);
    findRow->addWidget(controls_.FindButton);
    controls_.CountLabel = new QLabel(this);
    controls_.CountLabel->setObjectName(QStringLiteral("CountLabel"));
    findRow->addWidget(controls_.CountLabel, 1);
    controls_.SearchProgress = new QProgressBar(this);
    controls_.SearchProgress->setObjectName(QStringLiteral("SearchProgress"));
    controls_.SearchProgress->setAccessibleName(tr("Ход поиска"));
    controls_.SearchProgress->setRange(0, 1000);
    controls_.SearchProgress->setVisible(false);
    findRow->addWidget(controls_.SearchProgress, 1);
    controls_.SearchCancelButton = new QPushButton(tr("Отменить"), this);
    controls_.SearchCancelButton->setObjectName(QStringLiteral("SearchCancelButton"));
    controls_.SearchCancelButton->setAccessibleName(tr("Отменить поиск"));
    controls_.SearchCancelButton->setAutoDefault(false);
    controls_.SearchCancelButton->setVisible(false);
    findRow->addWidget(controls_.SearchCancelButton);

    controls_.HitList = new QTreeWidget(this);
    controls_.HitList->setObjectName(QStringLiteral("HitList"));
    controls_.HitList->setRootIsDecorated(false);
    controls_.HitList->setHeaderLabels({tr("Начало"), tr("Длительность"), tr("Уровень")});
    controls_.HitList->setAccessibleName(tr("Найденное"));
    layout->addWidget(controls_.HitList, 1);

    auto* jumps = new QHBoxLayout;
    layout->addLayout(jumps);
    auto jump = [&](const char* name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessible);
        // Without this a jump button would become the dialog's default while focused, and Enter
        // would jump instead of starting a search.
        b->setAutoDefault(false);
        jumps->addWidget(b);
        return b;
    };
    controls_.PreviousGlitchButton =
        jump("PreviousGlitchButton", tr("◀ Сбой"), tr("К предыдущему сбою"));
    controls_.NextGlitchButton = jump("NextGlitchButton", tr("Сбой ▶"), tr("К следующему сбою"));
    controls_.PreviousEdgeButton =
        jump("PreviousEdgeButton", tr("◀ Фронт"), tr("К предыдущему фронту входа"));
    controls_.NextEdgeButton =
        jump("NextEdgeButton", tr("Фронт ▶"), tr("К следующему фронту входа"));

    // Connected only after the items are in, so filling the box does not call kindChanged(); the
    // call at the end of the constructor sets the first state instead.
    connectGuarded(controls_.KindBox, &QComboBox::currentIndexChanged, this,
                   [this](int) { kindChanged(); });
    connectGuarded(controls_.FindButton, &QPushButton::clicked, this, [this] { find(); });
    connectGuarded(controls_.SearchCancelButton, &QPushButton::clicked, this,
                   [this] { cancelSearch(); });
    // Not a user action: the search's own failure is reported in a box of its own.
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, [this] { guarded([this] { searchFinished(); }); });
    connectGuarded(controls_.HitList, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                       // The current item can be null, for instance when the list is emptied, and
                       // then the cursors stay where they are.
                       if (item) showHit(controls_.HitList->indexOfTopLevelItem(item));
                   });
    connectGuarded(controls_.PreviousGlitchButton, &QPushButton::clicked, this,
                   [this] { jumpToGlitch(false); });
    connectGuarded(controls_.NextGlitchButton, &QPushButton::clicked, this,
                   [this] { jumpToGlitch(true); });
    connectGuarded(controls_.PreviousEdgeButton, &QPushButton::clicked, this,
                   [this] { jumpToEdge(false); });
    connectGuarded(controls_.NextEdgeButton, &QPushButton::clicked, this,
                   [this] { jumpToEdge(true); });
    kindChanged();
}

// Defined here because the header only declares FileJob, and unique_ptr needs the complete type to
// delete it.
RecordSearchWindow::~RecordSearchWindow() = default;  // a search still running is cancelled

// Enables only the fields the chosen kind uses. InputBox stays enabled for patterns too, since the
// edge jumps read it.
void RecordSearchWindow::kindChanged() {
    const bool pattern = controls_.KindBox->currentIndex() == kPattern;
    controls_.LevelBox->setEnabled(!pattern);
    controls_.WidthEdit->setEnabled(!pattern);
    for (QComboBox* box : controls_.PatternBoxes) box->setEnabled(pattern);
}

std::int64_t RecordSearchWindow::widthNs() const {
    QString s = controls_.WidthEdit->text().trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double ms = s.toDouble(&ok);
    if (!ok || !(ms > 0) || ms > 1e12)
        throw Failure(tr("Ширина импульса: введите число миллисекунд больше нуля, например 2,5")
                          .toStdString());
    return std::llround(ms * 1e6);
}

void RecordSearchWindow::find() {
    const int kind = controls_.KindBox->currentIndex();
    // Read before anything is reset, so a bad width raises while the running search and the listed
    // hits are still untouched. A pattern search skips the field, whose text then does not matter.
    const std::int64_t width = kind == kPattern ? 0 : widthNs();
    job_.reset();  // a search still running gives way
    watch_->stop();
    hideJob(controls_.SearchProgress, controls_.SearchCancelButton);
    hits_.clear();
    controls_.HitList->clear();
    controls_.CountLabel->clear();
    const ViewSource* source = lanes_.samples();
    if (source == nullptr) {
        showResult({}, kind == kPattern);
        return;
    }
    // An input set to high gets its bit in both masks, one set to low only in care. With input 1
    // high and input 3 low, care gains bits 1 and 3 of the inputs, levels only that of input 1.
    PatternQuery pattern;
    for (std::size_t i = 0; i < 4; ++i) {
        const int wanted = controls_.PatternBoxes[i]->currentIndex();
        if (wanted == 0) continue;
        pattern.care |= kLineInputBits[i];
        if (wanted == 1) pattern.levels |= kLineInputBits[i];
    }
    PulseQuery pulses;
    pulses.input = static_cast<std::size_t>(controls_.InputBox->currentIndex());
    pulses.level = static_cast<PulseLevel>(controls_.LevelBox->currentIndex());
    pulses.bound = kind == kShorter ? WidthBound::ShorterThan : WidthBound::LongerThan;
    pulses.widthNs = width;
    // Captures copies, not the window: it may run on the job's thread after find() has returned,
    // and must not read widgets there.
    auto search = [kind, pattern, pulses](const TimedSamples& samples,
                                          const WriteControl& control) {
        // The negated maximum is used as the lower bound because it is sure to fit, so the two
        // bounds take in the whole record.
        constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
        return kind == kPattern ? findPattern(samples, pattern, -kAll, kAll, kMaxHits, control)
                                : findPulses(samples, pulses, -kAll, kAll, kMaxHits, control);
    };
    // An empty opener means the source cannot be opened a second time, so it is searched here and
    // the call returns with the hits listed.
    const ViewSource::Opener open = source->opener();
    if (!open) {
        showResult(search(*source, {}), kind == kPattern);
        return;
    }
    // Shared by the job's function and the window, so the result outlives whichever lets go first.
    // The job writes it; the window reads it only after the job has finished.
    auto found = std::make_shared<SearchResult>();
    job_ =
        std::make_unique<FileJob>(source->filePath(), [open, search, found](const WriteControl& c) {
            const std::shared_ptr<const ViewSource> own = open();
            *found = search(*own, c);
        });
    found_ = std::move(found);
    // Kept only to be compared with the lanes' samples later, never dereferenced, as that source
    // may be gone by then. The kind is remembered too, because KindBox can be changed while the
    // search runs.
    searched_ = source;
    searchedPattern_ = kind == kPattern;
    showJobStarted(controls_.SearchProgress, controls_.SearchCancelButton, tr("Поиск: %p%"));
    controls_.CountLabel->setText(tr("Идёт поиск…"));
    watch_->start();
}

// Fills the list and the count from a finished search. Starts are shown relative to the lanes'
// origin: a hit at 5,002,500,000 ns with an origin of 5,000,000,000 is listed at 2,500,000 ns.
// Pattern hits leave the level column empty.
void RecordSearchWindow::showResult(SearchResult result, bool pattern) {
    hits_ = std::move(result.hits);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(hits_.size()));
    const double origin = static_cast<double>(lanes_.originNs());
    for (const SearchHit& h : hits_) {
        QStringList cells{text(durationText(static_cast<double>(h.startNs) - origin)),
                          text(durationText(static_cast<double>(h.widthNs())))};
        if (!pattern) cells << (h.high ? tr("высокий") : tr("низкий"));
        items << new QTreeWidgetItem(cells);
    }
    controls_.HitList->addTopLevelItems(items);
    // Cancellation is tested first, so a cancelled search is never reported as merely having more
    // hits than are listed.
    controls_.CountLabel->setText(
        result.cancelled ? tr("Поиск отменён; найдено до того: %1").arg(hits_.size())
        : result.more ? tr("Найдено больше %1; показаны первые").arg(hits_.size())
                      : tr("Найдено: %1").arg(hits_.size()));
}

// Shows a background search's progress; once it is done, lists what it found (unless the
// record shown was replaced meanwhile) and raises its failure here.
void RecordSearchWindow::searchFinished() {
    if (!job_ || !showJobProgress(*job_, controls_.SearchProgress, controls_.SearchCancelButton))
        return;
    watch_->stop();
    // Both are moved out before finish(), which may raise: job_ is then already null, so
    // searching() is false, waitForSearch() ends its loop and the next find() starts afresh.
    const std::unique_ptr<FileJob> job = std::move(job_);
    const std::shared_ptr<SearchResult> found = std::move(found_);
    controls_.CountLabel->clear();
    job->finish();
    if (lanes_.samples() != searched_) return;
    showResult(std::move(*found), searchedPattern_);
}

// Only asks the job to stop. job_ stays set until searchFinished() collects the outcome, so
// searching() remains true for a moment.
void RecordSearchWindow::cancelSearch() {
    if (job_) job_->cancel();
}

// Blocks the calling thread without running the event loop, so the watch timer cannot fire
// meanwhile; that is why it calls searchFinished() itself. The guard deals with a failure of the
// search here, as the timer's handler does.
void RecordSearchWindow::waitForSearch() {
    while (job_) {
        if (job_->done())
            guarded([this] { searchFinished(); });
        else
            QThread::msleep(1);
    }
}

void RecordSearchWindow::showHit(int row) {
    // Also covers the -1 that indexOfTopLevelItem() gives for an item not at the top level, and a
    // row left over after hits_ was cleared.
    if (row < 0 || static_cast<std::size_t>(row) >= hits_.size()) return;
    const SearchHit& h = hits_[static_cast<std::size_t>(row)];
    lanes_.setCursor(0, h.startNs);
    lanes_.setCursor(1, h.endNs);
    lanes_.keepInView(h.startNs, h.endNs);
}

// Starts from the active cursor and then moves it, so repeated presses walk from mark to mark.
// Marks of all inputs count, whatever InputBox says.
void RecordSearchWindow::jumpToGlitch(bool forward) {
    const ViewSource* source = lanes_.samples();
    if (source == nullptr) return;
    if (const auto t =
            source->nearestGlitchNs(lanes_.activeCursorOrMiddle(), forward, kAllGlitchMarks))
        lanes_.moveActiveCursor(*t);
}

void RecordSearchWindow::jumpToEdge(bool forward) {
    const ViewSource* source = lanes_.samples();
    if (source == nullptr) return;
    // nearestChangeNs() takes a bit mask, so the box's index is translated to that input's bit;
    // changes of the other inputs are passed over.
    const std::uint8_t input =
        kLineInputBits[static_cast<std::size_t>(controls_.InputBox->currentIndex())];
    if (const auto t = source->nearestChangeNs(lanes_.activeCursorOrMiddle(), forward, input))
        lanes_.moveActiveCursor(*t);
}

}  // namespace kv
