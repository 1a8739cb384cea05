#include "analyzer/ui/record_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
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
#include <QSvgGenerator>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/file_output.h"
#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/time_arithmetic.h"
#include "analyzer/engine/record_view/time_text.h"
#include "analyzer/ui/record_lanes.h"
#include "core/failure.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"

namespace kv {

namespace {

constexpr int kPollMs = 50;  // how often a shown window looks for new samples
constexpr int kScrollUnits = 100'000;
constexpr int kPanelRefreshChanges = 200;  // samples between two refreshes of a growing sweep

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString dash() {
    return QStringLiteral("—");
}

QString optionalDuration(const std::optional<std::int64_t>& ns) {
    return ns ? text(durationText(static_cast<double>(*ns))) : dash();
}

const char* const kMeasureHeaders[] = {"Фронты",      "Высокий",      "Период",
                                       "Частота",     "Мин. высокий", "Макс. высокий",
                                       "Мин. низкий", "Макс. низкий"};

QString triggerSourceText(TriggerSource source) {
    switch (source) {
        case TriggerSource::Input1:
            return QStringLiteral("по входу 1");
        case TriggerSource::Input2:
            return QStringLiteral("по входу 2");
        case TriggerSource::Input3:
            return QStringLiteral("по входу 3");
        case TriggerSource::Input4:
            return QStringLiteral("по входу 4");
        case TriggerSource::Output2Clocks:
            return QStringLiteral("по тактам вых. 2");
        case TriggerSource::Output3Clocks:
            return QStringLiteral("по тактам вых. 3");
    }
    return QString();
}

// The viewer is a window of its own, and says so to assistive technology as Qt's own windows
// do (a plain widget would be a "client" area).
QAccessibleInterface* recordWindowInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(RecordWindow::staticMetaObject.className())) return nullptr;
    auto* window = qobject_cast<RecordWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

// A save or an open running on a thread of its own: a save over a copy of the record, an open
// into a record of its own. The thread never reports anything itself: the GUI thread looks at
// the progress and, when it is done, takes the outcome and raises the failure (if any) inside
// the handler boundary.
struct RecordWindow::FileJob {
    QString path;
    CaptureRecord snapshot;               // a save: what is written
    std::unique_ptr<InputFile> file;      // an open: the file, opened on the GUI thread
    std::optional<VcdContents> contents;  // and what was read; none when cancelled
    std::atomic<double> progress{0};
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    std::thread thread;

    WriteControl control() {
        WriteControl c;
        c.progress = [this](double share) { progress = share; };
        c.cancel = &cancel;
        return c;
    }
    // Runs `work` on the job's thread, keeping its failure for the GUI thread.
    template <class Work>
    void start(Work&& work) {
        thread = std::thread([this, work = std::forward<Work>(work)] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
    }
    // Ends the job on the GUI thread: its failure is raised, memory running out as a failure
    // that names the file.
    void finish() {
        thread.join();
        if (!failure) return;
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            throw Failure("EOutOfMemory",
                          "Не хватило памяти для файла «" + path.toStdString() + "»");
        }
    }
    ~FileJob() {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

RecordWindow::RecordWindow(const CaptureRecord& live, QWidget* parent)
    : QWidget(parent, Qt::Window), live_(live), chooser_(chooseFile) {
    static const bool accessible = [] {
        QAccessible::installFactory(recordWindowInterface);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("RecordWindow"));
    setWindowTitle(QStringLiteral("Запись"));
    buildControls();
    resize(900, 560);

    // Neither timer is a user action: a failure of a save or an open is reported by its own box.
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { guarded([this] { refresh(); }); });
    jobWatch_ = new QTimer(this);
    jobWatch_->setInterval(kPollMs);
    connect(jobWatch_, &QTimer::timeout, this, [this] {
        guarded([this] { saveFinished(); });
        guarded([this] { openFinished(); });
        if (!save_ && !open_) jobWatch_->stop();
    });

    showRecord(live_);
}

RecordWindow::~RecordWindow() = default;

void RecordWindow::buildControls() {
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessible);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    controls_.FitButton =
        button("FitButton", QStringLiteral("Вписать"), QStringLiteral("Вписать запись"));
    controls_.ZoomInButton = button("ZoomInButton", QStringLiteral("+"), QStringLiteral("Крупнее"));
    controls_.ZoomOutButton =
        button("ZoomOutButton", QStringLiteral("−"), QStringLiteral("Мельче"));
    controls_.FollowButton = button("FollowButton", QStringLiteral("Следить"),
                                    QStringLiteral("Следить за новыми отсчётами"));
    controls_.FollowButton->setCheckable(true);
    controls_.LiveButton = button("LiveButton", QStringLiteral("Идущая запись"),
                                  QStringLiteral("Показать идущую запись"));
    controls_.EdgeButton =
        button("EdgeButton", QStringLiteral("По фронтам"), QStringLiteral("Запись по фронтам"));
    controls_.EdgeButton->setCheckable(true);
    controls_.EdgeButton->setToolTip(
        QStringLiteral("Записывать каждое изменение входов со временем, которое сообщает "
                       "драйвер, независимо от такта"));
    controls_.SourceLabel = new QLabel(this);
    controls_.SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    controls_.SourceLabel->setTextFormat(Qt::PlainText);
    bar->addWidget(controls_.SourceLabel, 1);
    top->addLayout(bar);

