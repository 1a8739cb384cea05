/*
 * Shows one capture record in a window of its own, with lanes, cursors, measurements and sweep
 * figures, and starts the saves, opens and edge captures that go with it. The session picks the
 * record and announces a change through onShownChanged; showRecord then binds the lanes to it and
 * refills the panels. Growth of the same record goes through followSoon, a single-shot timer and
 * followRecord, which compares change counters and redraws only what may differ. Background jobs
 * run in the session and are polled by jobWatch_. The lanes own view and cursors, so scroll bar,
 * readouts and table are derived from them.
 */
#include "analyzer/ui/record_window.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <tuple>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/file_output.h"
#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/sweep_text.h"
#include "analyzer/engine/record/time_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/time_arithmetic.h"
#include "analyzer/ui/disk_recorder.h"
#include "analyzer/ui/job_progress.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_search_window.h"
#include "core/failure.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"
#include "core/translate.h"

namespace kv {

namespace {

constexpr int kPollMs = 50;  // how often a background job's end is looked for
// The most often a shown window follows what changed: a redraw of the lanes and the panels
// costs far more than the main window's rows, and 20 a second reads as live.
constexpr int kFollowMs = 50;
// How often a capture by edges whose source cannot wake the window is looked at.
constexpr int kEdgePollMs = 10;
// The scroll bar counts in these units and not in nanoseconds, since its values are ints and a
// record's length in nanoseconds need not fit one.
constexpr int kScrollUnits = 100'000;
constexpr int kPanelRefreshChanges = 200;  // samples between two refreshes of a growing sweep

// Engine texts are taken as UTF-8, which is what fromStdString decodes.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString dash() {
    return QStringLiteral("—");
}

QString inputLabel(int input) {
    return text(inputName(input));
}

// An absent value becomes a dash, while a duration of zero is a value like another and is
// formatted.
QString optionalDuration(const std::optional<std::int64_t>& ns) {
    return ns ? text(durationText(static_cast<double>(*ns))) : dash();
}

// Column captions, in the order in which updateMeasurements fills its cells; a change of order or
// number has to be made there and in the table's 8 columns as well. The macro only marks the
// strings for translation, so each use passes them through tr().
const char* const kMeasureHeaders[] = {QT_TRANSLATE_NOOP("kv::RecordWindow", "Фронты"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Высокий"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Период"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Частота"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Мин. высокий"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Макс. высокий"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Мин. низкий"),
                                       QT_TRANSLATE_NOOP("kv::RecordWindow", "Макс. низкий")};

// The viewer is a window of its own, and says so to assistive technology as Qt's own windows
// do (a plain widget would be a "client" area).
QAccessibleInterface* recordWindowInterface(const QString& className, QObject* object) {
    // Qt offers objects of other classes to the factory too; nullptr leaves those to the other
    // factories.
    if (className != QLatin1String(RecordWindow::staticMetaObject.className())) return nullptr;
    auto* window = qobject_cast<RecordWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

// The scroll bar spans the record and the view together, in fixed units.
struct ScrollExtent {
    // Both fields are in nanoseconds. start may lie before the record when the view does, and span
    // is never below 1.
    double start;
    double span;
};

// The extent is the union of record and view, so the view always has a place on the bar, even when
// it reaches past the samples. A record of 0 to 1000 ns with a view from -200 to 800 gives start
// -200 and span 1200.
ScrollExtent scrollExtent(const RecordLanes& lanes) {
    // The view's times are doubles; a record's nanoseconds fit a double's mantissa.
    const double start = std::min(static_cast<double>(lanes.recordStartNs()), lanes.viewStartNs());
    const double end = std::max(static_cast<double>(lanes.recordEndNs()), lanes.viewEndNs());
    // The floor of 1 ns keeps the divisions by span in syncScrollBar away from zero when record
    // and view have no length.
    return {start, std::max(1.0, end - start)};
}

}  // namespace

RecordWindow::RecordWindow(const CaptureRecord& live, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(live), chooser_(chooseFile) {
    // A static local is initialised once per process, so the factory is installed a single time
    // however many windows are made.
    static const bool accessible = [] {
        QAccessible::installFactory(recordWindowInterface);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("RecordWindow"));
    setWindowTitle(tr("Запись"));
    buildControls();
    resize(900, 560);

    // Neither timer is a user action: a failure of a save or an open is reported by its own box.
    follow_ = new QTimer(this);
    // Fires once per arming. The handler arms it again only after a look that found something new,
    // so a still record costs one last idle look and then nothing. That last look is also the one
    // that gives an ended sweep its final figures.
    follow_->setSingleShot(true);
    connect(follow_, &QTimer::timeout, this, [this] {
        // Restarted before the work, so the time spent redrawing counts towards the interval.
        sinceFollow_.restart();
        bool changed = false;
        // changed is set only when followRecord returns, so a look that throws does not arm the
        // timer again.
        guarded([&] { changed = followRecord(); });
        if (changed) followSoon();
    });
    // followSoon reads the time elapsed, so this has to run before the first change can arrive.
    sinceFollow_.start();
    edgePoll_ = new QTimer(this);
    edgePoll_->setInterval(kEdgePollMs);
    connect(edgePoll_, &QTimer::timeout, this, [this] { guarded([this] { takeEdges(); }); });
    // Runs only while a job does: showJob starts it, and the tick that finds neither a save nor an
    // open stops it. The two are guarded apart so that a failed save does not keep the open from
    // being looked at.
    jobWatch_ = new QTimer(this);
    jobWatch_->setInterval(kPollMs);
    connect(jobWatch_, &QTimer::timeout, this, [this] {
        guarded([this] { saveFinished(); });
        guarded([this] { openFinished(); });
        if (!saving() && !opening()) jobWatch_->stop();
    });

    // The session calls this when it puts another record on show. The recorder and the wake
    // sources are dealt with first, then the panels. The session was built before the callback was
    // set, so the first record has to be shown by the direct call below.
    session_.onShownChanged = [this] {
        if (disk_) disk_->edgesGone();
        watchEdges();
        showRecord(session_.shown());
    };
    showRecord(session_.shown());
}

RecordWindow::~RecordWindow() = default;

// The builders fill controls_, and their order matters: buildReadouts creates the measurement
// table that is placed after it, and connectControls needs the widgets of all of them. The tab
// order is set last, when every widget in the chain exists.
void RecordWindow::buildControls() {
    auto* top = new QVBoxLayout(this);
    top->addLayout(buildToolbar());
    controls_.Lanes = new RecordLanes(this);
    top->addWidget(controls_.Lanes, 1);
    controls_.TimeScroll = new QScrollBar(Qt::Horizontal, this);
    controls_.TimeScroll->setObjectName(QStringLiteral("TimeScroll"));
    controls_.TimeScroll->setAccessibleName(tr("Сдвиг по времени"));
    // A scroll bar takes no focus by itself; here it is a control of its own, moved by the arrows
    // (see eventFilter).
    controls_.TimeScroll->setFocusPolicy(Qt::StrongFocus);
    controls_.TimeScroll->installEventFilter(this);
    top->addWidget(controls_.TimeScroll);
    top->addLayout(buildReadouts());
    top->addWidget(controls_.MeasureTable);
    top->addWidget(buildPanel());
    top->addLayout(buildJobBars());
    connectControls();

    setTabOrder(controls_.FitButton, controls_.ZoomInButton);
    setTabOrder(controls_.ZoomInButton, controls_.ZoomOutButton);
    setTabOrder(controls_.ZoomOutButton, controls_.FollowButton);
    setTabOrder(controls_.FollowButton, controls_.LiveButton);
    setTabOrder(controls_.LiveButton, controls_.EdgeButton);
    setTabOrder(controls_.EdgeButton, controls_.SearchButton);
    setTabOrder(controls_.SearchButton, controls_.DiskButton);
    setTabOrder(controls_.DiskButton, controls_.Lanes);
    setTabOrder(controls_.Lanes, controls_.TimeScroll);
    setTabOrder(controls_.TimeScroll, controls_.MeasureTable);
    // The lanes come after the toolbar in the tab order but take the focus first, so keys go to
    // the record and not to a button.
    controls_.Lanes->setFocus();
}

// The view's buttons, the capture by edges and what is shown.
QLayout* RecordWindow::buildToolbar() {
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessible);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    controls_.FitButton = button("FitButton", tr("Вписать"), tr("Вписать запись"));
    controls_.ZoomInButton = button("ZoomInButton", QStringLiteral("+"), tr("Крупнее"));
    controls_.ZoomOutButton = button("ZoomOutButton", QStringLiteral("−"), tr("Мельче"));
    controls_.FollowButton =
        button("FollowButton", tr("Следить"), tr("Следить за новыми отсчётами"));
    controls_.FollowButton->setCheckable(true);
    controls_.LiveButton = button("LiveButton", tr("Идущая запись"), tr("Показать идущую запись"));
    controls_.EdgeButton = button("EdgeButton", tr("По фронтам"), tr("Запись по фронтам"));
    controls_.EdgeButton->setCheckable(true);
    controls_.EdgeButton->setToolTip(
        tr("Записывать каждое изменение входов со временем, которое сообщает "
           "драйвер, независимо от такта"));
    controls_.SearchButton = button("SearchButton", tr("Поиск…"), tr("Поиск в записи"));
    controls_.SearchButton->setToolTip(
        tr("Импульсы короче или длиннее заданной ширины, уровни входов, переход к сбою и к "
           "фронту (Ctrl+F)"));
    // Shown once the main window's recorder is given (setDiskRecorder).
    controls_.DiskButton = new QToolButton(this);
    controls_.DiskButton->setObjectName(QStringLiteral("DiskButton"));
    controls_.DiskButton->setAccessibleName(tr("Запись на диск"));
    controls_.DiskButton->setFocusPolicy(Qt::StrongFocus);
    controls_.DiskButton->setVisible(false);
    bar->addWidget(controls_.DiskButton);
    controls_.SourceLabel = new QLabel(this);
    controls_.SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    controls_.SourceLabel->setTextFormat(Qt::PlainText);
    bar->addWidget(controls_.SourceLabel, 1);
    return bar;
}

// The cursors' readouts and the table of measurements between them (placed by the caller).
QLayout* RecordWindow::buildReadouts() {
    auto* cursors = new QHBoxLayout;
    auto readout = [&](const char* name, const QString& accessible) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setAccessibleName(accessible);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        cursors->addWidget(l, 1);
        return l;
    };
    controls_.CursorT1 = readout("CursorT1", tr("Курсор t1"));
    controls_.CursorT2 = readout("CursorT2", tr("Курсор t2"));
    controls_.CursorDelta = readout("CursorDelta", tr("Между курсорами"));
    controls_.CursorFrequency = readout("CursorFrequency", tr("Частота по курсорам"));

