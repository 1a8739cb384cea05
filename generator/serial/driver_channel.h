#pragma once

#include <termios.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/backends/tty_io.h"
#include "core/clock.h"
#include "core/uart_registers.h"
#include "generator/serial/comm_channel.h"

namespace kv {

// The device path for COM<n>; throws when the port must not be opened.
using DeviceResolver = std::function<std::string(int port)>;
// A descriptor of the caller's own on COM<n>'s device that shares an open the instrument holds
// (never a new open of the device); throws, naming the port, the device and why, when there is
// none.
using HeldDeviceSource = std::function<int(int port)>;
// The divisor and frame the UART of COM<n> is programmed with, when known.
using LineFormatSource = std::function<std::optional<LineFormat>(int port)>;

// COM<n> through the system's serial driver at 9600 8N1 with no flow control, for this channel
// alone (flock, and TIOCEXCL against other programs).
//
// Where the instrument holds the device open (setHeldDevices), the channel shares that open:
// every open of a tty raises DTR and RTS, so the channel's open and close reach no open or close
// of the device, and leave the modem lines where the instrument put them. Otherwise the channel
// opens the device itself, holds DTR and RTS low as the settings ask, and puts the line settings
// it found back at its close.
//
// Transmit-empty means the last bit has left the UART: where the driver reports the line
// status, that is its TEMT bit once the driver's queue is empty; elsewhere a worker thread waits
// in tcdrain, and a drain that belongs to a flushed or superseded send is ignored. Results reach
// the GUI thread as queued calls.
class DriverChannel final : public QObject, public CommChannel {
  public:
    enum class EmptyDetection { None, LineStatus, Drain };

    explicit DriverChannel(DeviceResolver resolve, std::shared_ptr<TtyIo> tty = makeLinuxTtyIo(),
                           QObject* parent = nullptr);
    ~DriverChannel() override;

    void open(int port, const CommOpenSettings& settings) override;
    void close() override;
    void write(const std::string& bytes) override;
    void flush() override;
    void setListener(std::function<void()> txEmpty,
                     std::function<void(const Failure&)> failure) override;
    std::string deviceName() const override { return path_; }
    bool deviceGone() override;

    // From the next open on, COM<n>'s device is the one the instrument holds, shared.
    void setHeldDevices(HeldDeviceSource held) { held_ = std::move(held); }
    // With it the transmit-empty event never comes before the programmed line could have sent
    // what was handed over (its frames at the programmed rate, from the send on): a
    // pseudo-terminal reports its output gone at once, some USB adapters early, and continuous
    // output would refill without pause.
    void setLineFormatSource(LineFormatSource formatOf) { formatOf_ = std::move(formatOf); }

    EmptyDetection emptyDetection() const { return detection_; }
    const std::string& devicePath() const { return path_; }
    // The device open now is the instrument's, shared.
    bool sharesHeldDevice() const { return fd_ >= 0 && shared_; }

  private:
    class DrainWorker;

    // The component's settings on a device just obtained; fails, naming why, with the device
    // left as it was.
    void configure(int port, const std::string& path, int fd, const CommOpenSettings& settings);
    void onReadable();
    void writePending();
    void pollLineStatus();
    void requestDrainIfWritten();
    void onDrained(std::uint64_t sequence, bool ok);
    // The device failed (`error`, 0 when it just went away): an event due fails.
    void lose(int error);
    void deviceLost();
    std::string lostText() const;
    void deliverTxEmpty();

    std::int64_t wireTimeNs(std::size_t bytes) const;

    DeviceResolver resolve_;
    HeldDeviceSource held_;
    std::shared_ptr<TtyIo> tty_;
    LineFormatSource formatOf_;
    SteadyClock clock_;
    int openPort_ = 0;
    // When the line can have sent the last byte handed over; the event waits for it.
    std::int64_t wireEndNs_ = 0;
    QTimer wireWait_;
    int fd_ = -1;
    bool shared_ = false;
    std::optional<termios> restore_;  // what an own open found, put back at its close
    std::string path_;
    // What the device has not taken yet; the rest goes once it is writable again.
    std::string pending_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::unique_ptr<DrainWorker> worker_;
    QTimer lineStatusPoll_;
    EmptyDetection detection_ = EmptyDetection::None;
    // Each send and each flush starts a new sequence; only the current one may end in an event.
    std::uint64_t sequence_ = 0;
    std::uint64_t drainRequested_ = 0;
    bool eventDue_ = false;
    bool lost_ = false;
    int lostError_ = 0;
    std::function<void()> txEmpty_;
    std::function<void(const Failure&)> failure_;
};

}  // namespace kv
