#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/backends/serial_device_holds.h"
#include "generator/serial/comm_failures.h"
#include "generator/serial/driver_channel.h"
#include "generator/serial/hg_comm.h"
#include "tests/support/forwarding_tty_io.h"
#include "tests/support/pump.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::pumpFor;
using test::pumpUntil;

// A pseudo-terminal: the component opens the slave by its path, the test reads the master.
class Pty {
  public:
    Pty() {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ~Pty() {
        closeMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    // Reads and drops what has arrived on the master side; how many bytes that was.
    std::size_t discardAvailable() {
        std::size_t count = 0;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(master_, chunk, sizeof chunk)) > 0)
            count += static_cast<std::size_t>(got);
        return count;
    }
    termios attributes() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // What arrived on the master side, waiting until `count` bytes came or the time is up.
    std::string read(std::size_t count, int timeoutMs = 2000) {
        pumpUntil(
            [&] {
                char chunk[4096];
                const ssize_t got = ::read(master_, chunk, sizeof chunk);
                if (got > 0) received_.append(chunk, static_cast<std::size_t>(got));
                return received_.size() >= count;
            },
            std::chrono::milliseconds(timeoutMs));
        std::string out;
        out.swap(received_);
        return out;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string received_;
};

// The real tty calls, except that the line status can be scripted and tcdrain can be held at
// a gate, so the two ways of finding transmit-empty can both be driven on a pseudo-terminal.
class ScriptedTty final : public test::ForwardingTtyIo {
  public:
    explicit ScriptedTty(bool lineStatus) : lineStatus_(lineStatus) {}

    TtyAnswer transmitterEmpty(int) override {
        if (!lineStatus_) return TtyAnswer::Unsupported;
        return temt_.load();
    }
    bool drain(int fd) override {
        std::unique_lock lock(mutex_);
        ++drainsStarted_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return gateOpen_ || permits_ > 0; });
        if (!gateOpen_) --permits_;
        lock.unlock();
        return ForwardingTtyIo::drain(fd);
    }

    void setTemt(TtyAnswer answer) { temt_ = answer; }
    void setGate(bool open) {
        std::lock_guard lock(mutex_);
        gateOpen_ = open;
        changed_.notify_all();
    }
    // Lets `count` drains through a closed gate.
    void permit(int count) {
        std::lock_guard lock(mutex_);
        permits_ += count;
        changed_.notify_all();
    }
    int drainsStarted() {
        std::lock_guard lock(mutex_);
        return drainsStarted_;
    }

  private:
    const bool lineStatus_;
    std::atomic<TtyAnswer> temt_{TtyAnswer::No};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateOpen_ = true;
    int permits_ = 0;
    int drainsStarted_ = 0;
};

class DriverComm : public ::testing::Test {
  protected:
    ~DriverComm() override {
        if (tty) tty->setGate(true);
        comm.reset();
    }

    // COM2 is the pseudo-terminal; every other port is refused as the resolver would.
    void make(std::shared_ptr<TtyIo> io = makeLinuxTtyIo()) {
        ASSERT_TRUE(pty.ok());
        auto channel = std::make_unique<DriverChannel>(
            [this](int port) {
                if (port != 2) throw Failure("Порт не назначен");
                return pty.path();
            },
            std::move(io));
        driver = channel.get();
        comm = std::make_unique<ThgComm>(std::move(channel));
        comm->setCommPort(2);
        comm->setOnCommEvent([this] { ++events; });
        comm->setOnCommFailure([this](const Failure& f) { failures.push_back(f.what()); });
    }
    void makeScripted(bool lineStatus) {
        tty = std::make_shared<ScriptedTty>(lineStatus);
        make(tty);
    }

    Pty pty;
    std::shared_ptr<ScriptedTty> tty;
    DriverChannel* driver = nullptr;
    std::unique_ptr<ThgComm> comm;
    int events = 0;
    std::vector<std::string> failures;
};