    controls_.Lanes = new RecordLanes(this);
    top->addWidget(controls_.Lanes, 1);
    controls_.TimeScroll = new QScrollBar(Qt::Horizontal, this);
    controls_.TimeScroll->setObjectName(QStringLiteral("TimeScroll"));
    controls_.TimeScroll->setAccessibleName(QStringLiteral("Сдвиг по времени"));
    // A scroll bar takes no focus by itself; here it is a control of its own, moved by the arrows
    // (see eventFilter).
    controls_.TimeScroll->setFocusPolicy(Qt::StrongFocus);
    controls_.TimeScroll->installEventFilter(this);
    top->addWidget(controls_.TimeScroll);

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
    controls_.CursorT1 = readout("CursorT1", QStringLiteral("Курсор t1"));
    controls_.CursorT2 = readout("CursorT2", QStringLiteral("Курсор t2"));
    controls_.CursorDelta = readout("CursorDelta", QStringLiteral("Между курсорами"));
    controls_.CursorFrequency = readout("CursorFrequency", QStringLiteral("Частота по курсорам"));
    top->addLayout(cursors);

    controls_.MeasureTable = new QTableWidget(4, 8, this);
    controls_.MeasureTable->setObjectName(QStringLiteral("MeasureTable"));
    controls_.MeasureTable->setAccessibleName(QStringLiteral("Измерения между курсорами"));
    controls_.MeasureTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    controls_.MeasureTable->setTabKeyNavigation(false);
    controls_.MeasureTable->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headers;
    for (const char* h : kMeasureHeaders) headers << QString::fromUtf8(h);
    controls_.MeasureTable->setHorizontalHeaderLabels(headers);
    QStringList rows;
    for (int i = 0; i < 4; ++i) rows << RecordLanes::inputName(i);
    controls_.MeasureTable->setVerticalHeaderLabels(rows);
    controls_.MeasureTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    controls_.MeasureTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_.MeasureTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls_.MeasureTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            controls_.MeasureTable->setItem(r, c, new QTableWidgetItem(dash()));
    top->addWidget(controls_.MeasureTable);

    auto* panel = new QGroupBox(QStringLiteral("Отсчёты развёртки"), this);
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
    top->addWidget(panel);

