#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// COM1..COM4 to the serial devices the driver backend and the serial component use:
// /dev/ttyS0../dev/ttyS3 unless remapped (for instance COM2 to /dev/ttyUSB0).
class PortDevices {
  public:
    static constexpr int kPortCount = 4;

    PortDevices();

    // Port numbers outside 1..4 fail with "Недопустимый номер порта".
    const std::string& devicePath(int port) const;
    void setDevicePath(int port, std::string path);

    // 1..4 for a UART base of the port table, 0 for any other address.
    static int portForBase(std::uint16_t base);

  private:
    std::array<std::string, kPortCount> paths_;
};

}  // namespace kv