TEST_F(DriverComm, SendsReachTheDeviceAndEachEndsInOneEvent) {
    make();
    comm->open();
    comm->open();
    ASSERT_TRUE(comm->isOpen());
    // A pseudo-terminal has no line status register: tcdrain tells when the output is gone.
    EXPECT_EQ(driver->emptyDetection(), DriverChannel::EmptyDetection::Drain);

    std::string train(9, '\x55');
    train += '\xD5';
    comm->sendString(train);
    EXPECT_EQ(pty.read(train.size()), train);
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));

    const std::string block(2048, '\x77');
    comm->sendString(block);
    EXPECT_EQ(pty.read(block.size()), block);
    EXPECT_TRUE(pumpUntil([&] { return events == 2; }));
    pumpFor(50ms);
    EXPECT_EQ(events, 2);

    comm->close();
    comm->close();
    EXPECT_FALSE(comm->isOpen());
    comm->sendString("\x55");
    EXPECT_EQ(pty.read(1, 100), "");
    comm->open();  // the device was released
    EXPECT_TRUE(comm->isOpen());
    EXPECT_TRUE(failures.empty());
}

// What a serial driver reprograms the UART for when it changes: the control flags, the rates
// and the input flags of parity and break handling.
void expectSameLineSettings(const termios& now, const termios& before, const char* when) {
    EXPECT_EQ(now.c_cflag, before.c_cflag) << when;
    EXPECT_EQ(::cfgetispeed(&now), ::cfgetispeed(&before)) << when;
    EXPECT_EQ(::cfgetospeed(&now), ::cfgetospeed(&before)) << when;
    const tcflag_t inputs = IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK;
    EXPECT_EQ(now.c_iflag & inputs, before.c_iflag & inputs) << when;
}

TEST_F(DriverComm, AHeldDeviceKeepsItsSettingsThroughTheComponentsOpenAndClose) {
    SerialDeviceHolds holds;
    holds.hold(pty.path());
    holds.hold(pty.path());
    EXPECT_TRUE(holds.holds(pty.path()));
    EXPECT_FALSE(holds.holds("/nonexistent/kvillar-tty"));
    const termios held = pty.attributes();
    EXPECT_EQ(::cfgetospeed(&held), speed_t{B9600});

    make();
    comm->open();
    expectSameLineSettings(pty.attributes(), held, "at the open");
    comm->sendString("\x55");
    EXPECT_EQ(pty.read(1), "\x55");
    comm->close();
    expectSameLineSettings(pty.attributes(), held, "at the close");
}

std::int64_t processCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// A pseudo-terminal whose far end reads at once drains at once; the line as programmed (9600
// bit/s, 8N1: 960 bytes a second) still sets the pace of a continuous refill of 220 bytes.
TEST_F(DriverComm, ADeviceThatDrainsAtOnceEndsEachSendNoSoonerThanTheLineCould) {
    make();
    driver->setLineFormatSource([](int port) -> std::optional<LineFormat> {
        if (port != 2) return std::nullopt;
        return LineFormat{12, 0x03};
    });
    const std::string refill(220, '\x55');
    comm->setOnCommEvent([&] {
        ++events;
        comm->sendString(refill);
    });
    comm->open();
    std::size_t received = 0;
    QSocketNotifier readable(pty.master(), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated,
                     [&] { received += pty.discardAvailable(); });
    comm->sendString(refill);
    ASSERT_TRUE(pumpUntil([&] { return events >= 1; }, 5s)) << "refills go on";

    // A second of the event loop, as the program runs it.
    const std::size_t bytesBefore = received;
    const int eventsBefore = events;
    const std::int64_t cpuBefore = processCpuNs();
    QElapsedTimer wall;
    wall.start();
    pumpFor(1s);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = static_cast<double>(processCpuNs() - cpuBefore) / 1e9;

    const double refillSeconds = 220 * 10 * 12 / 115200.0;  // 229 ms
    const double refillsAtMost = seconds / refillSeconds + 2;
    EXPECT_LE(events - eventsBefore, refillsAtMost) << "in " << seconds << " s";
    EXPECT_LE(static_cast<double>(received - bytesBefore), 220 * refillsAtMost)
        << "in " << seconds << " s";
    EXPECT_LE(cpuSeconds, 0.25 * seconds) << "the refills must not spin";
    comm->close();
    EXPECT_TRUE(failures.empty());
}

TEST_F(DriverComm, FlushDiscardsWhatTheDriverHasNotSent) {
    make();
    comm->open();
    comm->sendString(std::string(2048, '\x55'));
    comm->flushOutBuffer();
    EXPECT_EQ(pty.read(1, 200), "");
    EXPECT_EQ(events, 0);

    comm->sendString("\xD5");
    EXPECT_EQ(pty.read(1), "\xD5");
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));
}

