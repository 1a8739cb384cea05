/*
 * Checks how the console is recognised by device name, through symbolic links and by I/O base, and
 * how that decides refusals and the list of usable ports. The tests describe a machine in a
 * scratch sysfs tree and then question the guard or the detection functions about it.
 */
#include <gtest/gtest.h>

#include "core/backends/console_guard.h"
#include "core/backends/serial_device_detection.h"
#include "core/failure.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

struct ConsoleGuardTest : ::testing::Test {
    test::FakeSystem sys;
    // Constructed before SetUp writes the console entry, so these tests rely on the guard reading
    // the tree when it is asked, not when it is made.
    ConsoleGuard guard{sys.sysfs()};

    void SetUp() override {
        sys.console("ttyS0 tty0");
        sys.uart("ttyS0", "0x3F8", 4);
        sys.uart("ttyS1", "0x2F8", 4);
    }
};

}  // namespace

TEST_F(ConsoleGuardTest, KnowsTheConsoleByNameThroughLinksAndByIoBase) {
    const std::string console = sys.node("ttyS0");
    const std::string other = sys.node("ttyS1");
    sys.link("by-id/serial-console", console);

    EXPECT_EQ(guard.consoleNames(), (std::vector<std::string>{"ttyS0", "tty0"}));
    EXPECT_TRUE(guard.isConsoleDevice(console));
    EXPECT_TRUE(guard.isConsoleDevice(sys.path("by-id/serial-console")));
    EXPECT_TRUE(guard.isConsoleDevice("/dev/console"));
    EXPECT_FALSE(guard.isConsoleDevice(other));
    // The name only begins with the console's name, so matching by prefix would be wrong.
    EXPECT_FALSE(guard.isConsoleDevice(sys.path("dev/ttyS01")));

    // The base comes from the UART registered in sysfs under the console's name, here ttyS0 at
    // 0x3F8.
    EXPECT_TRUE(guard.isConsoleIoBase(0x3F8));
    for (const std::uint16_t base : std::initializer_list<std::uint16_t>{0x2F8, 0x3E8, 0x2E8})
        EXPECT_FALSE(guard.isConsoleIoBase(base));
}

TEST_F(ConsoleGuardTest, RefusalNamesThePortInTheProgramsWords) {
    const std::string console = sys.node("ttyS0");
    try {
        guard.refuseConsoleDevice(1, console);
        FAIL() << "the console was not refused";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()),
                  "Порт COM1 (" + console + ") — системная консоль; работа с ним запрещена");
    }
    try {
        // The refusal by I/O base shows the address in hexadecimal where the other shows the
        // device path.
        guard.refuseConsoleIoBase(1, 0x3F8);
        FAIL() << "the console base was not refused";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Порт COM1 (0x3F8) — системная консоль; работа с ним запрещена");
    }
    EXPECT_NO_THROW(guard.refuseConsoleIoBase(2, 0x2F8));

    PortDevices devices = sys.devices();
    EXPECT_EQ(openableDevicePath(devices, guard, 2), sys.path("dev/ttyS1"));
    EXPECT_THROW(openableDevicePath(devices, guard, 1), Failure);
}

TEST_F(ConsoleGuardTest, WithoutAConsoleEntryNothingIsTheConsole) {
    // A missing console entry means no console, not a failure; even a node named ttyS0 is then an
    // ordinary device.
    ConsoleGuard bare(sys.path("nowhere"));
    EXPECT_TRUE(bare.consoleNames().empty());
    EXPECT_FALSE(bare.isConsoleIoBase(0x3F8));
    EXPECT_FALSE(bare.isConsoleDevice(sys.node("ttyS0")));
}

TEST_F(ConsoleGuardTest, UsableDeviceIsAnExistingRealUartOtherThanTheConsole) {
    sys.uart("ttyS2", "0x3E8", 0);                         // registered, but no UART answers there
    sys.write("sys/class/tty/ttyUSB0/device/uevent", "");  // USB adapters have no UART type
    sys.write("sys/class/tty/tty5/dev", "4:5");            // a virtual terminal
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "tty5", "ttyS9"}) sys.node(name);

    // ttyS9 has a node but no sysfs entry, and tty5 has an entry but no device behind it; neither
    // is usable.
    const struct {
        const char* node;
        bool usable;
    } cases[] = {{"ttyS0", false}, {"ttyS1", true},  {"ttyS2", false}, {"ttyUSB0", true},
                 {"tty5", false},  {"ttyS9", false}, {"ttyS3", false}};  // no node at all
    for (const auto& c : cases)
        EXPECT_EQ(isUsableSerialDevice(sys.path(std::string("dev/") + c.node), guard), c.usable)
            << c.node;

    PortDevices devices = sys.devices();
    // The result holds port numbers, not indexes: ttyS1 is port 2. ttyUSB0 is usable too but is
    // assigned to no port, so it does not appear.
    EXPECT_EQ(usableSerialPorts(devices, guard), (std::vector<int>{2}));
}
