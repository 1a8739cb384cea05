#include "analyzer/ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QResizeEvent>
#include <QSocketNotifier>
#include <QStatusBar>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/disk_recorder.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/instrument_lock.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"
#include "widgets/design_label.h"
#include "widgets/design_metrics.h"

namespace kv {

using namespace main_window;

namespace {

// The client area between the menu and the status bar, in design pixels: the outer size
// 675 × 275 less the frame, the caption, the menu and the status bar.
constexpr int kClientWidth = 667;
constexpr int kClientHeight = 195;
constexpr int kStatusBarHeight = 19;
// A trace row shows this many samples, one character cell each: the clock row's 29 pairs "_¯".
constexpr int kTraceCells = 58;
// The GUI thread shows the sampled ticks at most this often: a display's frame.
constexpr std::int64_t kFrameNs = 1'000'000'000 / 60;

const QColor kLime(0, 255, 0);
const QColor kPurple(128, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);

// The backend panel's accessible description, followed by the backend's remarks if any.
QString backendPanelDescription() {
    return TForm1::tr("Оборудование");
}

QString inputName(int input) {
    return TForm1::tr("Вх. %1").arg(input);
}

QString lampMeaning(int input, LampColour colour) {
    const char* meaning = QT_TRANSLATE_NOOP("kv::TForm1", "нет данных (белый)");
    switch (colour) {
        case LampColour::Red:
            meaning = QT_TRANSLATE_NOOP("kv::TForm1", "высокий уровень (красный)");
            break;
        case LampColour::Blue:
            meaning = QT_TRANSLATE_NOOP("kv::TForm1", "низкий уровень (синий)");
            break;
        case LampColour::Yellow:
            meaning = QT_TRANSLATE_NOOP("kv::TForm1", "светодиоды выключены (жёлтый)");
            break;
        case LampColour::White:
            break;
    }
    return inputName(input) + QStringLiteral(": ") + TForm1::tr(meaning);
}

QColor lampColour(LampColour colour) {
    switch (colour) {
        case LampColour::Red:
            return kRed;
        case LampColour::Blue:
            return kBlue;
        case LampColour::Yellow:
            return kYellow;
        case LampColour::White:
            break;
    }
    return Qt::white;
}

// The trace rows' repaints held for a scope.
class HeldRepaints {
  public:
    explicit HeldRepaints(const std::array<TraceRow*, 4>& rows) : rows_(rows) {
        for (TraceRow* row : rows_) row->holdRepaints();
    }
    ~HeldRepaints() {
        for (TraceRow* row : rows_) row->releaseRepaints();
    }
    HeldRepaints(const HeldRepaints&) = delete;
    HeldRepaints& operator=(const HeldRepaints&) = delete;

  private:
    std::array<TraceRow*, 4> rows_;
};

}  // namespace

// A status bar panel that says, in red, what goes wrong for as long as it does, and is hidden
// otherwise. It shows as much of its text as fits, cut with "…"; the whole text is its tooltip
// and accessible description.
class TForm1::AlertPanel final : public QLabel {
  public:
    AlertPanel(QWidget* parent, const char* name, const QString& accessibleName) : QLabel(parent) {
        setObjectName(QLatin1String(name));
        setTextFormat(Qt::PlainText);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setAccessibleName(accessibleName);
        // It takes what room the designed panels leave.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette red = palette();
        red.setColor(QPalette::WindowText, kRed);
        setPalette(red);
        hide();
    }
    void setAlert(const QString& text) {
        full_ = text;
        setToolTip(text);
        setAccessibleDescription(text);
        refit();
        setVisible(!text.isEmpty());
    }
    QString alert() const { return isHidden() ? QString() : full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refit();
    }

