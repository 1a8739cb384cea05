// USB adapters in the menu "Порт", end to end on the serial driver backend: the windows on
// pseudo-terminals behind by-id links of a scratch tree (never a machine's port), plugged in and
// out by making and removing those links.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "analyzer/ui/main_window.h"
#include "app/backend_panel.h"
#include "app/port_choice.h"
#include "app/start_up.h"
#include "core/backends/serial_driver_backend.h"
#include "core/qt/failure_boundary.h"
#include "generator/serial/comm_factory.h"
#include "generator/ui/output_lines_window.h"
#include "tests/support/fake_system.h"
#include "tests/support/pty.h"
#include "tests/support/pump.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

using kv::test::Pty;

const std::string kAdapter = "usb-Prolific_PL2303_Serial_Port-if00-port0";

struct PortChoiceTest : ::testing::Test {
    FakeClock clock;
    test::FakeSystem sys;
    Pty com2;
    PortDevices devices = sys.devices();
    ConsoleGuard guard{sys.sysfs()};
    std::unique_ptr<SerialDriverBackend> backend;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    std::unique_ptr<ThgComm> comm;
    Windows w;
    std::unique_ptr<SerialPortChoice> choice;
    std::vector<std::string> boxes;

    PortChoiceTest() {
        sys.console("ttyS0");
        devices.setDevicePath(2, com2.path);
        setFailurePresenter([this](const std::string& text) { boxes.push_back(text); });
    }
    ~PortChoiceTest() override {
        choice.reset();
        destroyWindows(w);
        comm.reset();
        installUnexpectedBoxPresenters();
    }
    void start() {
        backend = std::make_unique<SerialDriverBackend>(devices, guard);
        uart = std::make_unique<UartAccess>(state, *backend, showMessageBox);
        SerialDriverBackend& registers = *backend;
        comm = makeDriverComm(devices, guard,
                              [&registers](int port) { return registers.shareDevice(port); });
        w = createWindows(state, *uart, clock, *comm);
        showMainWindow(w);
        choice = std::make_unique<SerialPortChoice>(*w.form1, state, *uart, devices, guard,
                                                    sys.root().string());
        choice->setOnChange([this] { showBackendPanel(*w.form1, *backend, choice.get()); });
    }
    void plug(const std::string& target) { sys.link("dev/serial/by-id/" + kAdapter, target); }
    void unplug() { std::filesystem::remove(sys.path("dev/serial/by-id/" + kAdapter)); }
    QAction* item(const QString& text) const {
        for (QAction* a : w.form1->controls().PortMenu->actions())
            if (a->text().startsWith(text)) return a;
        return nullptr;
    }
    QString panelRemarks() const {
        return w.form1->findChild<QLabel*>(QStringLiteral("BackendLabel"))->toolTip();
    }
    // The paths this process has open.
    static std::vector<std::string> openPaths() {
        std::vector<std::string> paths;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            paths.push_back(std::filesystem::read_symlink(fd.path(), ec).string());
        }
        return paths;
    }
    // What the far end of a pseudo-terminal received, waiting for `count` bytes at most 2 s.
    static std::string readAll(int master, std::size_t count) {
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        std::string got;
        test::pumpUntil([&] {
            char chunk[256];
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
            return got.size() >= count;
        });
        return got;
    }
    static bool isOpen(const std::string& path) {
        const auto paths = openPaths();
        // Besides the test's own descriptor of the pty's device.
        return std::count(paths.begin(), paths.end(), path) >= 2;
    }
};

}  // namespace

