// Failures that recur on every tick, end to end: all five windows on the serial-driver backend
// over pseudo-terminals and paths of a scratch tree (never a machine's port), the ticks driven by
// the test. A box is a recorder whose "event loop" delivers the ticks that fall due while it is
// open; returning from it is OK.

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "app/backend_panel.h"
#include "app/start_up.h"
#include "core/backends/console_guard.h"
#include "core/backends/serial_driver_backend.h"
#include "core/qt/failure_boundary.h"
#include "generator/serial/comm_factory.h"
#include "generator/ui/output_lines_window.h"
#include "tests/support/fake_system.h"
#include "tests/support/forwarding_tty_io.h"
#include "tests/support/pty.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

// The system's serial driver calls, with the open of one path refused for want of permission
// (the tests may run as root, who is refused nothing).
class DenyingTtyIo final : public test::ForwardingTtyIo {
  public:
    std::string denied;

    int open(const std::string& path) override {
        return path == denied ? -EACCES : ForwardingTtyIo::open(path);
    }
};

using kv::test::Pty;

// COM1 is the system console (of the scratch tree's sysfs), COM2 whatever the test makes it,
// COM3 a pseudo-terminal, COM4 missing.
struct DriverInstrument : ::testing::Test {
    FakeClock clock;
    test::FakeSystem sys;
    Pty com2Pty, com3Pty;
    PortDevices devices = sys.devices();
    ConsoleGuard guard{sys.sysfs()};
    std::shared_ptr<DenyingTtyIo> io = std::make_shared<DenyingTtyIo>();
    std::unique_ptr<SerialDriverBackend> backend;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    std::unique_ptr<ThgComm> comm;
    Windows w;
    std::vector<std::string> boxes;
    std::vector<bool> overMainWindow;  // per box: the main window was up when it opened
    int ticksPerBox = 5;               // the ticks that fall due while a box is open
    int boxDepth = 0;

    DriverInstrument() {
        sys.console("ttyS0");
        devices.setDevicePath(1, sys.node("ttyS0"));
        devices.setDevicePath(2, com2Pty.path);
        devices.setDevicePath(3, com3Pty.path);
        setFailurePresenter([this](const std::string& text) {
            boxes.push_back(text);
            overMainWindow.push_back(w.form1 != nullptr && w.form1->isVisible());
            // Boxes over boxes are possible; a few levels show everything there is to see.
            if (++boxDepth <= 2) dueTicks(ticksPerBox);
            --boxDepth;
        });
    }
    ~DriverInstrument() override {
        destroyWindows(w);
        comm.reset();
        installUnexpectedBoxPresenters();
    }

