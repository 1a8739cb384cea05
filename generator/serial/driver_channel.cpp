#include "generator/serial/driver_channel.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/uart_frame.h"
#include "generator/serial/comm_failures.h"

namespace kv {

// Waits in tcdrain on a thread of its own, one request at a time; a newer request replaces one
// not yet started. The result goes to `done` on the worker thread.
class DriverChannel::DrainWorker {
  public:
    DrainWorker(TtyIo& tty, int fd, std::function<void(std::uint64_t, bool)> done)
        : tty_(tty), fd_(fd), done_(std::move(done)), thread_([this] { run(); }) {}

    ~DrainWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void request(std::uint64_t sequence) {
        {
            std::lock_guard lock(mutex_);
            pending_ = sequence;
        }
        wake_.notify_all();
    }

  private:
    void run() {
        for (;;) {
            std::uint64_t sequence;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
                if (stop_) return;
                sequence = *pending_;
                pending_.reset();
            }
            bool ok = false;
            try {
                ok = tty_.drain(fd_);
            } catch (...) {
            }
            done_(sequence, ok);
        }
    }

    TtyIo& tty_;
    const int fd_;
    std::function<void(std::uint64_t, bool)> done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::uint64_t> pending_;
    bool stop_ = false;
    std::thread thread_;
};

namespace {
// How often the line status is looked at while a send is in flight.
constexpr int kLineStatusPollMs = 1;
}  // namespace

DriverChannel::DriverChannel(DeviceResolver resolve, std::shared_ptr<TtyIo> tty, QObject* parent)
    : QObject(parent), resolve_(std::move(resolve)), tty_(std::move(tty)) {
    lineStatusPoll_.setTimerType(Qt::PreciseTimer);
    lineStatusPoll_.setInterval(kLineStatusPollMs);
    connect(&lineStatusPoll_, &QTimer::timeout, this, &DriverChannel::pollLineStatus);
    wireWait_.setSingleShot(true);
    wireWait_.setTimerType(Qt::PreciseTimer);
    connect(&wireWait_, &QTimer::timeout, this, [this] {
        if (port_ && eventDue_) deliverTxEmpty();
    });
}

DriverChannel::~DriverChannel() {
    close();
}

void DriverChannel::open(int port, const CommOpenSettings& settings) {
    if (port_) return;
    const std::string path = resolve_(port);

    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(QString::fromStdString(path));
    serial->setBaudRate(QSerialPort::Baud9600);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->setReadBufferSize(settings.inBufferSize);
    // QSerialPort takes the device exclusively (a lock file and TIOCEXCL).
    if (!serial->open(QIODevice::ReadWrite)) throw hgcomm::failure(hgcomm::kOpenFailed);
    // Devices without modem lines (a pseudo-terminal) refuse these; that is no reason to fail.
    if (settings.holdDtrLow) serial->setDataTerminalReady(false);
    if (settings.holdRtsLow) serial->setRequestToSend(false);
    serial->clearError();

    port_ = std::move(serial);
    path_ = path;
    openPort_ = port;
    wireEndNs_ = 0;
    fd_ = static_cast<int>(port_->handle());
    lost_ = false;
    eventDue_ = false;
    connect(port_.get(), &QSerialPort::bytesWritten, this, &DriverChannel::onBytesWritten);
    connect(port_.get(), &QSerialPort::errorOccurred, this, &DriverChannel::onError);
    // Nothing is received; reading keeps the input moving and a vanished device noticed.
    connect(port_.get(), &QSerialPort::readyRead, this, [this] { port_->readAll(); });

    if (tty_->transmitterEmpty(fd_) == TtyAnswer::Unsupported) {
        detection_ = EmptyDetection::Drain;
        worker_ =
            std::make_unique<DrainWorker>(*tty_, fd_, [this](std::uint64_t sequence, bool ok) {
                QMetaObject::invokeMethod(
                    this, [this, sequence, ok] { onDrained(sequence, ok); }, Qt::QueuedConnection);
            });
    } else {
        detection_ = EmptyDetection::LineStatus;
    }
}

void DriverChannel::close() {
    if (!port_) return;
    lineStatusPoll_.stop();
    wireWait_.stop();
    ++sequence_;
    eventDue_ = false;
    // Discard the rest first: closing a tty with output queued waits for it to drain, and a
    // drain in progress returns once the queue is gone.
    port_->clear(QSerialPort::Output);
    worker_.reset();
    port_->disconnect(this);
    port_->close();
    port_.reset();
    detection_ = EmptyDetection::None;
    fd_ = -1;
}

