#include "generator/serial/driver_channel.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/backends/serial_device_holds.h"
#include "core/backends/serial_device_texts.h"
#include "core/clock.h"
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
        if (fd_ >= 0 && eventDue_) deliverTxEmpty();
    });
}

DriverChannel::~DriverChannel() {
    close();
}

void DriverChannel::open(int port, const CommOpenSettings& settings) {
    if (fd_ >= 0) return;
    const std::string path = resolve_(port);
    int fd = -1;
    if (held_) {
        try {
            fd = held_(port);
        } catch (const Failure& failure) {
            throw hgcomm::failure(failure.what());  // the component's own kind
        }
    } else {
        fd = tty_->open(path);
        if (fd < 0) throw hgcomm::failure(openFailureText(port, path, -fd));
    }
    shared_ = static_cast<bool>(held_);
    try {
        configure(port, path, fd, settings);
    } catch (...) {
        tty_->close(fd);
        restore_.reset();
        throw;
    }

    fd_ = fd;
    path_ = path;
    openPort_ = port;
    wireEndNs_ = 0;
    pending_.clear();
    lost_ = false;
    lostError_ = 0;
    eventDue_ = false;
    // Nothing is received; reading keeps the input moving and a vanished device noticed.
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &DriverChannel::onReadable);
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, &DriverChannel::writePending);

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

void DriverChannel::configure(int port, const std::string& path, int fd,
                              const CommOpenSettings& settings) {
    termios found{};
    if (tty_->getAttributes(fd, found) != 0) throw hgcomm::failure(notSerialPortText(port, path));
    if (const int error = tty_->lockExclusive(fd); error != 0)
        throw hgcomm::failure(openFailureText(port, path, error == EWOULDBLOCK ? EBUSY : error));
    termios t = found;
    SerialDeviceHolds::applyComponentSettings(t);
    if (const int error = tty_->setAttributes(fd, t); error != 0) {
        tty_->unlockExclusive(fd);
        throw hgcomm::failure(deviceFailureText(DeviceStep::Setup, port, path, error));
    }
    if (shared_) return;  // the lines stay the instrument's
    restore_ = found;
    // This open raised DTR and RTS. Devices without modem lines (a pseudo-terminal) refuse
    // this; that is no reason to fail.
    const int low = (settings.holdDtrLow ? TIOCM_DTR : 0) | (settings.holdRtsLow ? TIOCM_RTS : 0);
    if (low != 0) tty_->dropModemLines(fd, low);
}

void DriverChannel::close() {
    if (fd_ < 0) return;
    lineStatusPoll_.stop();
    wireWait_.stop();
    ++sequence_;
    eventDue_ = false;
    pending_.clear();
    // Discard the rest first: a drain in progress returns once the queue is gone, and the last
    // close of a tty with output queued waits for it to drain.
    tty_->discardOutput(fd_);
    worker_.reset();
    readable_.reset();
    writable_.reset();
    if (restore_) tty_->setAttributes(fd_, *restore_);
    restore_.reset();
    tty_->unlockExclusive(fd_);
    tty_->close(fd_);
    fd_ = -1;
    detection_ = EmptyDetection::None;
}

bool DriverChannel::deviceGone() {
    return fd_ >= 0 && (lost_ || tty_->hungUp(fd_));
}

