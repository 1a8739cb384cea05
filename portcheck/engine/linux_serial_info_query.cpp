/*
 * Asks the kernel's serial driver about a port's UART through TIOCGSERIAL, and turns the kernel's
 * UART type numbers into names for the report. A query opens the device, reads the answer and
 * closes the device again within the one call. It gives either a filled UartInfo with error 0, or
 * nothing with the errno of the step that failed.
 */
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/translate.h"
#include "portcheck/engine/serial_info_query.h"

namespace kv {

namespace {

class LinuxSerialInfoQuery final : public SerialInfoQuery {
  public:
    std::optional<UartInfo> query(const std::string& path, int& error) override {
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
        // becoming the controlling terminal of the process.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return std::nullopt;
        }
        serial_struct info{};
        const int result = ::ioctl(fd, TIOCGSERIAL, &info);
        // Taken before close(), which may overwrite errno.
        error = result == 0 ? 0 : errno;
        ::close(fd);
        if (result != 0) return std::nullopt;
        return UartInfo{info.type, static_cast<unsigned>(info.port), info.irq, info.baud_base};
    }
};

}  // namespace

std::shared_ptr<SerialInfoQuery> makeLinuxSerialInfoQuery() {
    return std::make_shared<LinuxSerialInfoQuery>();
}

std::string uartTypeName(int type) {
    switch (type) {
        // PORT_UNKNOWN is 0, the type that describeDevice() in the port check treats as a place
        // with no UART behind it.
        case PORT_UNKNOWN:
            return translate("PortCheck", "нет UART");
        case PORT_8250:
            return "8250";
        case PORT_16450:
            return "16450";
        case PORT_16550:
            return "16550";
        case PORT_16550A:
            return "16550A";
        case PORT_CIRRUS:
            return "Cirrus";
        case PORT_16650:
            return "16650";
        case PORT_16650V2:
            return "16650V2";
        case PORT_16750:
            return "16750";
        case PORT_STARTECH:
            return "Startech";
        case PORT_16C950:
            return "16C950";
        case PORT_16654:
            return "16654";
        case PORT_16850:
            return "16850";
        case PORT_RSA:
            return "RSA";
        default:
            return withArguments(translate("PortCheck", "неизвестный (%1)"),
                                 {std::to_string(type)});
    }
}

}  // namespace kv
