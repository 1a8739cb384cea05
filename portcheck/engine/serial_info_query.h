#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kv {

// What TIOCGSERIAL tells about a serial device.
struct UartInfo {
    int type = 0;  // PORT_16550A and the rest of <linux/serial.h>
    unsigned port = 0;
    int irq = 0;
    int baudBase = 0;
};

// The TIOCGSERIAL question, on a device the caller has already judged safe to open (never the
// console). The port check's tests answer it from a table.
class SerialInfoQuery {
  public:
    virtual ~SerialInfoQuery() = default;
    // Nothing when the device cannot be opened or is no UART; `error` gets the errno then.
    virtual std::optional<UartInfo> query(const std::string& path, int& error) = 0;
};

// Opens the device read-only and non-blocking, asks, closes.
std::shared_ptr<SerialInfoQuery> makeLinuxSerialInfoQuery();

// "16550A" for PORT_16550A; "неизвестный (N)" for a type this program does not name.
std::string uartTypeName(int type);

}  // namespace kv