void DriverChannel::write(const std::string& bytes) {
    if (!port_ || (bytes.empty() && eventDue_)) return;
    ++sequence_;
    eventDue_ = true;
    wireWait_.stop();  // the event now waits for these bytes too
    if (lost_ ||
        (!bytes.empty() && port_->write(bytes.data(), static_cast<qint64>(bytes.size())) < 0)) {
        deviceLost();
        return;
    }
    // They follow what is still on its way, at the earliest now.
    if (!bytes.empty())
        wireEndNs_ = std::max(wireEndNs_, clock_.nowNs()) + wireTimeNs(bytes.size());
    if (bytes.empty()) {
        // Nothing was in flight and nothing is added: the output is empty now. A flush, a close
        // or a send before the call arrives makes it stale.
        QMetaObject::invokeMethod(
            this,
            [this, sequence = sequence_] {
                if (port_ && eventDue_ && sequence == sequence_) deliverTxEmpty();
            },
            Qt::QueuedConnection);
        return;
    }
    if (detection_ == EmptyDetection::LineStatus) {
        if (!lineStatusPoll_.isActive()) lineStatusPoll_.start();
    } else {
        requestDrainIfWritten();
    }
}

void DriverChannel::flush() {
    if (!port_) return;
    lineStatusPoll_.stop();
    wireWait_.stop();
    wireEndNs_ = 0;  // the line stops with what it had
    ++sequence_;
    eventDue_ = false;
    if (!port_->clear(QSerialPort::Output)) throw hgcomm::failure(hgcomm::kFlushFailed);
}

void DriverChannel::setListener(std::function<void()> txEmpty,
                                std::function<void(const Failure&)> failure) {
    txEmpty_ = std::move(txEmpty);
    failure_ = std::move(failure);
}

void DriverChannel::onBytesWritten() {
    if (detection_ == EmptyDetection::Drain) requestDrainIfWritten();
}

// tcdrain covers only what the kernel holds, so it starts once QSerialPort has handed over all.
void DriverChannel::requestDrainIfWritten() {
    if (!eventDue_ || port_->bytesToWrite() > 0 || drainRequested_ == sequence_) return;
    drainRequested_ = sequence_;
    worker_->request(sequence_);
}

void DriverChannel::onDrained(std::uint64_t sequence, bool ok) {
    if (!port_ || !eventDue_ || sequence != sequence_) return;
    if (!ok) {
        deviceLost();
        return;
    }
    deliverTxEmpty();
}

void DriverChannel::pollLineStatus() {
    if (!port_ || !eventDue_) {
        lineStatusPoll_.stop();
        return;
    }
    if (port_->bytesToWrite() > 0) return;
    const TtyAnswer queue = tty_->outputQueueEmpty(fd_);
    if (queue == TtyAnswer::Failed) return deviceLost();
    if (queue == TtyAnswer::No) return;
    const TtyAnswer empty = tty_->transmitterEmpty(fd_);
    if (empty == TtyAnswer::Failed) return deviceLost();
    if (empty == TtyAnswer::Yes) deliverTxEmpty();
}

void DriverChannel::onError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError) {
        return;
    }
    lost_ = true;
    if (eventDue_) deviceLost();
}

void DriverChannel::deviceLost() {
    lost_ = true;
    if (!eventDue_) return;
    eventDue_ = false;
    ++sequence_;
    lineStatusPoll_.stop();
    wireWait_.stop();
    // Delivered as an event of its own: the handler may close the port, which must not happen
    // inside a QSerialPort signal.
    // A close or a new send before it arrives makes it stale.
    QMetaObject::invokeMethod(
        this,
        [this, sequence = sequence_] {
            if (port_ && sequence == sequence_ && failure_) {
                failure_(hgcomm::failure(hgcomm::kEventFailed));
            }
        },
        Qt::QueuedConnection);
}

std::int64_t DriverChannel::wireTimeNs(std::size_t bytes) const {
    const std::optional<LineFormat> format = formatOf_ ? formatOf_(openPort_) : std::nullopt;
    if (!format) return 0;
    const int frame = uart::decodeLineControl(format->lineControl).halfBits();
    return uart::halfBitsNs(std::int64_t{frame} * static_cast<std::int64_t>(bytes),
                            format->divisor);
}

void DriverChannel::deliverTxEmpty() {
    lineStatusPoll_.stop();
    const std::int64_t earlyNs = wireEndNs_ - clock_.nowNs();
    if (earlyNs > 0) {
        // The device says its output is gone before the line could have sent it: wait for the
        // line (whole milliseconds, rounded up; a timer that fires early waits again).
        wireWait_.start(static_cast<int>((earlyNs + 999'999) / 1'000'000));
        return;
    }
    eventDue_ = false;
    if (txEmpty_) txEmpty_();
}

}  // namespace kv