  private:
    void refit() {
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
    }
    QString full_;
};

void showWindow(QWidget* window) {
    if (window == nullptr) return;
    window->show();
    window->raise();
    window->activateWindow();
}

TForm1::TForm1(InstrumentState& state, UartAccess& uart, const Clock& clock, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      uart_(uart),
      clock_(clock),
      engine_(state, uart, view_, clock) {
    // Room for the longest sweep, so that taking a frame's samples never allocates.
    for (std::vector<std::uint8_t>& levels : shownTraces_) levels.reserve(kLongestSweepSamples);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Квиллар"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 13));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);
    disk_ = new DiskRecorder(engine_.record(), this);
    buildControls(client);
    buildMenu();
    buildStatusBar();
    // The status bar has its designed height, or more where the substitute font needs it: the
    // bar's own margins take 5 pixels, and the panels show their text whole. The size grip
    // would make it taller still; the window's border resizes it.
    controls_.StatusBar1->setSizeGripEnabled(false);
    controls_.StatusBar1->setMinimumHeight(
        std::max(dp(kStatusBarHeight), controls_.StatusBar1->minimumSizeHint().height()));

    resize(dp(kClientWidth), menuBar()->sizeHint().height() + dp(kClientHeight) +
                                 controls_.StatusBar1->sizeHint().height());
    move(dp(190), dp(120));

    if (wake_.fd() >= 0) {
        wakeNotifier_ = new QSocketNotifier(wake_.fd(), QSocketNotifier::Read, this);
        connect(wakeNotifier_, &QSocketNotifier::activated, this, [this] { showFrame(); });
    }
    controls_.csHiResTimer1 = new TcsHiResTimer(this);
    controls_.csHiResTimer1->setObjectName(QLatin1String(kSamplingTimer));
    view_.timer = controls_.csHiResTimer1;
    view_.setTimerPeriod(controls_.csHiResTimer1->Interval());
    publishSettings();
    // The timer runs its handler inside the failure boundary itself. Its own thread runs every
    // tick whole; this thread shows what they changed, a frame at a time.
    controls_.csHiResTimer1->setOnTimer([this] { csHiResTimer1Timer(); });
    controls_.csHiResTimer1->setOnThreadTimer([this] { samplingThreadTick(); });
}

TForm1::~TForm1() {
    // The timer's ticks reach into the engine and the controls: stop it first.
    delete controls_.csHiResTimer1;
    controls_.csHiResTimer1 = nullptr;
    // The file being written is closed whole while the record it follows is still there.
    delete disk_;
    disk_ = nullptr;
}

TraceRow* TForm1::Controls::traceRow(int input) const {
    const std::array<TraceRow*, 4> rows{Label1, Label13, Label14, Label15};
    return rows.at(static_cast<std::size_t>(input - 1));
}

QLabel* TForm1::Controls::inputCaption(int input) const {
    const std::array<QLabel*, 4> captions{Label3, Label4, Label5, Label6};
    return captions.at(static_cast<std::size_t>(input - 1));
}

Lamp* TForm1::Controls::lamp(int input) const {
    const std::array<Lamp*, 4> lamps{Shape2, Shape3, Shape1, Shape4};
    return lamps.at(static_cast<std::size_t>(input - 1));
}

QLabel* TForm1::Controls::scaleMark(int mark) const {
    const std::array<QLabel*, 5> marks{Label8, Label9, Label10, Label11, Label12};
    return marks.at(static_cast<std::size_t>(mark - 1));
}

QAction* TForm1::Controls::portItem(int port) const {
    const std::array<QAction*, 4> items{Com11, Com12, Com31, Com41};
    return items.at(static_cast<std::size_t>(port - 1));
}

void TForm1::buildControls(QWidget* client) {
    controls_.Bevel1 = new QFrame(client);
    controls_.Bevel1->setObjectName(QLatin1String(kFrame));
    controls_.Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    controls_.Bevel1->setGeometry(client->rect());
    controls_.Bevel1->lower();
    client->installEventFilter(this);

    // The substitute for Arial Black is wider: it is narrowed to the design's cell, a 58th of
    // the row, so that the row holds its 58 samples and the scale marks stand every ten.
    const int cell = designRect(76, 20, 581, 28).width() / kTraceCells;
    const QFont traceFont = fittedFont(designFont(QStringLiteral("Arial Black"), 20),
                                       {QStringLiteral("¯"), QStringLiteral("_")}, cell);
    const QFont captionFont = designFont(QStringLiteral("Arial"), 17, true);

    controls_.Label2 = new TraceRow(client);
    controls_.Label2->setObjectName(QLatin1String(kClockRow));
    controls_.Label2->setFont(traceFont);
    controls_.Label2->setColours(kLime, kPurple);
    placeAt(controls_.Label2, 76, 20, 581, 28);
    // The clock row: 29 pairs "_¯".
    controls_.Label2->setSamples([] { return std::size_t{kTraceCells}; },
                                 [](std::size_t i) { return i % 2 == 1; });
    controls_.Label2->setAccessibleName(tr("Такты"));
    controls_.Label7 = designLabel(client, kClockCaption, tr("Такты"), 20, 28, captionFont);

    // Input 1..4: its trace row, caption and lamp.
    const struct {
        TraceRow** row;
        const char* rowName;
        QLabel** caption;
        const char* captionName;
        Lamp** lamp;
        const char* lampName;
    } inputs[] = {
        {&controls_.Label1, kTraceRows[0], &controls_.Label3, kInputCaptions[0], &controls_.Shape2,
         kLamps[0]},
        {&controls_.Label13, kTraceRows[1], &controls_.Label4, kInputCaptions[1], &controls_.Shape3,
         kLamps[1]},
        {&controls_.Label14, kTraceRows[2], &controls_.Label5, kInputCaptions[2], &controls_.Shape1,
         kLamps[2]},
        {&controls_.Label15, kTraceRows[3], &controls_.Label6, kInputCaptions[3], &controls_.Shape4,
         kLamps[3]},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& in = inputs[i];
        const int top = 48 + 28 * i;
        TraceRow* row = new TraceRow(client);
        row->setObjectName(QLatin1String(in.rowName));
        row->setFont(traceFont);
        row->setColours(kLime, Qt::black);
        placeAt(row, 76, top, 581, 28);
        // Drawn from the copy taken at the frames, never from the traces the ticks append to.
        row->setSamples([this, i] { return shownTraces_[i].size(); },
                        [this, i](std::size_t k) { return shownTraces_[i][k] != 0; });
        row->setAccessibleName(inputName(i + 1));
        *in.row = row;

        *in.caption =
            designLabel(client, in.captionName, inputName(i + 1), 28, top + 8, captionFont);

        Lamp* lamp = new Lamp(client);
        lamp->setObjectName(QLatin1String(in.lampName));
        placeAt(lamp, 8, top + 8, 17, 17);
        lamp->setAccessibleName(tr("Индикатор %1").arg(inputName(i + 1)));
        lamp->setFill(Qt::white, lampMeaning(i + 1, LampColour::White));
        *in.lamp = lamp;
    }

    // The scale over the rows, every ten samples.
    const struct {
        QLabel** label;
        const char* name;
        const char* text;
        int left;
    } marks[] = {{&controls_.Label8, kScaleMarks[0], "10", 164},
                 {&controls_.Label9, kScaleMarks[1], "20", 264},
                 {&controls_.Label10, kScaleMarks[2], "30", 364},
                 {&controls_.Label11, kScaleMarks[3], "40", 460},
                 {&controls_.Label12, kScaleMarks[4], "50", 564}};
    for (const auto& m : marks)
        *m.label = designLabel(client, m.name, QString::fromLatin1(m.text), m.left, 4, font());
    placeScaleMarks();
    connect(controls_.Label1, &TraceRow::cellWidthChanged, this, [this] { placeScaleMarks(); });

    // The switches under the rows.
    const QFont switchFont = designFont(QStringLiteral("MS Sans Serif"), 17);
    const struct {
        QCheckBox** member;
        const char* name;
        const char* caption;
        int left;
        int width;
    } switches[] = {
        {&controls_.CheckBox1, kLampsSwitch, QT_TR_NOOP("Вкл. светодиоды"), 12, 173},
        {&controls_.CheckBox2, kTriggerSwitch, QT_TR_NOOP("Вкл. синхрониз."), 196, 157},
    };
    for (const auto& w : switches) {
        auto* box = new QCheckBox(tr(w.caption), client);
        box->setObjectName(QLatin1String(w.name));
        box->setFont(switchFont);
        placeAt(box, w.left, 168, w.width, 17);
        *w.member = box;
    }
    controls_.CheckBox1->setChecked(true);
    connectGuarded(controls_.CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(controls_.CheckBox2, &QCheckBox::toggled, this, [this] { publishSettings(); });

    // The run buttons, left to right; "Стоп" is down at the start and has no click handler.
    controls_.RunGroup = new SpeedButtonGroup(this);
    controls_.RunGroup->setObjectName(QStringLiteral("RunGroup"));
    const struct {
        SpeedButton** member;
        const char* name;
        const char* caption;
        int left;
        int width;
        void (TForm1::*click)();
    } runs[] = {
        {&controls_.SpeedButton2, kContinuousButton, QT_TR_NOOP("Непрерывно"), 364, 102,
         &TForm1::SpeedButton2Click},
        {&controls_.SpeedButton1, kSingleButton, QT_TR_NOOP("Однократно"), 468, 101,
         &TForm1::SpeedButton1Click},
        {&controls_.SpeedButton4, kStopButton, QT_TR_NOOP("Стоп"), 572, 86, nullptr},
    };
    for (const auto& r : runs) {
        auto* b = new SpeedButton(client);
        b->setObjectName(QLatin1String(r.name));
        b->setText(tr(r.caption));
        placeAt(b, r.left, 168, r.width, 25);
        controls_.RunGroup->add(b, r.click == nullptr);
        if (r.click != nullptr)
            connectGuarded(b, &SpeedButton::clicked, this,
                           [this, click = r.click] { (this->*click)(); });
        *r.member = b;
    }
    // "Стоп" has no click action: the engine only learns it was chosen. The other two start a
    // run, and choose it as they do (startRun).
    connect(controls_.RunGroup, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton* button, bool down) {
                if (down && button == controls_.SpeedButton4) view_.chooseRun(RunButton::Stop);
            });
}

void TForm1::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QLatin1String(kMenuBar));

