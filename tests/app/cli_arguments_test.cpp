// What --port names for a command: a COM port, or a device in COM2's place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/cli_arguments.h"
#include "tests/support/failure_of.h"

using namespace kv;

namespace {

// The words are only those after the command's name; the command itself is given by the scope.
CliArguments capture(std::vector<std::string> words) {
    return CliArguments(Scope::Capture, words);
}

}  // namespace

TEST(CliPort, ANumberIsAComPortAndAnythingElseADeviceInComTwosPlace) {
    const struct {
        std::vector<std::string> words;
        int port;
        std::string device;  // "" for none
    } cases[] = {
        {{}, 2, ""},
        {{"--port", "3"}, 3, ""},
        {{"--port=/dev/ttyUSB0"}, 2, "/dev/ttyUSB0"},
        {{"--port", "./ttyACM0"}, 2, "./ttyACM0"},
        {{"--port", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
         2,
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
    };
    // Without --port, and with a device, the port number stays 2. A value containing a slash is
    // kept as the path it is, while a bare name that is no number is looked up under
    // /dev/serial/by-id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.back());
        const CliArguments a = capture(c.words);
        EXPECT_EQ(a.port(), c.port);
        EXPECT_EQ(a.portDevice().value_or(""), c.device);
        const BackendOptions options = a.backend();
        // Only a named device must reach the backend's options as COM2's path; for a plain number
        // nothing is claimed about the paths.
        if (!c.device.empty()) {
            EXPECT_EQ(options.devices.devicePath(2), c.device);
        }
    }
}

TEST(CliPort, ADeviceIsRefusedForDirectAccessAndAComNumberOutOfRange) {
    EXPECT_EQ(kv::test::failureOf([] {
                  capture({"--backend", "direct", "--port", "/dev/ttyUSB0"}).backend();
              }),
              "Устройство «/dev/ttyUSB0» (--port) доступно только через драйвер "
              "последовательного порта: --backend driver; прямой доступ (direct) — только к "
              "COM1..COM4");
    // COM numbers end at 4, so 5 is the first one too high. Only the presence of a failure text is
    // checked, not its wording.
    EXPECT_NE(kv::test::failureOf([] { capture({"--port", "5"}).port(); }), "");
}
