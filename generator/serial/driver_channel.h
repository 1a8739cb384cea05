#pragma once

#include <QObject>
#include <QSerialPort>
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
// The divisor and frame the UART of COM<n> is programmed with, when known.
using LineFormatSource = std::function<std::optional<LineFormat>(int port)>;

// COM<n> through the system's serial driver (QSerialPort), opened at 9600 8N1 with no flow
// control and DTR/RTS held low. Transmit-empty means the last bit has left the UART: where the
// driver reports the line status, that is its TEMT bit once the driver's queue is empty;
// elsewhere a worker thread waits in tcdrain, and a drain that belongs to a flushed or
// superseded send is ignored. Results reach the GUI thread as queued calls.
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

    // With it the transmit-empty event never comes before the programmed line could have sent
    // what was handed over (its frames at the programmed rate, from the send on): a
    // pseudo-terminal reports its output gone at once, some USB adapters early, and continuous
    // output would refill without pause.
    void setLineFormatSource(LineFormatSource formatOf) { formatOf_ = std::move(formatOf); }

    EmptyDetection emptyDetection() const { return detection_; }
    const std::string& devicePath() const { return path_; }

  private:
    class DrainWorker;

    void onBytesWritten();
    void onError(QSerialPort::SerialPortError error);
    void pollLineStatus();
    void requestDrainIfWritten();
    void onDrained(std::uint64_t sequence, bool ok);
    void deviceLost();
    void deliverTxEmpty();

    std::int64_t wireTimeNs(std::size_t bytes) const;

    DeviceResolver resolve_;
    std::shared_ptr<TtyIo> tty_;
    LineFormatSource formatOf_;
    SteadyClock clock_;
    int openPort_ = 0;
    // When the line can have sent the last byte handed over; the event waits for it.
    std::int64_t wireEndNs_ = 0;
    QTimer wireWait_;
    std::unique_ptr<QSerialPort> port_;
    std::unique_ptr<DrainWorker> worker_;
    QTimer lineStatusPoll_;
    EmptyDetection detection_ = EmptyDetection::None;
    std::string path_;
    int fd_ = -1;
    // Each send and each flush starts a new sequence; only the current one may end in an event.
    std::uint64_t sequence_ = 0;
    std::uint64_t drainRequested_ = 0;
    bool eventDue_ = false;
    bool lost_ = false;
    std::function<void()> txEmpty_;
    std::function<void(const Failure&)> failure_;
};

}  // namespace kv
