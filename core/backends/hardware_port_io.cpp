// The one file that executes real port instructions. Nothing but the program's start-up path
// (acquireDirectIo) creates this object.
#include <sys/io.h>

#include <cerrno>

#include "core/backends/port_io.h"

namespace kv {

namespace {

class HardwarePortIo final : public PortIo {
  public:
    std::uint8_t readPort(std::uint16_t port) override { return ::inb(port); }
    void writePort(std::uint16_t port, std::uint8_t value) override { ::outb(value, port); }
    int permitPorts(std::uint16_t first, std::uint16_t count, bool on) override {
        return ::ioperm(first, count, on ? 1 : 0) == 0 ? 0 : errno;
    }
};

}  // namespace

std::shared_ptr<PortIo> makeHardwarePortIo() {
    return std::make_shared<HardwarePortIo>();
}

}  // namespace kv