void DriverChannel::write(const std::string& bytes) {
    if (fd_ < 0 || (bytes.empty() && eventDue_)) return;
    ++sequence_;
    eventDue_ = true;
    wireWait_.stop();  // the event now waits for these bytes too
    if (lost_) return deviceLost();
    if (!bytes.empty()) {
        // Handed over from the event loop, as soon as the device takes them: a flush before
        // then discards them whole.
        pending_ += bytes;
        writable_->setEnabled(true);
        // They follow what is still on its way, at the earliest now.
        wireEndNs_ = std::max(wireEndNs_, clock_.nowNs()) + wireTimeNs(bytes.size());
    }
    if (bytes.empty()) {
        // Nothing was in flight and nothing is added: the output is empty now. A flush, a close
        // or a send before the call arrives makes it stale.
        QMetaObject::invokeMethod(
            this,
            [this, sequence = sequence_] {
                if (fd_ >= 0 && eventDue_ && sequence == sequence_) deliverTxEmpty();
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

// Hands the device what it takes now; the rest waits until it is writable again.
void DriverChannel::writePending() {
    while (!pending_.empty()) {
        const long taken = tty_->writeSome(fd_, pending_.data(), pending_.size());
        if (taken == -EAGAIN || taken == 0) break;
        if (taken < 0) {
            pending_.clear();
            writable_->setEnabled(false);
            return lose(static_cast<int>(-taken));
        }
        pending_.erase(0, static_cast<std::size_t>(taken));
    }
    writable_->setEnabled(!pending_.empty());
    if (pending_.empty() && detection_ == EmptyDetection::Drain) requestDrainIfWritten();
}

void DriverChannel::flush() {
    if (fd_ < 0) return;
    lineStatusPoll_.stop();
    wireWait_.stop();
    wireEndNs_ = 0;  // the line stops with what it had
    ++sequence_;
    eventDue_ = false;
    pending_.clear();
    writable_->setEnabled(false);
    if (lost_) return;  // a device that went away has nothing left to send
    if (const int error = tty_->discardOutput(fd_); error != 0)
        throw hgcomm::failure(deviceFailureText(DeviceStep::FlushOutput, openPort_, path_, error));
}

void DriverChannel::setListener(std::function<void()> txEmpty,
                                std::function<void(const Failure&)> failure) {
    txEmpty_ = std::move(txEmpty);
    failure_ = std::move(failure);
}

void DriverChannel::onReadable() {
    char discarded[256];
    const long got = tty_->readSome(fd_, discarded, sizeof discarded);
    if (got > 0 || got == -EAGAIN) return;
    // The end of input (the device hung up) or a failure: nothing more to read, ever.
    readable_->setEnabled(false);
    lose(got == 0 ? 0 : static_cast<int>(-got));
}

// tcdrain covers only what the kernel holds, so it starts once the device has taken all.
void DriverChannel::requestDrainIfWritten() {
    if (!eventDue_ || !pending_.empty() || drainRequested_ == sequence_) return;
    drainRequested_ = sequence_;
    worker_->request(sequence_);
}

void DriverChannel::onDrained(std::uint64_t sequence, bool ok) {
    if (fd_ < 0 || !eventDue_ || sequence != sequence_) return;
    if (!ok) return lose(0);
    deliverTxEmpty();
}

void DriverChannel::pollLineStatus() {
    if (fd_ < 0 || !eventDue_) {
        lineStatusPoll_.stop();
        return;
    }
    if (!pending_.empty()) return;
    const TtyAnswer queue = tty_->outputQueueEmpty(fd_);
    if (queue == TtyAnswer::Failed) return lose(0);
    if (queue == TtyAnswer::No) return;
    const TtyAnswer empty = tty_->transmitterEmpty(fd_);
    if (empty == TtyAnswer::Failed) return lose(0);
    if (empty == TtyAnswer::Yes) deliverTxEmpty();
}

void DriverChannel::lose(int error) {
    if (!lost_) lostError_ = error;
    lost_ = true;
    deviceLost();
}

void DriverChannel::deviceLost() {
    lost_ = true;
    if (!eventDue_) return;
    eventDue_ = false;
    ++sequence_;
    lineStatusPoll_.stop();
    wireWait_.stop();
    // Delivered as an event of its own: the handler may close the port, which must not happen
    // inside a notifier's signal. A close or a new send before it arrives makes it stale.
    QMetaObject::invokeMethod(
        this,
        [this, sequence = sequence_] {
            if (fd_ >= 0 && sequence == sequence_ && failure_)
                failure_(hgcomm::failure(lostText()));
        },
        Qt::QueuedConnection);
}

std::string DriverChannel::lostText() const {
    if (lostError_ == 0 || meansDeviceGone(lostError_)) return connectionLostText(openPort_, path_);
    return deviceFailureText(DeviceStep::Output, openPort_, path_, lostError_);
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
        wireWait_.start(static_cast<int>((earlyNs + kNsPerMs - 1) / kNsPerMs));
        return;
    }
    eventDue_ = false;
    if (txEmpty_) txEmpty_();
}

}  // namespace kv