    controls_.MeasureTable = new QTableWidget(4, 8, this);
    controls_.MeasureTable->setObjectName(QStringLiteral("MeasureTable"));
    controls_.MeasureTable->setAccessibleName(tr("Измерения между курсорами"));
    controls_.MeasureTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking through its cells.
    controls_.MeasureTable->setTabKeyNavigation(false);
    controls_.MeasureTable->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headers;
    for (const char* h : kMeasureHeaders) headers << tr(h);
    controls_.MeasureTable->setHorizontalHeaderLabels(headers);
    QStringList rows;
    for (int i = 0; i < 4; ++i) rows << inputLabel(i);
    controls_.MeasureTable->setVerticalHeaderLabels(rows);
    controls_.MeasureTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    controls_.MeasureTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table takes the height of its four rows, so it needs no vertical scroll bar.
    controls_.MeasureTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls_.MeasureTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Every cell gets its item here, because updateMeasurements writes through item(r, c) without
    // testing for null.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            controls_.MeasureTable->setItem(r, c, new QTableWidgetItem(dash()));
    return cursors;
}

// "Отсчёты развёртки": the sampling figures of the sweep in view and the record's notes.
QWidget* RecordWindow::buildPanel() {
    auto* panel = new QGroupBox(tr("Отсчёты развёртки"), this);
    panel->setObjectName(QStringLiteral("SweepPanel"));
    auto* grid = new QGridLayout(panel);
    auto figure = [&](const char* name, int row, int column, int span = 1) {
        auto* l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        grid->addWidget(l, row, column, 1, span);
        return l;
    };
    controls_.SweepLabel = figure("SweepLabel", 0, 0, 2);
    controls_.ClockLabel = figure("ClockLabel", 1, 0);
    controls_.IntervalLabel = figure("IntervalLabel", 1, 1);
    controls_.LateLabel = figure("LateLabel", 2, 0);
    controls_.PaceLabel = figure("PaceLabel", 2, 1);
    controls_.DroppedLabel = figure("DroppedLabel", 3, 0, 2);
    controls_.ResolutionLabel = figure("ResolutionLabel", 4, 0, 2);
    controls_.GlitchLabel = figure("GlitchLabel", 5, 0, 2);
    controls_.EdgeStatusLabel = figure("EdgeStatusLabel", 6, 0, 2);
    controls_.DiskStatusLabel = figure("DiskStatusLabel", 7, 0, 2);
    controls_.DiskStatusLabel->setAccessibleName(tr("Запись на диск"));
    controls_.DiskStatusLabel->setVisible(false);
    // The hint is an engine text, so it is looked up in the SweepText context and not in this
    // window's.
    controls_.GlitchLabel->setToolTip(text(translate("SweepText", kGlitchHint)));
    return panel;
}