    // A bar and a cancel button for a save and for an open, shown while each runs.
    auto* jobs = new QHBoxLayout;
    auto jobBar = [&](const char* name, const QString& accessible, const char* cancelName,
                      const QString& cancelAccessible) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QLatin1String(name));
        bar->setAccessibleName(accessible);
        bar->setRange(0, 1000);
        bar->setVisible(false);
        jobs->addWidget(bar, 1);
        auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
        cancel->setObjectName(QLatin1String(cancelName));
        cancel->setAccessibleName(cancelAccessible);
        cancel->setAutoDefault(false);
        cancel->setVisible(false);
        jobs->addWidget(cancel);
        return std::pair{bar, cancel};
    };
    std::tie(controls_.SaveProgress, controls_.SaveCancelButton) =
        jobBar("SaveProgress", QStringLiteral("Сохранение записи"), "SaveCancelButton",
               QStringLiteral("Отменить сохранение"));
    std::tie(controls_.OpenProgress, controls_.OpenCancelButton) =
        jobBar("OpenProgress", QStringLiteral("Открытие записи"), "OpenCancelButton",
               QStringLiteral("Отменить открытие"));
    top->addLayout(jobs);

    // The buttons are the user's actions; the rest is the window keeping its parts in step,
    // which raises nothing.
    connectGuarded(controls_.FitButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->fit(); });
    connectGuarded(controls_.ZoomInButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->zoom(2); });
    connectGuarded(controls_.ZoomOutButton, &QPushButton::clicked, this,
                   [this] { controls_.Lanes->zoom(0.5); });
    connectGuarded(controls_.FollowButton, &QPushButton::clicked, this,
                   [this](bool on) { controls_.Lanes->setFollowing(on); });
    connectGuarded(controls_.LiveButton, &QPushButton::clicked, this, [this] { showLiveRecord(); });
    // A cancelled save leaves the old file, a cancelled open the record shown.
    connectGuarded(controls_.SaveCancelButton, &QPushButton::clicked, this, [this] {
        if (save_) save_->cancel = true;
    });
    connectGuarded(controls_.OpenCancelButton, &QPushButton::clicked, this, [this] {
        if (open_) open_->cancel = true;
    });
    connectGuarded(controls_.EdgeButton, &QPushButton::clicked, this, [this](bool on) {
        // The button shows what runs, whatever the outcome.
        struct Sync {
            RecordWindow* w;
            ~Sync() { w->controls().EdgeButton->setChecked(w->capturingEdges()); }
        } sync{this};
        if (on)
            startEdgeCapture();
        else
            stopEdgeCapture();
    });
    connect(controls_.Lanes, &RecordLanes::followingChanged, this,
            [this](bool on) { controls_.FollowButton->setChecked(on); });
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

    setTabOrder(controls_.FitButton, controls_.ZoomInButton);
    setTabOrder(controls_.ZoomInButton, controls_.ZoomOutButton);
    setTabOrder(controls_.ZoomOutButton, controls_.FollowButton);
    setTabOrder(controls_.FollowButton, controls_.LiveButton);
    setTabOrder(controls_.LiveButton, controls_.EdgeButton);
    setTabOrder(controls_.EdgeButton, controls_.Lanes);
    setTabOrder(controls_.Lanes, controls_.TimeScroll);
    setTabOrder(controls_.TimeScroll, controls_.MeasureTable);
    controls_.Lanes->setFocus();
}

const CaptureRecord& RecordWindow::shownRecord() const {
    return opened_ ? *opened_ : live_;
}

void RecordWindow::showRecord(const CaptureRecord& record) {
    // The lanes let go of the record shown before anything can repaint them.
    auto samples = std::make_unique<RecordSamples>(record);
    controls_.Lanes->setSamples(samples.get());
    samples_ = std::move(samples);
    seenChanges_ = record.changes();
    seenEnd_ = record.endSample();
    shownSweep_.reset();
    const bool file = &record != &live_;
    const bool edges = edges_ && &record == opened_.get();
    controls_.LiveButton->setVisible(file);
    controls_.SourceLabel->setText(edges  ? QStringLiteral("Запись по фронтам")
                                   : file ? QStringLiteral("Файл: ") + openedName_
                                          : QStringLiteral("Идущая запись"));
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
    stopEdgeCapture();
    edges_.reset();
    const std::unique_ptr<CaptureRecord> file = std::move(opened_);  // kept until let go of
    openedName_.clear();
    leftOutNote_.clear();
    showRecord(live_);
}