TEST_F(PortChoiceTest, AnAdapterChosenFromTheMenuIsTakenBackAfterAReplug) {
    Pty first;
    plug(first.path);
    start();

    // Below the designed items, apart from them; the COM items keep their place and group.
    const QList<QAction*> items = w.form1->controls().PortMenu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[3], w.form1->controls().portItem(4));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->objectName(), "SerialDevice1");
    EXPECT_EQ(items[5]->text().toStdString(), kAdapter + " (" + first.path + ")");
    EXPECT_TRUE(items[6]->isSeparator());
    EXPECT_EQ(items[7], w.form1->controls().checkPortsItem());

    items[5]->trigger();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(items[5]->isChecked());
    EXPECT_FALSE(w.form1->controls().portItem(2)->isChecked());
    EXPECT_EQ(state.PortNumber, 2);
    EXPECT_EQ(uart->readModemStatus(), 0);  // a pty has no modem lines: they read low
    EXPECT_TRUE(isOpen(first.path));
    const std::string byId = sys.path("dev/serial/by-id/" + kAdapter);
    EXPECT_EQ(backend->description(), "Драйвер: " + byId);

    // Unplugged: the item goes, one remark; the instrument fails on the device until it is back.
    unplug();
    ASSERT_TRUE(test::pumpUntil([&] { return item(QString::fromStdString(kAdapter)) == nullptr; }));
    ASSERT_EQ(choice->remarks().size(), 1u);
    EXPECT_NE(choice->remarks()[0].find("отключён"), std::string::npos);
    EXPECT_TRUE(panelRemarks().contains(QStringLiteral("отключён")));

    // Plugged in again, on another pty under the same name: listed and checked again, taken
    // back by itself, one more remark.
    Pty second;
    plug(second.path);
    ASSERT_TRUE(test::pumpUntil([&] { return choice->remarks().size() == 2; }));
    EXPECT_NE(choice->remarks()[1].find("подключён снова"), std::string::npos);
    QAction* back = item(QString::fromStdString(kAdapter));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isChecked());
    EXPECT_FALSE(isOpen(first.path)) << "the old device's open is given up";
    EXPECT_EQ(uart->readModemStatus(), 0);
    EXPECT_TRUE(isOpen(second.path));
    EXPECT_TRUE(boxes.empty());
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(choice->remarks().size(), 2u) << "one remark each way";

    // Com2 gives COM2 its own device back.
    w.form1->controls().portItem(2)->trigger();
    EXPECT_FALSE(back->isChecked());
    EXPECT_EQ(uart->readModemStatus(), 0);
    EXPECT_EQ(backend->description(), "Драйвер: " + com2.path);
    EXPECT_FALSE(isOpen(second.path));
}

TEST_F(PortChoiceTest, AnAdapterThatIsTheConsoleIsRefusedAndTheChoiceStays) {
    Pty consolePty;  // the console, known by its device number
    sys.consoleAt(consolePty.path);
    plug(consolePty.path);
    start();
    QAction* console = item(QString::fromStdString(kAdapter));
    ASSERT_NE(console, nullptr);
    console->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Устройство /dev/serial/by-id/" + kAdapter +
                            " — системная консоль; работа с ним запрещена.");
    EXPECT_TRUE(w.form1->controls().portItem(2)->isChecked());
    EXPECT_FALSE(console->isChecked());
    EXPECT_EQ(backend->description(), "Драйвер: " + com2.path);
    EXPECT_TRUE(w.form1->chosenDevice().isEmpty());
}

// Output 1 stays open after a single train. The adapter unplugged and plugged in again is taken
// back, and the next train goes to it, not to the descriptor of the device that went away.
TEST_F(PortChoiceTest, TheTrainAfterAReplugGoesToTheAdapterTakenBack) {
    auto first = std::make_unique<Pty>();
    plug(first->path);
    start();
    item(QString::fromStdString(kAdapter))->trigger();
    QAbstractButton* single = w.form3->controls().singleTrainButton();
    single->click();
    const std::string train = readAll(first->master, 10);
    ASSERT_EQ(train.size(), 10u);

    first.reset();  // unplugged: the device goes away
    unplug();
    ASSERT_TRUE(test::pumpUntil([&] { return choice->remarks().size() == 1; }));
    Pty second;
    plug(second.path);
    ASSERT_TRUE(test::pumpUntil([&] { return choice->remarks().size() == 2; }));
    boxes.clear();  // whatever the loss itself said

    single->click();
    EXPECT_EQ(readAll(second.master, 10), train);
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}