    controls_.FileMenu = bar->addMenu(tr("Файл"));
    controls_.FileMenu->setObjectName(QStringLiteral("FileMenu"));
    // The record's file items stand above "Выход"; each first shows the viewer it acts on.
    auto recordItem = [&](const char* name, const QString& text, auto action) {
        QAction* item = controls_.FileMenu->addAction(text);
        item->setObjectName(QLatin1String(name));
        connectGuarded(item, &QAction::triggered, this, [this, action] {
            if (record_ == nullptr) return;
            showWindow(record_);
            action(*record_);
        });
        return item;
    };
    controls_.OpenRecordItem = recordItem("OpenRecordItem", tr("Открыть запись…"),
                                          [](RecordWindow& r) { r.openRecord(); });
    controls_.SaveRecordItem = recordItem("SaveRecordItem", tr("Сохранить запись…"),
                                          [](RecordWindow& r) { r.saveRecord(); });
    controls_.SaveSpanItem =
        recordItem("SaveSpanItem", tr("Сохранить участок…"), [](RecordWindow& r) { r.saveSpan(); });
    controls_.SavePictureItem = recordItem("SavePictureItem", tr("Сохранить картинку…"),
                                           [](RecordWindow& r) { r.savePicture(); });
    // The viewer shows the same item.
    controls_.RecordToDiskItem = disk_->item();
    controls_.FileMenu->addAction(controls_.RecordToDiskItem);
    controls_.OpenRecordItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    controls_.SaveRecordItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    controls_.FileMenu->addSeparator();
    controls_.N3 = controls_.FileMenu->addAction(tr("Выход"));
    controls_.N3->setObjectName(QLatin1String(kExitItem));
    connectGuarded(controls_.N3, &QAction::triggered, this, [this] { N3Click(); });