void RecordWindow::refresh() {
    if (capturingEdges()) {
        edges_->poll();
        // A device gone ends the capture; what it got stays.
        if (edges_->status().mode == LineEventMode::Ended) stopEdgeCapture();
        updateEdgeStatus();
    }
    const CaptureRecord& record = shownRecord();
    if (record.changes() == seenChanges_) {
        // Nothing new since the last look: a sweep that has ended shows its final figures, not
        // those of its last refresh while it grew.
        if (panelChanges_ != record.changes()) updateSweepPanel(true);
        return;
    }
    seenChanges_ = record.changes();
    if (record.endSample() < seenEnd_) {
        // Cleared or replaced: everything afresh.
        showRecord(record);
        return;
    }
    const std::uint64_t previousEnd = seenEnd_;
    seenEnd_ = record.endSample();
    controls_.Lanes->samplesChanged();
    updateDroppedNote();
    updateGlitchNote();
    updateSweepPanel(false);
    // The measurements change only when new samples came in between or before the cursors.
    const auto t1 = controls_.Lanes->cursor(0);
    const auto t2 = controls_.Lanes->cursor(1);
    if ((t1 || t2) && previousEnd > record.firstSample()) {
        const std::int64_t lastSeen = record.at(previousEnd - 1).timeNs;
        if ((t1 && *t1 >= lastSeen) || (t2 && *t2 >= lastSeen)) updateMeasurements();
    } else if (t1 || t2) {
        updateMeasurements();
    }
    syncScrollBar();
}

void RecordWindow::showEvent(QShowEvent* event) {
    refresh();
    poll_->start();
    QWidget::showEvent(event);
}

void RecordWindow::hideEvent(QHideEvent* event) {
    poll_->stop();
    QWidget::hideEvent(event);
}

void RecordWindow::syncScrollBar() {
    // The scroll bar spans the record and the view together, in fixed units.
    const double start =
        std::min<double>(controls_.Lanes->recordStartNs(), controls_.Lanes->viewStartNs());
    const double end =
        std::max<double>(controls_.Lanes->recordEndNs(), controls_.Lanes->viewEndNs());
    const double span = std::max(1.0, end - start);
    const double view = controls_.Lanes->viewEndNs() - controls_.Lanes->viewStartNs();
    const int page = std::clamp(static_cast<int>(kScrollUnits * view / span), 1, kScrollUnits);
    syncingScroll_ = true;
    controls_.TimeScroll->setRange(0, kScrollUnits - page);
    controls_.TimeScroll->setPageStep(page);
    controls_.TimeScroll->setSingleStep(std::max(1, page / 8));
    controls_.TimeScroll->setValue(static_cast<int>(
        std::lround(kScrollUnits * (controls_.Lanes->viewStartNs() - start) / span)));
    syncingScroll_ = false;
}

void RecordWindow::scrollBarMoved(int value) {
    if (syncingScroll_) return;
    const double start =
        std::min<double>(controls_.Lanes->recordStartNs(), controls_.Lanes->viewStartNs());
    const double end =
        std::max<double>(controls_.Lanes->recordEndNs(), controls_.Lanes->viewEndNs());
    const double span = std::max(1.0, end - start);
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
            controls_.TimeScroll->triggerAction(key->key() == Qt::Key_Right
                                                    ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
        if (d != 0) frequency = QStringLiteral("1/Δt = ") + text(frequencyText(1e9 / std::fabs(d)));
    }
    controls_.CursorDelta->setText(delta);
    controls_.CursorFrequency->setText(frequency);
    for (QLabel* l :
         {controls_.CursorT1, controls_.CursorT2, controls_.CursorDelta, controls_.CursorFrequency})
        l->setAccessibleDescription(l->text());
}

void RecordWindow::updateMeasurements() {
    const auto t1 = controls_.Lanes->cursor(0);
    const auto t2 = controls_.Lanes->cursor(1);
    std::optional<InputMeasurements> m;
    if (t1 && t2) m = measureBetween(*samples_, *t1, *t2);
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        if (m) {
            const InputMeasurement& in = (*m)[static_cast<std::size_t>(r)];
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
            item->setData(Qt::AccessibleTextRole, RecordLanes::inputName(r) + QStringLiteral(", ") +
                                                      QString::fromUtf8(kMeasureHeaders[c]) +
                                                      QStringLiteral(": ") + cells[c]);
        }
    }
}