// A bar and a cancel button for a save and for an open, shown while each runs.
QLayout* RecordWindow::buildJobBars() {
    auto* jobs = new QHBoxLayout;
    auto jobBar = [&](const char* name, const QString& accessible, const char* cancelName,
                      const QString& cancelAccessible) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QLatin1String(name));
        bar->setAccessibleName(accessible);
        // Progress counts in thousandths, so the bar moves more finely than the percentage that %p
        // prints on it.
        bar->setRange(0, 1000);
        bar->setVisible(false);
        jobs->addWidget(bar, 1);
        auto* cancel = new QPushButton(tr("Отменить"), this);
        cancel->setObjectName(QLatin1String(cancelName));
        cancel->setAccessibleName(cancelAccessible);
        cancel->setAutoDefault(false);
        cancel->setVisible(false);
        jobs->addWidget(cancel);
        return std::pair{bar, cancel};
    };
    std::tie(controls_.SaveProgress, controls_.SaveCancelButton) = jobBar(
        "SaveProgress", tr("Сохранение записи"), "SaveCancelButton", tr("Отменить сохранение"));
    std::tie(controls_.OpenProgress, controls_.OpenCancelButton) =
        jobBar("OpenProgress", tr("Открытие записи"), "OpenCancelButton", tr("Отменить открытие"));
    return jobs;
}