    auto windowItem = [&](const char* name, const QString& text, auto window) {
        QAction* item = bar->addAction(text);
        item->setObjectName(QLatin1String(name));
        connectGuarded(item, &QAction::triggered, this,
                       [this, window] { showWindow(window(this)); });
        return item;
    };
    controls_.N7 = windowItem(kTimebaseItem, tr("Развертка"),
                              [](TForm1* f) -> QWidget* { return f->timebase_; });
    controls_.N1 = windowItem(kTriggerItem, tr("Синхронизация"),
                              [](TForm1* f) -> QWidget* { return f->trigger_; });
    controls_.TxD1 = windowItem(kOutputLinesItem, tr("Выходные линии"),
                                [](TForm1* f) -> QWidget* { return f->outputLines_; });
    controls_.RecordItem =
        windowItem("RecordItem", tr("Запись"), [](TForm1* f) -> QWidget* { return f->record_; });

    controls_.PortMenu = bar->addMenu(tr("Порт"));
    controls_.PortMenu->setObjectName(QStringLiteral("PortMenu"));
    controls_.PortGroup = new QActionGroup(this);
    controls_.PortGroup->setExclusive(true);
    const struct {
        QAction** item;
        const char* name;
    } ports[] = {{&controls_.Com11, kPortItems[0]},
                 {&controls_.Com12, kPortItems[1]},
                 {&controls_.Com31, kPortItems[2]},
                 {&controls_.Com41, kPortItems[3]}};
    for (int n = 1; n <= 4; ++n) {
        QAction* item = controls_.PortMenu->addAction(QStringLiteral("Com%1").arg(n));
        item->setObjectName(QLatin1String(ports[n - 1].name));
        item->setCheckable(true);
        item->setChecked(n == 2);
        controls_.PortGroup->addAction(item);
        connectGuarded(item, &QAction::triggered, this, [this, n] { ComClick(n); });
        *ports[n - 1].item = item;
    }
    controls_.PortMenu->addSeparator();
    controls_.CheckPorts1 = controls_.PortMenu->addAction(tr("Проверить порты…"));
    controls_.CheckPorts1->setObjectName(QLatin1String(kCheckPortsItem));
    connectGuarded(controls_.CheckPorts1, &QAction::triggered, this,
                   [this] { showWindow(ports_); });