void RecordWindow::updateSweepPanel(bool force) {
    const CaptureRecord& record = shownRecord();
    std::optional<std::uint64_t> sweep;
    if (!record.empty()) {
        // The sweep of the sample nearest the middle of the view.
        const std::int64_t middle =
            viewTimeNs((controls_.Lanes->viewStartNs() + controls_.Lanes->viewEndNs()) / 2);
        std::size_t i = firstAtOrAfter(*samples_, middle);
        if (i >= record.size()) i = record.size() - 1;
        if (i > 0 && shownAt(*samples_, middle) == i - 1) --i;
        sweep = record.sweepNumber(record.at(record.firstSample() + i));
    }
    const bool growing = sweep && *sweep + 1 == record.endSweep() && !showingFile();
    if (!force && sweep == shownSweep_ &&
        !(growing && record.changes() >= panelChanges_ + kPanelRefreshChanges))
        return;
    shownSweep_ = sweep;
    panelChanges_ = record.changes();
    if (!sweep) {
        controls_.SweepLabel->setText(QStringLiteral("Отсчётов нет"));
        for (QLabel* l : {controls_.ClockLabel, controls_.IntervalLabel, controls_.LateLabel,
                          controls_.PaceLabel})
            l->clear();
        return;
    }
    const Sweep& s = record.sweep(*sweep);
    const SweepSettings& st = s.settings;
    QString about = QStringLiteral("Развёртка %1").arg(*sweep + 1);
    if (st.port > 0) about += QStringLiteral(", Com%1").arg(st.port);
    if (st.ticksMeasured) about += QStringLiteral(", тактов %1").arg(st.clockCount);
    if (st.triggerOn)
        about += QStringLiteral(", синхронизация ") + triggerSourceText(st.triggerSource) +
                 (st.triggerEdge == TriggerEdge::Rising ? QStringLiteral(", по фронту")
                                                        : QStringLiteral(", по спаду"));
    if (st.wallStartNs > 0)
        about +=
            QStringLiteral(", начата ") + QDateTime::fromMSecsSinceEpoch(st.wallStartNs / 1'000'000)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const RecordBackend& backend = record.backendOf(s);
    if (!backend.description.empty()) about += QStringLiteral("; ") + text(backend.description);
    controls_.SweepLabel->setText(about);
    // With what RI's marks mean, since the 8250 sees only one of its edges.
    controls_.ResolutionLabel->setText(text(resolutionText(st)) + QLatin1Char('\n') +
                                       text(riCountingText(st)));

    const SweepTiming t = record.timing(*sweep);
    controls_.ClockLabel->setText(
        QStringLiteral("Заданный такт: ") +
        (t.requestedNs > 0 ? text(durationText(static_cast<double>(t.requestedNs))) : dash()));
    if (!t.measured) {
        controls_.IntervalLabel->setText(
            st.kind == SweepKind::Edges
                ? QStringLiteral("Такта нет: каждый отсчёт — изменение входов в свой момент")
                : QStringLiteral("Интервалы не измерялись: отсчёты взяты из файла"));
        controls_.LateLabel->setText(QStringLiteral("Опоздавшие такты: ") + dash());
        controls_.PaceLabel->clear();
        return;
    }
    if (t.intervals == 0) {
        controls_.IntervalLabel->setText(QStringLiteral("Интервал: ") + dash());
    } else {
        controls_.IntervalLabel->setText(
            QStringLiteral("Интервал: среднее %1, p99 %2, макс. %3")
                .arg(text(durationText(static_cast<double>(t.meanNs))),
                     text(durationText(static_cast<double>(t.p99Ns))),
                     text(durationText(static_cast<double>(t.maxNs)))));
    }
    controls_.LateLabel->setText(QStringLiteral("Опоздавшие такты: %1 (из них слитых: %2)")
                                     .arg(t.lateTicks)
                                     .arg(t.mergedTicks));
    QString pace = t.asRequested ? QStringLiteral("Отсчитана с заданным тактом")
                                 : QStringLiteral("Отсчитана не с заданным тактом");
    if (!t.complete) pace += QStringLiteral(" (по оставшимся отсчётам)");
    controls_.PaceLabel->setText(pace);
}

void RecordWindow::updateDroppedNote() {
    const CaptureRecord& record = shownRecord();
    QString note;
    if (record.dropped() > 0)
        note = QStringLiteral("Старые отсчёты отброшены: %1; хранятся последние %2")
                   .arg(record.dropped())
                   .arg(record.capacity());
    else if (showingFile() && !edges_)
        note = leftOutNote_;
    controls_.DroppedLabel->setVisible(!note.isEmpty());
    controls_.DroppedLabel->setText(note);
}