TEST_F(DriverComm, AnEmptyStringEndsAtOnceOrWithWhatIsInFlight) {
    makeScripted(false);
    comm->open();
    comm->sendString("");
    EXPECT_EQ(events, 0);  // never from inside the send
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));

    tty->setGate(false);
    comm->sendString("\x55");
    comm->sendString("");
    ASSERT_TRUE(pumpUntil([&] { return tty->drainsStarted() == 1; }));
    pumpFor(50ms);
    EXPECT_EQ(events, 1);  // the byte is not yet gone
    tty->setGate(true);
    EXPECT_TRUE(pumpUntil([&] { return events == 2; }));

    comm->sendString("");
    comm->flushOutBuffer();
    comm->sendString("");
    comm->close();
    pumpFor(50ms);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(pty.read(2, 100), "\x55");
    EXPECT_TRUE(failures.empty());
}

TEST_F(DriverComm, FlushedSendsDrainIsIgnoredAndTheNextSendHasItsEvent) {
    makeScripted(false);
    comm->open();
    tty->setGate(false);
    comm->sendString("\x55\x55");
    ASSERT_TRUE(pumpUntil([&] { return tty->drainsStarted() == 1; }));
    comm->flushOutBuffer();
    comm->sendString("\xD5");

    tty->permit(1);  // the flushed send's drain returns: no event for it
    ASSERT_TRUE(pumpUntil([&] { return tty->drainsStarted() == 2; }));
    pumpFor(100ms);
    EXPECT_EQ(events, 0);

    tty->permit(1);  // the new send's own drain
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));
    pumpFor(100ms);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(DriverComm, LineStatusDriverWaitsForTheTransmitterToRunEmpty) {
    makeScripted(true);
    comm->open();
    EXPECT_EQ(driver->emptyDetection(), DriverChannel::EmptyDetection::LineStatus);

    comm->sendString("\x55\x55\x55");
    EXPECT_EQ(pty.read(3), "\x55\x55\x55");
    pumpFor(30ms);
    EXPECT_EQ(events, 0);  // the queue is empty, the shift register is not
    tty->setTemt(TtyAnswer::Yes);
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));
    pumpFor(30ms);
    EXPECT_EQ(events, 1);

    tty->setTemt(TtyAnswer::No);
    comm->sendString("\x55");
    comm->flushOutBuffer();
    tty->setTemt(TtyAnswer::Yes);
    pumpFor(50ms);
    EXPECT_EQ(events, 1);

    // The device stops answering while an event is due: the failure comes in its place.
    tty->setTemt(TtyAnswer::Failed);
    comm->sendString("\x55");
    EXPECT_TRUE(pumpUntil([&] { return !failures.empty(); }));
    pumpFor(30ms);
    EXPECT_EQ(failures, std::vector<std::string>{"FireOnCommEvent failed on GetCommModemStatus."});
    EXPECT_EQ(events, 1);
}

TEST_F(DriverComm, ADeviceThatVanishesWhileAnEventIsDueDeliversTheFailure) {
    makeScripted(false);
    comm->open();
    tty->setGate(false);
    comm->sendString("\x55");
    ASSERT_TRUE(pumpUntil([&] { return tty->drainsStarted() == 1; }));
    pty.closeMaster();  // the far end hangs up

    EXPECT_TRUE(pumpUntil([&] { return !failures.empty(); }));
    tty->setGate(true);
    pumpFor(50ms);
    EXPECT_EQ(failures, std::vector<std::string>{"FireOnCommEvent failed on GetCommModemStatus."});
    EXPECT_EQ(events, 0);
    comm->close();  // still possible on a dead device
    EXPECT_FALSE(comm->isOpen());
}

TEST_F(DriverComm, OpenFailsForABusyMissingOrRefusedDevice) {
    make();
    comm->open();
    auto expectOpenFailure = [](ThgComm& other, const char* text) {
        try {
            other.open();
            ADD_FAILURE() << "opened";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), text);
        }
        EXPECT_FALSE(other.isOpen());
    };

    ThgComm second(std::make_unique<DriverChannel>([this](int) { return pty.path(); }));
    second.setCommPort(2);
    expectOpenFailure(second, "Error opening comm port");

    ThgComm missing(std::make_unique<DriverChannel>(
        [](int) { return std::string("/nonexistent/kvillar-tty"); }));
    expectOpenFailure(missing, "Error opening comm port");

    comm->close();
    comm->setCommPort(1);
    expectOpenFailure(*comm, "Порт не назначен");
}

}  // namespace
}  // namespace kv