    controls_.N4 = bar->addMenu(QStringLiteral("?"));
    controls_.N4->setObjectName(QLatin1String(kHelpMenu));
    controls_.N5 = controls_.N4->addAction(tr("О программе"));
    controls_.N5->setObjectName(QLatin1String(kAboutItem));
    // Opening the menu itself shows the about window, whether or not the item is chosen.
    connectGuarded(controls_.N4, &QMenu::aboutToShow, this, [this] { showWindow(about_); });
    // The help follows the designed item; F1 here is the help on this window (the other windows
    // have F1 keys of their own, HelpWindow::addHelpKey).
    controls_.N4->addSeparator();
    controls_.HelpItem = controls_.N4->addAction(tr("Справка"));
    controls_.HelpItem->setObjectName(QStringLiteral("HelpItem"));
    controls_.HelpItem->setShortcut(QKeySequence(Qt::Key_F1));
    connectGuarded(controls_.HelpItem, &QAction::triggered, this, [this] {
        if (help_ == nullptr) return;
        help_->showFor(this);
        showWindow(help_);
    });
}

void TForm1::setRecordWindow(RecordWindow* record) {
    record_ = record;
    if (record_ != nullptr) {
        record_->addActions({controls_.OpenRecordItem, controls_.SaveRecordItem});
        record_->setDiskRecorder(disk_);
    }
}

void TForm1::buildStatusBar() {
    controls_.StatusBar1 = new QStatusBar(this);
    controls_.StatusBar1->setObjectName(QLatin1String(kStatusBar));
    setStatusBar(controls_.StatusBar1);
    auto panel = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, controls_.StatusBar1);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);  // the timebase texts are shown as they stand
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    };
    controls_.StatusPanel0 = panel("StatusPanel0", tr("Такт = 100 мс"));
    controls_.StatusPanel0->setFixedWidth(dp(150));
    controls_.StatusPanel1 = panel("StatusPanel1", tr("Длина =       мс"));
    controls_.BackendLabel = panel("BackendLabel", QString());
    controls_.BackendLabel->setAccessibleDescription(backendPanelDescription());

    // The failure that recurs on every tick: its box opens only once, and this says why nothing
    // moves. And output 1 when its device sends nothing.
    controls_.FailurePanel = failurePanel_ =
        new AlertPanel(controls_.StatusBar1, "FailurePanel", tr("Повторяющаяся ошибка"));
    controls_.TransmitPanel = transmitPanel_ =
        new AlertPanel(controls_.StatusBar1, "TransmitPanel", tr("Выход 1"));
    // What "Запись на диск…" writes, only while it does.
    controls_.DiskPanel = panel("DiskPanel", QString());
    controls_.DiskPanel->setAccessibleName(tr("Запись на диск"));
    controls_.DiskPanel->setVisible(false);
    disk_->showStatusIn(controls_.DiskPanel);

    controls_.StatusBar1->addWidget(controls_.StatusPanel0);
    controls_.StatusBar1->addWidget(controls_.StatusPanel1, 1);
    controls_.StatusBar1->addPermanentWidget(controls_.FailurePanel, 1);
    controls_.StatusBar1->addPermanentWidget(controls_.TransmitPanel, 1);
    controls_.StatusBar1->addPermanentWidget(controls_.DiskPanel);
    controls_.StatusBar1->addPermanentWidget(controls_.BackendLabel);

    showRecurringFailure(RecurringFailure::instance().text());
    connect(&RecurringFailure::instance(), &RecurringFailure::changed, this,
            &TForm1::showRecurringFailure);
}

void TForm1::showRecurringFailure(const QString& text) {
    failurePanel_->setAlert(text);
}

QString TForm1::recurringFailureText() const {
    return failurePanel_->alert();
}

void TForm1::setTransmitNotice(const QString& text) {
    transmitPanel_->setAlert(text);
}

QString TForm1::transmitNoticeText() const {
    return transmitPanel_->alert();
}