void RecordWindow::connectControls() {
    // The buttons are the user's actions; the rest is the window keeping its parts in step,
    // which raises nothing.
    connectGuarded(controls_.FitButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->fit(); });
    connectGuarded(controls_.ZoomInButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->zoom(2); });
    connectGuarded(controls_.ZoomOutButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->zoom(0.5); });
    // clicked comes from a click and not from setChecked, so the followingChanged handler below
    // can set this button without coming back here.
    connectGuarded(controls_.FollowButton, &QPushButton::clicked, this,
                   [this](bool on) { controls_.Lanes->setFollowing(on); });
    connectGuarded(controls_.LiveButton, &QPushButton::clicked, this, [this] { showLiveRecord(); });
    // A cancelled save leaves the old file, a cancelled open the record shown.
    connectGuarded(controls_.SaveCancelButton, &QPushButton::clicked, this,
                   [this] { session_.cancelSave(); });
    connectGuarded(controls_.OpenCancelButton, &QPushButton::clicked, this,
                   [this] { session_.cancelOpen(); });
    connectGuarded(controls_.SearchButton, &QPushButton::clicked, this, [this] {
        RecordSearchWindow& w = searchWindow();
        w.show();
        w.raise();
        w.activateWindow();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The shortcut presses the button, so both ways of opening the search share one handler.
    connectGuarded(find, &QShortcut::activated, this, [this] { controls_.SearchButton->click(); });
    connectGuarded(controls_.EdgeButton, &QPushButton::clicked, this, [this](bool on) {
        // The button shows what runs, whatever the outcome.
        struct Sync {
            RecordWindow* w;
            // Runs while an exception unwinds too. The click has already checked the button; if
            // the start then throws and no capture runs, this unchecks it again.
            ~Sync() { w->controls().EdgeButton->setChecked(w->capturingEdges()); }
        } sync{this};
        if (on)
            startEdgeCapture();
        else
            stopEdgeCapture();
    });
    connect(controls_.Lanes, &RecordLanes::followingChanged, this,
            [this](bool on) { controls_.FollowButton->setChecked(on); });
    // Emitted for every move or zoom of the view, so the panel is not forced: it is rewritten only
    // when another sweep reaches the middle of the view or the growing one is due.
    connect(controls_.Lanes, &RecordLanes::viewChanged, this, [this] {
        syncScrollBar();
        updateSweepPanel(false);
    });
    connect(controls_.Lanes, &RecordLanes::cursorsChanged, this, [this] {
        updateCursorTexts();
        updateMeasurements();
    });
    connect(controls_.TimeScroll, &QScrollBar::valueChanged, this,
            [this](int value) { scrollBarMoved(value); });
}

// Binds the whole window to a record. It serves both a change of record announced by the session
// and a record that was cleared in place, which followRecord detects.
void RecordWindow::showRecord(const CaptureRecord& record) {
    // The lanes let go of the record shown before anything can repaint them. A record file is
    // drawn and measured from the file itself.
    if (const stream::StreamRecord* file = session_.shownFile()) {
        controls_.Lanes->setSamples(&file->view());
        samples_.reset();
    } else {
        auto samples = std::make_unique<RecordSamples>(record);
        controls_.Lanes->setSamples(samples.get());
        // The previous samples object is destroyed by this assignment, after the lanes have moved
        // to the new one. Moving the pointer leaves the object where it is, so the address handed
        // to the lanes stays valid.
        samples_ = std::move(samples);
    }
    // The starting point for followRecord: only changes after these two values count as new.
    seenChanges_ = record.changes();
    seenEnd_ = record.endSample();
    shownSweep_.reset();
    const RecordSource source = session_.source();
    // file is true for an edge capture as well, since that too is left by the button for the live
    // record. Where the two differ, edges is tested first.
    const bool file = source != RecordSource::Live;
    const bool edges = source == RecordSource::Edges;
    controls_.LiveButton->setVisible(file);
    controls_.SourceLabel->setText(edges  ? tr("Запись по фронтам")
                                   : file ? tr("Файл: %1").arg(text(session_.fileName()))
                                          : tr("Идущая запись"));
    controls_.EdgeButton->setChecked(capturingEdges());
    // The live record and an edge capture can grow, so the view goes along with their end; an
    // opened file is fitted whole instead. This comes before the updates below, which read the
    // view and the cursors from the lanes.
    controls_.Lanes->setFollowing(!file || edges);
    if (file && !edges) controls_.Lanes->fit();
    controls_.FollowButton->setChecked(controls_.Lanes->following());
    updateDroppedNote();
    updateGlitchNote();
    updateEdgeStatus();
    updateSweepPanel(true);
    updateCursorTexts();
    updateMeasurements();
    syncScrollBar();
}

void RecordWindow::showLiveRecord() {
    stopEdgeCapture();  // its last sample into the file being written, if any
    session_.showLive();
}

// Brings the window up to date at once, without the timer's delay and even while hidden. Edges are
// taken first, so that followRecord sees the samples they add.
void RecordWindow::refresh() {
    takeEdges();
    followRecord();
}

// The live record may change while another is on show; there is nothing to redraw then, and
// showRecord reads it afresh on the way back.
void RecordWindow::liveRecordChanged() {
    if (!showingFile()) followSoon();
}

// Many changes share one redraw: while the timer is armed, further calls do nothing. If the last
// look was 20 ms ago the wait is 30 ms; if it was 200 ms ago the difference is negative and the
// timer fires on the next pass of the event loop. A hidden window arms nothing, as showEvent
// catches up.
void RecordWindow::followSoon() {
    if (!isVisible() || follow_->isActive()) return;
    const qint64 wait = kFollowMs - sinceFollow_.elapsed();
    follow_->start(static_cast<int>(std::max<qint64>(0, wait)));
}

// Returns whether anything was new, which the timer takes as the reason to look again. An
// unchanged counter means at most a last refresh of the panel, an end that moved back means a full
// showRecord, and anything else is growth, handled piece by piece.
bool RecordWindow::followRecord() {
    const CaptureRecord& record = shownRecord();
    if (record.changes() == seenChanges_) {
        // Nothing new since the last look: a sweep that has ended shows its final figures, not
        // those of its last refresh while it grew.
        if (panelChanges_ != record.changes()) updateSweepPanel(true);
        return false;
    }
    seenChanges_ = record.changes();
    if (record.endSample() < seenEnd_) {
        // Cleared or replaced: everything afresh.
        showRecord(record);
        return true;
    }
    // endSample() is one past the last sample, so previousEnd - 1 is the newest sample of the
    // previous look.
    const std::uint64_t previousEnd = seenEnd_;
    seenEnd_ = record.endSample();
    // The lanes are told first: the glitch counts, the sweep in view and the scroll bar below are
    // all read from them.
    controls_.Lanes->samplesChanged();
    updateDroppedNote();
    updateGlitchNote();
    updateSweepPanel(false);
    // The measurements change only when new samples came in between or before the cursors.
    const auto t1 = controls_.Lanes->cursor(0);
    const auto t2 = controls_.Lanes->cursor(1);
    // Samples are numbered from the start of the record and the oldest may have been dropped. If
    // the last look ended at 500 and the record now begins at 500, sample 499 can no longer be
    // asked for, and the other branch measures without comparing times.
    if ((t1 || t2) && previousEnd > record.firstSample()) {
        const std::int64_t lastSeen = record.at(previousEnd - 1).timeNs;
        // With the last seen sample at 1000 ns, cursors at 400 and 900 leave the table as it is,
        // while a cursor at 1200 has it measured again.
        if ((t1 && *t1 >= lastSeen) || (t2 && *t2 >= lastSeen)) updateMeasurements();
    } else if (t1 || t2) {
        updateMeasurements();
    }
    syncScrollBar();
    return true;
}

// No look is scheduled while the window is hidden, so what changed meanwhile is picked up here.
void RecordWindow::showEvent(QShowEvent* event) {
    followRecord();
    QWidget::showEvent(event);
}

// Drops a look that is still pending; followSoon arms no other until the window is visible again.
void RecordWindow::hideEvent(QHideEvent* event) {
    follow_->stop();
    QWidget::hideEvent(event);
}

// Maps the view onto the bar. With a record of 0 to 1000 ns and a view of 250 to 500, the page is
// 25,000 units, the range 0 to 75,000 and the value 25,000. A view at the very end starts at 750
// and gives 75,000, the maximum. The page is at least 1, however small the view is against the
// record.
void RecordWindow::syncScrollBar() {
    const auto [start, span] = scrollExtent(*controls_.Lanes);
    const double view = controls_.Lanes->viewEndNs() - controls_.Lanes->viewStartNs();
    const int page = std::clamp(static_cast<int>(kScrollUnits * view / span), 1, kScrollUnits);
    // setRange and setValue emit valueChanged. Without the flag scrollBarMoved would take that for
    // the user's move, switch following off and round the view to whole units.
    syncingScroll_ = true;
    controls_.TimeScroll->setRange(0, kScrollUnits - page);
    controls_.TimeScroll->setPageStep(page);
    controls_.TimeScroll->setSingleStep(std::max(1, page / 8));
    controls_.TimeScroll->setValue(static_cast<int>(
        std::lround(kScrollUnits * (controls_.Lanes->viewStartNs() - start) / span)));
    syncingScroll_ = false;
}

// The inverse of syncScrollBar: with an extent of 0 to 1000 ns, value 25,000 puts the view's start
// at 250. The scale stays as it is, and following ends because the user has chosen a place.
void RecordWindow::scrollBarMoved(int value) {
    if (syncingScroll_) return;
    const auto [start, span] = scrollExtent(*controls_.Lanes);
    controls_.Lanes->setFollowing(false);
    controls_.Lanes->setView(start + span * value / kScrollUnits, controls_.Lanes->nsPerPixel());
}

bool RecordWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt's scroll bars invert their controls so that Up goes up a vertical one, which makes Right
    // go left on a horizontal one: here Right goes on in time and Left back.
    if (watched == controls_.TimeScroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            // Goes through valueChanged to scrollBarMoved like a drag, by a single step, which is
            // an eighth of the page.
            controls_.TimeScroll->triggerAction(key->key() == Qt::Key_Right
                                                    ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            // The key is consumed; passed on, the bar would handle it a second time in its own
            // direction.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Cursor times are shown relative to the lanes' origin, and the difference is t2 minus t1 with its
// sign kept. A cursor that is not set shows a dash, as does whatever needs both.
void RecordWindow::updateCursorTexts() {
    const std::int64_t origin = controls_.Lanes->originNs();
    const auto t1 = controls_.Lanes->cursor(0);
    const auto t2 = controls_.Lanes->cursor(1);
    auto at = [&](const char* name, const std::optional<std::int64_t>& t) {
        return QString::fromUtf8(name) + QStringLiteral(" = ") +
               (t ? text(durationText(static_cast<double>(*t) - static_cast<double>(origin)))
                  : dash());
    };
    controls_.CursorT1->setText(at("t1", t1));
    controls_.CursorT2->setText(at("t2", t2));
    QString delta = QStringLiteral("Δt = ") + dash();
    QString frequency = QStringLiteral("1/Δt = ") + dash();
    if (t1 && t2) {
        // In double: cursors far apart have no difference in 64 bits.
        const double d = static_cast<double>(*t2) - static_cast<double>(*t1);
        delta = QStringLiteral("Δt = ") + text(durationText(d));
        // A frequency has no sign and none exists for a zero difference. Cursors at 1000 and 3000
        // ns give 1e9 / 2000 = 500,000 Hz, in either order; two cursors at the same time leave the
        // dash.
        if (d != 0) frequency = QStringLiteral("1/Δt = ") + text(frequencyText(1e9 / std::fabs(d)));
    }
    controls_.CursorDelta->setText(delta);
    controls_.CursorFrequency->setText(frequency);
    // The accessible name of a readout is fixed, so its current value is given as the description.
    for (QLabel* l :
         {controls_.CursorT1, controls_.CursorT2, controls_.CursorDelta, controls_.CursorFrequency})
        l->setAccessibleDescription(l->text());
}

// Fills the table only when both cursors are set, otherwise with dashes. The samples come from the
// lanes, so a live record and a file are measured through the same call.
void RecordWindow::updateMeasurements() {
    const auto t1 = controls_.Lanes->cursor(0);
    const auto t2 = controls_.Lanes->cursor(1);
    std::optional<InputMeasurements> m;
    if (t1 && t2) m = controls_.Lanes->samples()->measure(*t1, *t2);
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        if (m) {
            const InputMeasurement& in = (*m)[static_cast<std::size_t>(r)];
            // Same order as kMeasureHeaders. The edge count is always a number, 0 included; the
            // other cells show a dash when the measurement has no such value.
            cells << QString::number(in.edges)
                  << (in.highPercent() ? text(percentText(*in.highPercent())) : dash())
                  << (in.periodNs ? text(durationText(*in.periodNs)) : dash())
                  << (in.frequencyHz() ? text(frequencyText(*in.frequencyHz())) : dash())
                  << optionalDuration(in.shortestHighNs) << optionalDuration(in.longestHighNs)
                  << optionalDuration(in.shortestLowNs) << optionalDuration(in.longestLowNs);
        } else {
            for (int c = 0; c < 8; ++c) cells << dash();
        }
        for (int c = 0; c < 8; ++c) {
            QTableWidgetItem* item = controls_.MeasureTable->item(r, c);
            item->setText(cells[c]);
            // Read aloud as "Вх. 1 (DCD), Фронты: 6".
            item->setData(Qt::AccessibleTextRole, inputLabel(r) + QStringLiteral(", ") +
                                                      tr(kMeasureHeaders[c]) +
                                                      QStringLiteral(": ") + cells[c]);
        }
    }
}

// Describes the sweep at the middle of the view. Without force the labels stay as they are while
// that sweep is the same, unless it is still growing and enough changes have gathered.
void RecordWindow::updateSweepPanel(bool force) {
    const CaptureRecord& record = shownRecord();
    const stream::StreamRecord* file = session_.shownFile();
    std::optional<std::uint64_t> sweep;
    if (file != nullptr) {
        if (!file->empty()) {
            // The file's own search by time: a chunk's samples at most are read.
            const std::int64_t middle =
                viewTimeNs((controls_.Lanes->viewStartNs() + controls_.Lanes->viewEndNs()) / 2);
            // Finds the sample nearest the middle. With 3 samples and a middle past the last one
            // the search gives 3, which is brought back to 2. The step back is for a middle
            // between two samples, when the one shown there is the earlier.
            std::uint64_t i = file->firstAtOrAfter(middle);
            if (i >= file->size()) i = file->size() - 1;
            if (i > 0 && file->shownAt(middle) == i - 1) --i;
            sweep = file->at(i).sweep;
        }
    } else if (!record.empty()) {
        // The sweep of the sample nearest the middle of the view.
        const std::int64_t middle =
            viewTimeNs((controls_.Lanes->viewStartNs() + controls_.Lanes->viewEndNs()) / 2);
        std::size_t i = firstAtOrAfter(*samples_, middle);
        if (i >= record.size()) i = record.size() - 1;
        if (i > 0 && shownAt(*samples_, middle) == i - 1) --i;
        // i counts from the oldest sample kept, while at() takes numbers counted from the start of
        // the record: with firstSample() at 1000, index 5 is sample 1005.
        sweep = record.sweepNumber(record.at(record.firstSample() + i));
    }
    // endSweep() is one past the last sweep, so only the newest sweep can be growing: number 4
    // when endSweep() is 5.
    const bool growing = sweep && *sweep + 1 == record.endSweep() && !showingFile();
    // A growing sweep described at change 1000 is described again from change 1200 on. If it ends
    // in between, followRecord sees that panelChanges_ lags behind and forces the last refresh.
    if (!force && sweep == shownSweep_ &&
        !(growing && record.changes() >= panelChanges_ + kPanelRefreshChanges))
        return;
    shownSweep_ = sweep;
    panelChanges_ = record.changes();
    if (!sweep) {
        controls_.SweepLabel->setText(text(translate("SweepText", kNoSamplesText)));
        for (QLabel* l : {controls_.ClockLabel, controls_.IntervalLabel, controls_.LateLabel,
                          controls_.PaceLabel})
            l->clear();
        return;
    }
    const SweepTexts texts =
        file != nullptr
            ? sweepTexts(*sweep, file->sweep(*sweep), file->backendOf(*sweep), file->timing(*sweep))
            : sweepTexts(record, *sweep);
    controls_.SweepLabel->setText(text(texts.about));
    controls_.ResolutionLabel->setText(text(texts.resolution));
    controls_.ClockLabel->setText(text(texts.clock));
    controls_.IntervalLabel->setText(text(texts.interval));
    controls_.LateLabel->setText(text(texts.late));
    // How the time was kept, on a line of its own below the figures it explains.
    std::string pace = texts.pace;
    // The line break is put in only between two texts, so an empty pace leaves no blank first
    // line.
    if (!texts.scheduling.empty()) pace += (pace.empty() ? "" : "\n") + texts.scheduling;
    controls_.PaceLabel->setText(text(pace));
}

// A note on dropped samples comes first. Only when there is none, and the record came from a file,
// is the session's note on what was left out shown. The label is hidden when there is nothing to
// say, so it takes no room.
void RecordWindow::updateDroppedNote() {
    const CaptureRecord& record = shownRecord();
    QString note = text(droppedText(record));
    if (note.isEmpty() && session_.source() == RecordSource::File)
        note = text(session_.leftOutNote());
    controls_.DroppedLabel->setVisible(!note.isEmpty());
    controls_.DroppedLabel->setText(note);
}

// An empty chooser brings back the standard dialogs, so chooser_ can be called without a test.
void RecordWindow::setFileChooser(FileChooser chooser) {
    chooser_ = chooser ? std::move(chooser) : FileChooser(chooseFile);
}

// An empty path means the user gave up the dialog; the record on show stays.
void RecordWindow::openRecord() {
    const QString path = chooser_(FileChoice::OpenRecord, this).path;
    if (path.isEmpty()) return;
    startOpen(path);
}

void RecordWindow::showJob(QProgressBar* bar, QPushButton* cancel, const QString& format) {
    showJobStarted(bar, cancel, format);
    jobWatch_->start();
}

// The session starts first: if that throws, no bar is left on screen and the watch is not started.
// startSave keeps the same order.
void RecordWindow::startOpen(const QString& path) {
    session_.startOpen(path.toStdString());
    showJob(controls_.OpenProgress, controls_.OpenCancelButton, tr("Открытие: %p%"));
}

// Opens and waits in one call. The event loop does not run meanwhile, so the job watch cannot end
// the job and openFinished is called directly. A failure goes to the caller, unlike in
// waitForOpen, where it is guarded.
void RecordWindow::openFile(const QString& path) {
    startOpen(path);
    while (!session_.openJob()->done()) QThread::msleep(1);
    openFinished();
}

// The job is asked for again on each pass, because openFinished ends it and the pointer must not
// be used afterwards.
void RecordWindow::waitForOpen() {
    while (const FileJob* job = session_.openJob()) {
        if (job->done())
            guarded([this] { openFinished(); });
        else
            QThread::msleep(1);
    }
}

// Shows a job's progress; once it is done, hides its bar and lets the session end it, which
// raises its failure here.
void RecordWindow::openFinished() {
    const FileJob* job = session_.openJob();
    if (job == nullptr ||
        !showJobProgress(*job, controls_.OpenProgress, controls_.OpenCancelButton))
        return;
    // The opened record gets on screen through onShownChanged and not from here.
    session_.finishOpen();
}

// A second save is refused before the dialog, so the user does not choose a name in vain.
void RecordWindow::saveRecord() {
    if (saving()) throw Failure(tr("Запись ещё сохраняется").toStdString());
    const FileAnswer answer = chooser_(FileChoice::SaveRecord, this);
    if (answer.path.isEmpty()) return;
    startSave(answer.path, answer.kind);
}

void RecordWindow::saveSpan() {
    if (saving()) throw Failure(tr("Запись ещё сохраняется").toStdString());
    // Taken before the dialog opens: the view may move on with new samples while the user chooses
    // a name, and the span meant is the one seen when the save was asked for.
    const std::pair<std::int64_t, std::int64_t> span = spanToSave();
    const FileAnswer answer = chooser_(FileChoice::SaveRecord, this);
    if (answer.path.isEmpty()) return;
    startSave(answer.path, answer.kind, span);
}

// Both cursors bound the span in either order: t1 at 900 and t2 at 300 give 300 to 900. With one
// cursor or none it is the visible part.
std::pair<std::int64_t, std::int64_t> RecordWindow::spanToSave() const {
    const auto t1 = controls_.Lanes->cursor(0), t2 = controls_.Lanes->cursor(1);
    if (t1 && t2) return {std::min(*t1, *t2), std::max(*t1, *t2)};
    return {viewTimeNs(controls_.Lanes->viewStartNs()), viewTimeNs(controls_.Lanes->viewEndNs())};
}

void RecordWindow::startSave(const QString& path, RecordFileKind kind,
                             std::optional<std::pair<std::int64_t, std::int64_t>> spanNs) {
    session_.startSave(path.toStdString(), kind, spanNs);
    showJob(controls_.SaveProgress, controls_.SaveCancelButton, tr("Сохранение: %p%"));
}

void RecordWindow::saveFinished() {
    const FileJob* job = session_.saveJob();
    if (job == nullptr ||
        !showJobProgress(*job, controls_.SaveProgress, controls_.SaveCancelButton))
        return;
    session_.finishSave();  // raised here, inside the handler that watches the save
}

// Blocks like waitForOpen. Timers do not fire in this loop, so it has to end the save itself.
void RecordWindow::waitForSave() {
    while (const FileJob* job = session_.saveJob()) {
        if (job->done())
            guarded([this] { saveFinished(); });
        else
            QThread::msleep(1);
    }
}

void RecordWindow::savePicture() {
    const QString path = chooser_(FileChoice::SavePicture, this).path;
    if (path.isEmpty()) return;
    writePicture(path);
}

void RecordWindow::writePicture(const QString& path) {
    // Drawn into memory, then saved as a record is: over a link, a device or a FIFO too.
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    // The name alone decides the format: .svg in upper or lower case gives a vector drawing, every
    // other name a PNG.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(windowTitle());
        // Declared after the generator, so it is destroyed first and ends the drawing while svg
        // still exists. Both are gone at the end of this block, before the buffer is read.
        QPainter painter(&svg);
        render(&painter);
    } else if (!grab().save(&buffer, "PNG")) {
        throw Failure(tr("Не удалось записать картинку «%1»: ошибка кодирования PNG")
                          .arg(path)
                          .toStdString());
    }
    // Reached only once the whole picture is in memory, so a failed encoding leaves the target
    // file untouched.
    writeFileAtomically(path.toStdString(), [&](TextSink& file) {
        file.write(std::string_view(picture.constData(), static_cast<std::size_t>(picture.size())));
        return true;
    });
}

void RecordWindow::setEdgeCapture(UartAccess& uart, const Clock& clock) {
    session_.setEdgeCapture(uart, clock);
}

// If the session cannot start and throws, neither the wake sources nor the disk recorder are
// touched.
void RecordWindow::startEdgeCapture() {
    session_.startEdgeCapture();
    watchEdges();
    if (disk_) disk_->takeEdges(shownRecord());
}

// Does nothing when no capture runs, so showLiveRecord can call it at any time. The session stops
// first, then the recorder gets the record to finish with. In refresh, takeEdges returns at once
// as the capture is over, and followRecord draws what came in last.
void RecordWindow::stopEdgeCapture() {
    if (!capturingEdges()) return;
    session_.stopEdgeCapture();
    watchEdges();
    if (disk_) disk_->endEdges(shownRecord());
    controls_.EdgeButton->setChecked(false);
    refresh();
    updateEdgeStatus();
}

// Brings the means of waking in line with the session and may be called at any time. A capture
// with a descriptor gets a notifier, one without is polled by edgePoll_, and with no capture
// neither is left. The first test also drops a notifier that belongs to another descriptor, so
// that the next one makes a new one.
void RecordWindow::watchEdges() {
    const int fd = session_.edgeWakeFd();
    if (edgeWake_ && (!capturingEdges() || edgeWake_->socket() != fd)) {
        delete edgeWake_;
        edgeWake_ = nullptr;
    }
    if (capturingEdges() && fd >= 0 && !edgeWake_) {
        edgeWake_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(edgeWake_, &QSocketNotifier::activated, this,
                [this] { guarded([this] { takeEdges(); }); });
    }
    if (capturingEdges() && fd < 0)
        edgePoll_->start();
    else
        edgePoll_->stop();
}

// Reads the source even while the window is hidden; only the drawing waits for it to be shown.
// poll() may end the capture, which is why capturingEdges() is asked again after it.
void RecordWindow::takeEdges() {
    if (!capturingEdges()) return;
    session_.poll();  // takes what the source gathered, which clears its wake descriptor
    if (disk_) {
        if (capturingEdges())
            disk_->takeEdges(shownRecord());
        else
            disk_->endEdges(shownRecord());  // the device went away
    }
    if (!capturingEdges()) watchEdges();
    controls_.EdgeButton->setChecked(capturingEdges());
    updateEdgeStatus();
    // Only schedules a redraw, so a burst of edges does not cost one for each wake.
    followSoon();
}

// The recorder is not owned here, and nullptr takes it away again; for that reason every use of
// disk_ tests it first.
void RecordWindow::setDiskRecorder(DiskRecorder* recorder) {
    disk_ = recorder;
    controls_.DiskButton->setVisible(recorder != nullptr);
    if (recorder == nullptr) return;
    controls_.DiskButton->setDefaultAction(recorder->item());
    recorder->showStatusIn(controls_.DiskStatusLabel);
}

// The counts are the lanes' own, so the lanes must know the new samples before this is called, as
// showRecord and followRecord see to.
void RecordWindow::updateGlitchNote() {
    std::array<std::size_t, 4> perInput{};
    for (int i = 0; i < 4; ++i)
        perInput[static_cast<std::size_t>(i)] = controls_.Lanes->glitchCount(i);
    controls_.GlitchLabel->setText(text(glitchText(perInput)));
}

// Without a status from the session the line is emptied and hidden.
void RecordWindow::updateEdgeStatus() {
    const std::optional<LineEventStatus> status = session_.edgeStatus();
    controls_.EdgeStatusLabel->setText(status ? text(edgeStatusText(*status)) : QString());
    controls_.EdgeStatusLabel->setVisible(status.has_value());
}

// Made on first use and owned by this window. It is bound to the lanes and not to a record, so it
// stays usable when another record is shown. As a tool window it keeps above this one.
RecordSearchWindow& RecordWindow::searchWindow() {
    if (!search_) {
        search_ = new RecordSearchWindow(*controls_.Lanes, this);
        search_->setWindowFlag(Qt::Tool);
    }
    return *search_;
}

}  // namespace kv