void RecordWindow::setFileChooser(FileChooser chooser) {
    chooser_ = chooser ? std::move(chooser) : FileChooser(chooseFile);
}

void RecordWindow::openRecord() {
    const QString path = chooser_(FileChoice::OpenRecord, this).path;
    if (path.isEmpty()) return;
    startOpen(path);
}

void RecordWindow::showJob(QProgressBar* bar, QPushButton* cancel, const QString& format) {
    bar->setValue(0);
    bar->setFormat(format);
    bar->setVisible(true);
    cancel->setVisible(true);
    jobWatch_->start();
}

void RecordWindow::startOpen(const QString& path) {
    if (opening()) throw Failure(std::string("Файл ещё открывается"));
    auto job = std::make_unique<FileJob>();
    job->path = path;
    job->file = std::make_unique<InputFile>(path.toStdString());  // refuses at once
    FileJob* j = job.get();
    j->start([j] { j->contents = readVcd(*j->file, j->control()); });
    open_ = std::move(job);
    showJob(controls_.OpenProgress, controls_.OpenCancelButton, QStringLiteral("Открытие: %p%"));
}

void RecordWindow::openFile(const QString& path) {
    startOpen(path);
    while (!open_->done) QThread::msleep(1);
    openFinished();
}

void RecordWindow::waitForOpen() {
    while (open_) {
        if (open_->done)
            guarded([this] { openFinished(); });
        else
            QThread::msleep(1);
    }
}

void RecordWindow::openFinished() {
    if (!open_) return;
    controls_.OpenProgress->setValue(static_cast<int>(std::lround(open_->progress * 1000)));
    if (!open_->done) return;
    const std::unique_ptr<FileJob> job = std::move(open_);
    controls_.OpenProgress->setVisible(false);
    controls_.OpenCancelButton->setVisible(false);
    job->finish();  // raised here, on the GUI thread
    if (job->contents) showOpened(job->path, std::move(*job->contents));
}

void RecordWindow::showOpened(const QString& path, VcdContents contents) {
    stopEdgeCapture();
    edges_.reset();
    const std::unique_ptr<CaptureRecord> previous = std::move(opened_);  // kept until let go of
    opened_ = std::make_unique<CaptureRecord>(std::move(contents.record));
    openedName_ = QFileInfo(path).fileName() + text(signalsNote(contents));
    leftOutNote_.clear();
    if (contents.momentsLeftOut > 0 && !opened_->empty()) {
        const std::int64_t from =
            contents.leftOutFromNs - opened_->at(opened_->firstSample()).timeNs;
        leftOutNote_ = QStringLiteral(
                           "Файл длиннее записи: показаны его первые %1 моментов; не "
                           "прочитано моментов: %2, с %3 (#%4 в файле)")
                           .arg(opened_->size())
                           .arg(contents.momentsLeftOut)
                           .arg(text(durationText(static_cast<double>(from))))
                           .arg(contents.leftOutFromStamp);
    }
    showRecord(*opened_);
}

void RecordWindow::saveRecord() {
    if (saving()) throw Failure(std::string("Запись ещё сохраняется"));
    const FileAnswer answer = chooser_(FileChoice::SaveRecord, this);
    if (answer.path.isEmpty()) return;
    startSave(answer.path, answer.kind);
}

void RecordWindow::startSave(const QString& path, RecordFileKind kind) {
    if (saving()) throw Failure(std::string("Запись ещё сохраняется"));
    auto job = std::make_unique<FileJob>();
    job->snapshot = shownRecord();
    job->path = path;
    FileJob* j = job.get();
    if (kind == RecordFileKind::ByName)
        kind = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? RecordFileKind::Csv
                                                                         : RecordFileKind::Vcd;
    const std::string target = path.toStdString();
    j->start([j, kind, target] {
        const WriteControl control = j->control();
        if (kind == RecordFileKind::Vcd)
            writeVcd(j->snapshot, target, control);
        else
            writeCsv(j->snapshot, target, control,
                     kind == RecordFileKind::Csv ? CsvStyle::Machine : CsvStyle::Spreadsheet);
    });
    save_ = std::move(job);
    showJob(controls_.SaveProgress, controls_.SaveCancelButton, QStringLiteral("Сохранение: %p%"));
}