void TForm1::placeScaleMarks() {
    // Each mark stands centred over the cell of the sample it names.
    QLabel* const marks[] = {controls_.Label8, controls_.Label9, controls_.Label10,
                             controls_.Label11, controls_.Label12};
    const int cell = controls_.Label1->cellWidth();
    for (int k = 0; k < 5; ++k) {
        QLabel* mark = marks[k];
        const std::size_t sample = static_cast<std::size_t>(10 * (k + 1));
        const int centre =
            controls_.Label1->x() + controls_.Label1->cellLeft(sample - 1) + cell / 2;
        mark->move(centre - mark->width() / 2, dp(4));
    }
}

void TForm1::setWindows(TForm2* timebase, TAbout* about, TForm4* trigger, QWidget* outputLines) {
    timebase_ = timebase;
    about_ = about;
    trigger_ = trigger;
    outputLines_ = outputLines;
    // What the engine reads of them is published as it changes: the next tick works with it.
    const auto publish = [this] { publishSettings(); };
    if (timebase_ != nullptr) {
        for (QLineEdit* edit : {timebase_->controls().Edit1, timebase_->controls().Edit2,
                                timebase_->controls().Edit3})
            connect(edit, &QLineEdit::textChanged, this, publish);
    }
    if (trigger_ != nullptr) {
        for (QButtonGroup* group : {static_cast<QButtonGroup*>(trigger_->controls().SourceGroup),
                                    static_cast<QButtonGroup*>(trigger_->controls().EdgeGroup)})
            connect(group, &QButtonGroup::buttonToggled, this, publish);
    }
    publishSettings();
}

void TForm1::setRecordBackend(const RecordBackend& backend) {
    const std::lock_guard lock(instrumentLock());
    engine_.record().setBackend(backend);
}

void TForm1::setBackendLabel(const QString& text, const QString& remarks) {
    controls_.BackendLabel->setText(text);
    controls_.BackendLabel->setToolTip(remarks.isEmpty() ? text
                                                         : text + QStringLiteral("\n\n") + remarks);
    const QString hardware = backendPanelDescription();
    controls_.BackendLabel->setAccessibleDescription(
        remarks.isEmpty() ? hardware : hardware + QStringLiteral(". ") + remarks);
}

QString TForm1::statusPanelText(int panel) const {
    return panel == 0 ? controls_.StatusPanel0->text() : controls_.StatusPanel1->text();
}

void TForm1::FormCreate() {
    onEngine([&] {
        state_.PortNumber = 2;
        engine_.emptyTraces();
    });
}

template <class Work>
void TForm1::onEngine(Work&& work) {
    // What the work changed is shown also when it fails.
    try {
        const std::lock_guard lock(instrumentLock());
        std::forward<Work>(work)();
    } catch (...) {
        showEngineChanges();
        throw;
    }
    showEngineChanges();
}

void TForm1::runTick() {
    // Also when the tick fails after it appended.
    try {
        engine_.onSamplingTick();
    } catch (...) {
        recordGainedSamples();
        throw;
    }
    recordGainedSamples();
}

void TForm1::csHiResTimer1Timer() {
    onEngine([this] { runTick(); });
}

void TForm1::samplingThreadTick() {
    {
        const std::lock_guard lock(instrumentLock());
        // The engine asked for a new clock: until it runs, the old clock's ticks never happened.
        if (!view_.awaitingClock()) {
            try {
                runTick();
                view_.tickCompleted();
            } catch (const std::exception& failure) {
                // Raised where every tick's failure is: on the GUI thread, in the tick's boundary.
                view_.tickFailed(std::current_exception(), failure.what());
            } catch (...) {
                view_.tickFailed(std::current_exception(), "Unknown failure");
            }
        }
    }
    wakeForFrame();
}

void TForm1::wakeForFrame() {
    const std::int64_t now = clock_.nowNs();
    const std::int64_t spacing = lastTickNs_ ? now - *lastTickNs_ : 0;
    lastTickNs_ = now;
    // The tick nearest the frame's start wakes it: waiting for the one after would show it later.
    if (wakePosted_.load() || now + spacing / 2 < nextFrameNs_.load() || !view_.showing()) return;
    wakePosted_ = true;
    if (wake_.fd() >= 0)
        wake_.raise();
    else
        QMetaObject::invokeMethod(
            this, [this] { showFrame(); }, Qt::QueuedConnection);
}

