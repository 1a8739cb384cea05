#pragma once

namespace kv {

enum class TtyAnswer { yes, no, unsupported, failed };

// The few tty calls the serial component needs beyond QSerialPort, on the device's descriptor.
class TtyNative {
  public:
    virtual ~TtyNative() = default;
    // TIOCSERGETLSR: has the UART's transmitter (shift register included) run empty?
    virtual TtyAnswer transmitterEmpty(int fd) = 0;
    // TIOCOUTQ: has the driver handed every queued byte to the UART?
    virtual TtyAnswer outputQueueEmpty(int fd) = 0;
    // tcdrain: blocks until the output has been transmitted; false when the device failed.
    virtual bool drain(int fd) = 0;
};

class LinuxTtyNative final : public TtyNative {
  public:
    TtyAnswer transmitterEmpty(int fd) override;
    TtyAnswer outputQueueEmpty(int fd) override;
    bool drain(int fd) override;
};

}  // namespace kv
