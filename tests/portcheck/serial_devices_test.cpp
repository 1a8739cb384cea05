// The serial devices beyond COM1..COM4 and the watch that sees them come and go, on trees of the
// test's own: no device is opened, nothing of the machine's /dev is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "portcheck/engine/device_watch.h"
#include "portcheck/engine/serial_devices.h"
#include "portcheck/engine/system_tree.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

struct SerialDevicesTest : ::testing::Test {
    test::TempTree scratch;
    SystemTree tree{scratch.path("root")};
    SystemRoot root{tree.root()};
    PortDevices com;  // /dev/ttyS0../dev/ttyS3 of the tree

    void SetUp() override {
        tree.uart("ttyS0", 0x3F8, 4, 4);
        tree.uart("ttyS1", 0x2F8, 0, 3);  // a place with no UART: a COM port, never listed
        tree.uart("ttyS4", 0x0, 4, 17);   // a card's UART past COM4
        tree.uart("ttyS5", 0x0, 0, 0);    // an empty place past COM4
        tree.write("/sys/class/tty/tty0/dev", "4:0\n");  // a virtual console: no device
        tree.write("/dev/tty0", "");
        tree.usbAdapter({"ttyUSB0", "1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                         "ftdi_sio", "188:0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"});
        tree.usbAdapter(
            {"ttyACM0", "1-2", "2341", "0043", "Arduino", "Uno", "", "cdc_acm", "166:0", ""});
    }
};

}  // namespace

TEST_F(SerialDevicesTest, ListsByIdAdaptersWithTheirProductThenOtherRealTtys) {
    const std::vector<SerialDevice> found = findSerialDevices(root, com);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(found[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(found[0].label(),
              "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 — FTDI FT232R USB UART (/dev/ttyUSB0)");
    // Without a by-id name a tty is named by its node, and only once.
    EXPECT_EQ(found[1].label(), "/dev/ttyACM0 — Arduino Uno");
    EXPECT_EQ(found[2].label(), "/dev/ttyS4");

    // A COM port mapped to the adapter names it already; a by-id link left dangling names none.
    com.setDevicePath(2, "/dev/ttyUSB0");
    std::filesystem::remove(tree.path("/dev/ttyACM0"));
    const std::vector<SerialDevice> fewer = findSerialDevices(root, com);
    ASSERT_EQ(fewer.size(), 1u);
    EXPECT_EQ(fewer[0].path, "/dev/ttyS4");
}

TEST_F(SerialDevicesTest, TheWatchSeesAdaptersComeAndGoAndNothingElse) {
    std::filesystem::remove_all(tree.path("/dev/serial"));  // no adapter yet: no by-id folder
    DeviceWatch watch(root);
    ASSERT_GE(watch.fd(), 0);
    EXPECT_FALSE(watch.takeChanges());

    const struct {
        const char* what;
        std::function<void()> act;
        bool seen;
    } steps[] = {
        {"a file in /dev that is no tty", [&] { tree.write("/dev/shm-thing", ""); }, false},
        {"the first adapter: serial/ appears",
         [&] { tree.link("/dev/serial/by-id/usb-A-port0", "../../ttyUSB0"); }, true},
        {"a second link in by-id, made after the folder",
         [&] { tree.link("/dev/serial/by-id/usb-B-port0", "../../ttyUSB1"); }, true},
        {"a link removed",
         [&] { std::filesystem::remove(tree.path("/dev/serial/by-id/usb-A-port0")); }, true},
        {"a tty node made", [&] { tree.write("/dev/ttyUSB7", ""); }, true},
        {"a tty node removed", [&] { std::filesystem::remove(tree.path("/dev/ttyUSB7")); }, true},
        {"the folder taken away with the last adapter",
         [&] { std::filesystem::remove_all(tree.path("/dev/serial")); }, true},
        {"and made again", [&] { tree.link("/dev/serial/by-id/usb-C-port0", "../../ttyUSB2"); },
         true},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(watch.takeChanges(), step.seen) << step.what;
        EXPECT_FALSE(watch.takeChanges()) << step.what << ": read once";
    }
}