void TForm1::showFrame() {
    wake_.clear();
    nextFrameNs_ = clock_.nowNs() + kFrameNs;
    wakePosted_ = false;
    ++sampledFrames_;
    // A frame is the end of the sampling thread's ticks: what one of them asked for that fails
    // here is that tick's failure.
    try {
        showEngineChanges();
    } catch (const std::exception& failure) {
        reportTickFailure(controls_.csHiResTimer1, failure);
    } catch (...) {
        reportTickFailure(controls_.csHiResTimer1, std::runtime_error("Unknown failure"));
    }
}

void TForm1::recordGainedSamples() {
    disk_->takeSampled();
}

void TForm1::takeTraces() {
    const std::array<TraceRow*, 4> rows = traceRows();
    const std::array<Trace, 4>& traces = engine_.traces();
    const bool emptied = engine_.tracesEmptied() != shownEmptied_;
    shownEmptied_ = engine_.tracesEmptied();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::uint8_t>& shown = shownTraces_[i];
        if (emptied) {
            // The row learns of the emptying before it sees the samples after it.
            shown.clear();
            rows[i]->samplesChanged();
        }
        for (std::size_t k = shown.size(); k < traces[i].size(); ++k)
            shown.push_back(traces[i].high(k) ? 1 : 0);
        rows[i]->samplesChanged();
    }
}

void TForm1::showEngineChanges() {
    AnalyzerShowing shown;
    bool recordCaughtUp = false;
    {
        // The rows compare what they show with the copy once it is taken: a sample appended and
        // emptied again since the last frame repaints nothing.
        const HeldRepaints held(traceRows());
        const std::lock_guard lock(instrumentLock());
        shown = view_.take();
        if (shown.traces) takeTraces();
        const CaptureRecord& live = engine_.record();
        if (shownChanges_ != live.changes()) {
            shownRecord_.catchUp(live);
            shownChanges_ = live.changes();
            recordCaughtUp = true;
        }
    }
    if (recordCaughtUp && record_ != nullptr) record_->liveRecordChanged();
    if (shown.stop) controls_.RunGroup->setDownButton(controls_.SpeedButton4);
    for (std::size_t i = 0; i < shown.lamps.size(); ++i)
        if (shown.lamps[i]) showLamp(static_cast<int>(i) + 1, *shown.lamps[i]);
    for (std::size_t i = 0; i < shown.panels.size(); ++i) {
        if (!shown.panels[i]) continue;
        QLabel* label = i == 0 ? controls_.StatusPanel0 : controls_.StatusPanel1;
        const QString text = QString::fromStdString(*shown.panels[i]);
        if (label->text() != text) label->setText(text);
    }
    TcsHiResTimer* timer = controls_.csHiResTimer1;
    std::exception_ptr clockFailure;
    if (shown.clock) {
        try {
            restartClock(*shown.clock);
        } catch (...) {
            clockFailure = std::current_exception();
        }
    }
    // The failures of the ticks run on the sampling thread, in order, each in the boundary of a
    // tick as if it had run here; a box's event loop may show the next frames meanwhile.
    for (std::size_t i = 0; i < shown.outcomeCount; ++i) {
        const std::exception_ptr failure = shown.outcomes[i].failure;
        guardedTick(timer, [&] {
            if (failure) std::rethrow_exception(failure);
        });
    }
    // The clock's failure is the tick's that asked for it: raised in its boundary.
    if (clockFailure) std::rethrow_exception(clockFailure);
}

void TForm1::restartClock(std::int32_t ms) {
    TcsHiResTimer* timer = controls_.csHiResTimer1;
    // Stopped before the engine's ticks resume, so that no tick of the old clock runs after the
    // change: the new clock's first tick is a whole new period away.
    const bool enabled = timer->Enabled();
    if (enabled) timer->setEnabled(false);
    view_.clockRestarted();
    timer->setInterval(ms);
    timer->setResolution(ms);
    view_.setTimerPeriod(timer->Interval());
    if (enabled) timer->setEnabled(true);
}

AnalyzerSettings TForm1::shownSettings() const {
    AnalyzerSettings s;
    s.lamps = controls_.CheckBox1->isChecked();
    s.trigger = controls_.CheckBox2->isChecked();
    if (trigger_ != nullptr) {
        s.source = trigger_->source();
        s.edge = trigger_->edge();
    }
    if (timebase_ != nullptr) {
        s.clockPeriod = timebase_->controls().Edit1->text().toStdString();
        s.clockCount = timebase_->controls().Edit2->text().toStdString();
        s.analysisPeriod = timebase_->controls().Edit3->text().toStdString();
    }
    return s;
}