void RecordWindow::saveFinished() {
    if (!save_) return;
    controls_.SaveProgress->setValue(static_cast<int>(std::lround(save_->progress * 1000)));
    if (!save_->done) return;
    const std::unique_ptr<FileJob> job = std::move(save_);
    controls_.SaveProgress->setVisible(false);
    controls_.SaveCancelButton->setVisible(false);
    job->finish();  // raised here, on the GUI thread, inside the handler that watches the save
}

void RecordWindow::waitForSave() {
    while (save_) {
        if (save_->done)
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
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(windowTitle());
        QPainter painter(&svg);
        render(&painter);
    } else if (!grab().save(&buffer, "PNG")) {
        throw Failure(QStringLiteral("Не удалось записать картинку «%1»: ошибка кодирования PNG")
                          .arg(path)
                          .toStdString());
    }
    writeFileAtomically(path.toStdString(), [&](TextSink& file) {
        file.write(std::string_view(picture.constData(), static_cast<std::size_t>(picture.size())));
        return true;
    });
}

void RecordWindow::setEdgeCapture(UartAccess& uart, const Clock& clock) {
    uart_ = &uart;
    clock_ = &clock;
}

void RecordWindow::startEdgeCapture() {
    if (uart_ == nullptr || clock_ == nullptr) throw Failure(kEdgeCaptureUnavailable);
    if (capturingEdges()) return;
    auto record = std::make_unique<CaptureRecord>();
    RecordBackend backend{"", uart_->registers().description()};
    if (!live_.backends().empty()) backend.name = live_.backends().back().name;
    record->setBackend(backend);
    auto capture = std::make_unique<EdgeCapture>(uart_->registers(), *record, *clock_);
    capture->start(uart_->state().UartBase, uart_->state().PortNumber);  // may raise
    const std::unique_ptr<CaptureRecord> previous = std::move(opened_);  // kept until let go of
    edges_.reset();
    opened_ = std::move(record);
    edges_ = std::move(capture);
    openedName_.clear();
    leftOutNote_.clear();
    showRecord(*opened_);
    controls_.EdgeButton->setChecked(true);
}

void RecordWindow::stopEdgeCapture() {
    if (!capturingEdges()) return;
    edges_->stop();
    controls_.EdgeButton->setChecked(false);
    refresh();
    updateEdgeStatus();
}

void RecordWindow::updateGlitchNote() {
    std::size_t total = 0;
    QStringList per;
    for (int i = 0; i < 4; ++i) {
        const std::size_t n = controls_.Lanes->glitchCount(i);
        total += n;
        if (n > 0) per << RecordLanes::inputName(i) + QStringLiteral(": %1").arg(n);
    }
    controls_.GlitchLabel->setText(
        total == 0
            ? QStringLiteral("Сбоев между отсчётами нет")
            : QStringLiteral("Сбои между отсчётами: %1 (%2)").arg(total).arg(per.join(", ")));
    controls_.GlitchLabel->setToolTip(
        QStringLiteral("Сбой: вход изменился между двумя отсчётами, а отсчёты этого не "
                       "показывают (бит изменения или счётчик драйвера); отмечен на дорожке"));
}

void RecordWindow::updateEdgeStatus() {
    if (!edges_) {
        controls_.EdgeStatusLabel->clear();
        controls_.EdgeStatusLabel->setVisible(false);
        return;
    }
    const LineEventStatus st = edges_->status();
    QString about = QStringLiteral("По фронтам: ");
    switch (st.mode) {
        case LineEventMode::Interrupts:
            about += QStringLiteral("каждое изменение будит драйвер");
            break;
        case LineEventMode::Sampling:
            about += QStringLiteral("входы опрашиваются");
            break;
        case LineEventMode::Ended:
            about += QStringLiteral("устройство пропало, запись остановлена");
            break;
        case LineEventMode::Off:
            about += QStringLiteral("остановлена");
            break;
    }
    about += QStringLiteral("; событий %1").arg(st.delivered);
    if (st.overflowed > 0) about += QStringLiteral(", потеряно %1").arg(st.overflowed);
    for (const std::string& r : st.remarks) about += QStringLiteral("\n") + text(r);
    controls_.EdgeStatusLabel->setText(about);
    controls_.EdgeStatusLabel->setVisible(true);
}

}  // namespace kv