    // Start-up as the program makes it with the driver backend; then the test stands in for
    // the timers' threads.
    void start() {
        backend = std::make_unique<SerialDriverBackend>(devices, guard, io);
        uart = std::make_unique<UartAccess>(state, *backend, showMessageBox);
        SerialDriverBackend& registers = *backend;
        comm = makeDriverComm(devices, guard,
                              [&registers](int port) { return registers.shareDevice(port); });
        w = createWindows(state, *uart, clock, *comm);
        showMainWindow(w);
        for (TcsHiResTimer* t : timers()) t->setEnabled(false);
    }
    // Every window's timers, also those of windows still being created.
    static std::vector<TcsHiResTimer*> timers() {
        std::vector<TcsHiResTimer*> all;
        for (QWidget* window : QApplication::topLevelWidgets())
            for (TcsHiResTimer* t : window->findChildren<TcsHiResTimer*>()) all.push_back(t);
        return all;
    }
    // While a box is open the timers that run deliver their ticks.
    void dueTicks(int n) {
        for (int i = 0; i < n; ++i)
            for (TcsHiResTimer* t : timers())
                if (t->running()) t->runTickNow();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) w.form1->controls().samplingTimer()->runTickNow();
    }

    // The user opens a menu of the main window's bar and clicks one of its items.
    void chooseFromMenu(QMenu* menu, QAction* item) {
        QMenuBar* bar = w.form1->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(menu->isVisible()) << menu->title().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }
    void choosePort(int n) {
        QAction* items[] = {w.form1->controls().portItem(1), w.form1->controls().portItem(2),
                            w.form1->controls().portItem(3), w.form1->controls().portItem(4)};
        chooseFromMenu(w.form1->controls().PortMenu, items[n - 1]);
        EXPECT_EQ(state.PortNumber, n);
    }
    // "Файл" → "Выход" ends the event loop.
    void quitThroughTheMenu() {
        bool ended = true;
        QTimer::singleShot(0, w.form1, [this] {
            chooseFromMenu(w.form1->controls().FileMenu, w.form1->controls().exitItem());
        });
        QTimer::singleShot(5000, w.form1, [&ended] {  // only if quitting failed
            ended = false;
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(w.form1->isVisible());
    }
    QString recurring() const { return w.form1->recurringFailureText(); }
    QLabel* backendPanel() const {
        return w.form1->findChild<QLabel*>(QStringLiteral("BackendLabel"));
    }
    QLabel* failurePanel() const {
        return w.form1->findChild<QLabel*>(QStringLiteral("FailurePanel"));
    }
};

// COM2 cannot be opened: start-up reports it in one box, once the main window is up (the output
// lines window's open and the analyzer's ticks fail alike), and from then on the ticks raise it
// without a box until the user acts.
TEST_F(DriverInstrument, StartUpWithAnUnopenablePortShowsOneBoxPerEpisode) {
    sys.write("plain", "");
    sys.write("locked", "");
    std::filesystem::create_directories(sys.path("folder"));
    ::chmod(sys.path("locked").c_str(), 0);
    ASSERT_EQ(::mkfifo(sys.path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(sys.path("loop"), sys.path("loop"));
    Pty vanished;
    vanished.closeOtherEnd();
    const struct {
        std::string path, failure;
    } cases[] = {
        {sys.path("missing"),
         "Не удалось открыть порт COM2 (" + sys.path("missing") + "): устройство не найдено."},
        {sys.path("locked"), "Не удалось открыть порт COM2 (" + sys.path("locked") +
                                 "): нет доступа (нужно членство в группе dialout)"},
        {sys.path("plain"),
         "Устройство COM2 (" + sys.path("plain") + ") не является последовательным портом."},
        {"/dev/null", "Устройство COM2 (/dev/null) не является последовательным портом."},
        {sys.path("folder"), "Не удалось открыть порт COM2 (" + sys.path("folder") +
                                 "): это каталог, а не устройство."},
        {sys.path("fifo"),
         "Устройство COM2 (" + sys.path("fifo") + ") не является последовательным портом."},
        {sys.path("loop"), "Не удалось открыть порт COM2 (" + sys.path("loop") +
                               "): символические ссылки на пути образуют петлю."},
        // Its far end closed, a pseudo-terminal's node goes, as an unplugged adapter's does.
        {vanished.path,
         "Не удалось открыть порт COM2 (" + vanished.path + "): устройство не найдено."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        destroyWindows(w);
        boxes.clear();
        overMainWindow.clear();
        devices.setDevicePath(2, c.path);
        io->denied = sys.path("locked");
        start();
        EXPECT_TRUE(w.form1->isVisible()) << "the main window appears";
        EXPECT_EQ(boxes, std::vector<std::string>{c.failure});
        EXPECT_EQ(overMainWindow, std::vector<bool>{true}) << "no box before the main window";
        EXPECT_EQ(recurring().toStdString(), c.failure);

        tick(30);
        EXPECT_EQ(boxes.size(), 1u) << "no box while the failure recurs";
        EXPECT_EQ(recurring().toStdString(), c.failure);

        choosePort(3);
        tick(5);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(recurring(), QString()) << "the ticks run again";
        EXPECT_TRUE(failurePanel()->isHidden());

        choosePort(2);  // the same failure may open its box again, once
        tick(10);
        EXPECT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes.back(), c.failure);
    }
    quitThroughTheMenu();
}

TEST_F(DriverInstrument, ChoosingTheConsoleShowsOneBoxPerEpisode) {
    start();
    tick(5);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    const std::string refusal =
        "Порт COM1 (" + sys.path("dev/ttyS0") + ") — системная консоль; работа с ним запрещена.";
    choosePort(1);
    tick(30);
    EXPECT_EQ(boxes, std::vector<std::string>{refusal});
    EXPECT_EQ(recurring().toStdString(), refusal);
    EXPECT_TRUE(failurePanel()->isVisibleTo(w.form1));
    EXPECT_EQ(failurePanel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(w.form1->statusPanelText(0), QStringLiteral("Такт = 100 мс"))
        << "the designed panels keep their texts";

    choosePort(1);  // a user action: the refusal is shown again, once
    tick(30);
    EXPECT_EQ(boxes, (std::vector<std::string>{refusal, refusal}));

    choosePort(3);
    tick(3);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(recurring(), QString());

    // The output lines window's timers are ticks too: a square wave on output 2 raises the same
    // refusal on its own ticks, and the failure still has one box.
    w.form3->controls().squareWaveButton(kv::HandshakeOutput::Output2)->click();
    TcsHiResTimer* toggle = w.form3->controls().toggleTimer(kv::HandshakeOutput::Output2);
    toggle->setEnabled(false);  // its ticks are driven here
    choosePort(1);
    for (int i = 0; i < 30; ++i) {
        toggle->runTickNow();
        tick();
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{refusal, refusal, refusal}));
    choosePort(3);  // the square wave follows the port
    toggle->runTickNow();
    tick();
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(recurring(), QString());
    quitThroughTheMenu();
}

// Apply with a text the next tick cannot take: the tick keeps failing as it always has (the
// timebase stays pending), with one box; correcting the field and Apply take effect.
TEST_F(DriverInstrument, ApplyingABadTimebaseShowsOneBoxUntilTheFieldIsCorrected) {
    start();
    const struct {
        bool clockPeriod;  // else the number of clocks
        const char* text;
        const char* box;  // "": none
    } cases[] = {
        {true, "", "'' is not a valid integer value."},
        {true, "abc", "'abc' is not a valid integer value."},
        {true, "-5", "Недопустимый такт анализа: -5 мс (допустимо 1..1000000)"},
        {true, "0", "Недопустимый такт анализа: 0 мс (допустимо 1..1000000)"},
        {true, "99999999999", "'99999999999' is not a valid integer value."},
        {true, "1e3", "'1e3' is not a valid integer value."},
        {true, " 7 ", "' 7 ' is not a valid integer value."},
        {false, "", "'' is not a valid integer value."},
        {false, "abc", "'abc' is not a valid integer value."},
        {false, "-5", "Range check error."},
        {false, "0", ""},
        {false, "99999999999", "'99999999999' is not a valid integer value."},
        {false, "1e3", "'1e3' is not a valid integer value."},
        {false, " 7 ", "' 7 ' is not a valid integer value."},
    };
    QLineEdit* const period = w.form2->controls().clockPeriodField();
    QLineEdit* const clocks = w.form2->controls().clockCountField();
    w.form1->controls().timebaseItem()->trigger();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clockPeriod ? "clock period '" : "clocks '") + c.text + "'");
        QLineEdit* field = c.clockPeriod ? period : clocks;
        field->setText(QString::fromUtf8(c.text));
        w.form2->controls().applyButton()->click();
        boxes.clear();  // typing a bad text has its own box, as it always had
        tick(30);
        EXPECT_EQ(boxes, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(recurring().toStdString(), c.box);
        EXPECT_EQ(state.TimebasePending != 0, *c.box != 0) << "only a completed apply clears it";

        field->setText(QStringLiteral("20"));
        QTest::mouseClick(w.form2->controls().applyButton(), Qt::LeftButton);
        tick(2);
        EXPECT_EQ(boxes.size(), *c.box ? 1u : 0u);
        EXPECT_EQ(recurring(), QString());
        EXPECT_EQ(state.TimebasePending, 0);
        EXPECT_EQ(w.form1->statusPanelText(0), "Такт = " + period->text() + " мс");
        period->setText(QStringLiteral("50"));
        clocks->setText(QStringLiteral("50"));
    }
    quitThroughTheMenu();
}

// The device of the port goes away under the analyzer: the next tick says so once, the backend
// panel says so too, and another port can be chosen.
TEST_F(DriverInstrument, AVanishedDeviceIsReportedOnce) {
    start();
    const BackendPanelFollower follower(*w.form1, *backend);
    tick(3);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    com2Pty.closeOtherEnd();
    tick(30);
    const std::string lost = "Связь с портом COM2 (" + com2Pty.path +
                             ") потеряна: устройство отключено. Чтобы подключиться снова, "
                             "выберите этот порт в меню «Порт».";
    EXPECT_EQ(boxes, std::vector<std::string>{lost});
    EXPECT_EQ(recurring().toStdString(), lost);
    EXPECT_EQ(backend->description(), "Драйвер: " + com2Pty.path + " — связь потеряна");
    // The backend panel follows within its refresh.
    const QString lostPanel =
        QString::fromStdString("Драйвер: " + com2Pty.path + " — связь потеряна");
    EXPECT_TRUE(QTest::qWaitFor([&] { return backendPanel()->text().startsWith(lostPanel); }, 5000))
        << backendPanel()->text().toStdString();

    choosePort(3);
    tick(3);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(recurring(), QString());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = backendPanel()->text();
            return text.contains(QString::fromStdString(com3Pty.path)) && !text.contains(lostPanel);
        },
        5000))
        << backendPanel()->text().toStdString();
    quitThroughTheMenu();
}

}  // namespace