void TForm1::publishSettings() {
    view_.publish(shownSettings());
}

void TForm1::startRun(RunButton run) {
    // The copy's memory is made and written here, outside the lock, as the engine's record is
    // in startRun: taking the first samples into it at a frame must not hold the ticks up.
    shownRecord_.prepare();
    onEngine([&] {
        publishSettings();
        view_.chooseRun(run);
        engine_.startRun();
    });
}

void TForm1::SpeedButton1Click() {
    startRun(RunButton::Single);
}
void TForm1::SpeedButton2Click() {
    startRun(RunButton::Continuous);
}

void TForm1::CheckBox1Click() {
    onEngine([&] {
        publishSettings();
        if (controls_.CheckBox1->isChecked()) return;  // the next tick recolours them
        for (int input = 1; input <= 4; ++input) view_.setLamp(input, LampColour::Yellow);
    });
}

void TForm1::setSerialDevices(const std::vector<SerialDeviceItem>& devices) {
    for (QAction* item : deviceItems_) delete item;
    deviceItems_.clear();
    if (devices.empty()) return;
    int n = 0;
    for (const SerialDeviceItem& device : devices) {
        auto* item = new QAction(device.text, controls_.PortMenu);
        item->setObjectName(QStringLiteral("SerialDevice%1").arg(++n));
        item->setData(device.path);
        item->setCheckable(true);
        item->setChecked(device.path == chosenDevice_);
        controls_.PortGroup->addAction(item);
        controls_.PortMenu->insertAction(controls_.CheckPorts1, item);
        connectGuarded(item, &QAction::triggered, this,
                       [this, path = device.path] { DeviceClick(path); });
        deviceItems_.push_back(item);
    }
    auto* separator = new QAction(controls_.PortMenu);
    separator->setSeparator(true);
    controls_.PortMenu->insertAction(controls_.CheckPorts1, separator);
    deviceItems_.push_back(separator);
}

void TForm1::setPortChooser(std::function<void(const QString& path)> deviceChosen,
                            std::function<void(int port)> comChosen) {
    deviceChosen_ = std::move(deviceChosen);
    comChosen_ = std::move(comChosen);
}

void TForm1::DeviceClick(const QString& path) {
    QAction* chosen = nullptr;
    for (QAction* item : deviceItems_)
        if (item->data().toString() == path) chosen = item;
    QAction* before = nullptr;
    if (chosenDevice_.isEmpty()) {
        QAction* const items[] = {controls_.Com11, controls_.Com12, controls_.Com31,
                                  controls_.Com41};
        if (state_.PortNumber >= 1 && state_.PortNumber <= 4) before = items[state_.PortNumber - 1];
    } else {
        for (QAction* item : deviceItems_)
            if (item->data().toString() == chosenDevice_) before = item;
    }
    try {
        if (deviceChosen_) deviceChosen_(path);
    } catch (...) {
        if (before)
            before->setChecked(true);
        else if (chosen)
            chosen->setChecked(false);
        throw;
    }
    chosenDevice_ = path;
    if (chosen) chosen->setChecked(true);
}

void TForm1::ComClick(int portNumber) {
    if (comChosen_) comChosen_(portNumber);
    chosenDevice_.clear();
    {
        const std::lock_guard lock(instrumentLock());  // the sampling thread reads the port
        state_.PortNumber = static_cast<std::uint16_t>(portNumber);
    }
    QAction* const items[] = {controls_.Com11, controls_.Com12, controls_.Com31, controls_.Com41};
    items[portNumber - 1]->setChecked(true);
    uart_.deriveUartBase();
    // Choosing a port whose device was lost tries it again.
    uart_.registers().portChosen(state_.UartBase);
}

void TForm1::N3Click() {
    close();
}

RunButton TForm1::runButtonDown() const {
    if (controls_.SpeedButton1->isChecked()) return RunButton::Single;
    if (controls_.SpeedButton2->isChecked()) return RunButton::Continuous;
    return RunButton::Stop;
}

void TForm1::showLamp(int input, LampColour colour) {
    Lamp* lamp = lamps()[static_cast<std::size_t>(input - 1)];
    if (lamp->fill() == lampColour(colour)) return;
    lamp->setFill(lampColour(colour), lampMeaning(input, colour));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever other windows are still shown.
    event->accept();
    QCoreApplication::quit();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        controls_.Bevel1->setGeometry(centralWidget()->rect());
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kv
