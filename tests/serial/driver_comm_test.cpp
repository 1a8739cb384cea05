#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/backends/serial_device_holds.h"
#include "core/backends/serial_device_texts.h"
#include "core/backends/serial_driver_backend.h"
#include "generator/serial/comm_failures.h"
#include "generator/serial/driver_channel.h"
#include "generator/serial/hg_comm.h"
#include "tests/support/failure_of.h"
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

// The real tty calls, counting those that open or close a device and those that change its
// modem lines.
class CountingTty final : public test::ForwardingTtyIo {
  public:
    int opens = 0, closes = 0, lineChanges = 0;

    int open(const std::string& path) override {
        ++opens;
        return ForwardingTtyIo::open(path);
    }
    void close(int fd) override {
        ++closes;
        ForwardingTtyIo::close(fd);
    }
    int setModemLines(int fd, int lines) override {
        ++lineChanges;
        return ForwardingTtyIo::setModemLines(fd, lines);
    }
    int dropModemLines(int fd, int lines) override {
        ++lineChanges;
        return ForwardingTtyIo::dropModemLines(fd, lines);
    }
};

// Direct register access: the device the component uses is held open, and each of the
// component's opens shares that open. Every open of a tty raises DTR and RTS, so after the first
// (which puts them back at once) no open and no line change reaches the device, and its settings
// stay as held.
TEST_F(DriverComm, TheComponentSharesAHeldDeviceWithoutOpeningItAgain) {
    const auto counted = std::make_shared<CountingTty>();
    SerialDeviceHolds holds(counted);
    make(counted);
    driver->setHeldDevices([&](int port) { return holds.share(port, pty.path(), 0); });
    EXPECT_FALSE(holds.holds(pty.path()));

    comm->open();
    EXPECT_TRUE(driver->sharesHeldDevice());
    EXPECT_TRUE(holds.holds(pty.path()));
    EXPECT_EQ(counted->opens, 1) << "the hold's own open";
    EXPECT_EQ(counted->lineChanges, 1) << "DTR and RTS put back low, once";
    const termios held = pty.attributes();
    EXPECT_EQ(::cfgetospeed(&held), speed_t{B9600});
    comm->sendString("\x55");
    EXPECT_EQ(pty.read(1), "\x55");
    EXPECT_TRUE(pumpUntil([&] { return events == 1; }));

    for (int start = 0; start < 3; ++start) {
        comm->close();  // "Стоп"
        expectSameLineSettings(pty.attributes(), held, "at the close");
        comm->open();  // the next start of output 1
        expectSameLineSettings(pty.attributes(), held, "at the open");
        comm->sendString("\xD5");
        EXPECT_EQ(pty.read(1), "\xD5");
        EXPECT_TRUE(pumpUntil([&] { return events == start + 2; }));
    }
    comm->close();
    EXPECT_EQ(counted->opens, 1);
    EXPECT_EQ(counted->lineChanges, 1);
    EXPECT_EQ(counted->closes, 4) << "the component's own descriptors, never the held one";
    EXPECT_TRUE(holds.holds(pty.path()));
    EXPECT_TRUE(failures.empty());
}

// On the serial driver backend the component shares the backend's own open of the device.
TEST_F(DriverComm, TheComponentSharesTheDriverBackendsOpen) {
    const auto counted = std::make_shared<CountingTty>();
    PortDevices devices;
    devices.setDevicePath(2, pty.path());
    SerialDriverBackend backend(devices, ConsoleGuard("/nonexistent/kvillar-sysfs"), counted);
    make(counted);
    driver->setHeldDevices([&](int port) { return backend.shareDevice(port); });
    for (int start = 0; start < 3; ++start) {
        comm->open();
        EXPECT_TRUE(driver->sharesHeldDevice());
        comm->sendString("\x55");
        EXPECT_EQ(pty.read(1), "\x55");
        comm->close();
    }
    EXPECT_EQ(counted->opens, 1) << "the backend's open";
    EXPECT_TRUE(backend.isOpen(0x2F8));
    // The backend goes on working on its device.
    EXPECT_EQ(backend.readRegister(0x2F8 + uart::kModemStatus) & 0xF0, 0x00);
    EXPECT_TRUE(failures.empty());
}

// Without a held device the component opens the device itself; DTRDisable and RTSDisable hold
// the lines low that its open raised, and the settings it found are back after its close.
TEST_F(DriverComm, AnOwnOpenHoldsTheLinesLowAndPutsTheSettingsBack) {
    const termios before = pty.attributes();
    const auto counted = std::make_shared<CountingTty>();
    make(counted);
    comm->open();
    EXPECT_FALSE(driver->sharesHeldDevice());
    EXPECT_EQ(counted->opens, 1);
    EXPECT_EQ(counted->lineChanges, 1);
    const termios opened = pty.attributes();
    EXPECT_EQ(::cfgetospeed(&opened), speed_t{B9600});
    comm->close();
    expectSameLineSettings(pty.attributes(), before, "after the close");
    EXPECT_EQ(counted->closes, 1);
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
    EXPECT_EQ(failures, std::vector<std::string>{connectionLostText(2, pty.path())});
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
    EXPECT_EQ(failures, std::vector<std::string>{connectionLostText(2, pty.path())});
    EXPECT_EQ(events, 0);
    comm->close();  // still possible on a dead device
    EXPECT_FALSE(comm->isOpen());
}

// Every way an open can fail is said in the program's words, naming the port, the device and
// why; nothing stays open.
TEST_F(DriverComm, OpenFailuresNameThePortTheDeviceAndWhy) {
    make();
    comm->open();
    char folder[] = "/tmp/kvillar-comm-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string fifo = dir + "/fifo", plain = dir + "/plain", loop = dir + "/loop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const struct {
        std::string path, failure;
    } cases[] = {
        {pty.path(), "Не удалось открыть порт COM2 (" + pty.path() + "): устройство занято"},
        {"/nonexistent/kvillar-tty",
         "Не удалось открыть порт COM2 (/nonexistent/kvillar-tty): устройство не найдено"},
        {dir, "Не удалось открыть порт COM2 (" + dir + "): это каталог, а не устройство"},
        {loop, "Не удалось открыть порт COM2 (" + loop +
                   "): символические ссылки на пути образуют петлю"},
        {fifo, "Устройство COM2 (" + fifo + ") не является последовательным портом"},
        {plain, "Устройство COM2 (" + plain + ") не является последовательным портом"},
        {"/dev/null", "Устройство COM2 (/dev/null) не является последовательным портом"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ThgComm other(std::make_unique<DriverChannel>([&](int) { return c.path; }));
        other.setCommPort(2);
        try {
            other.open();
            ADD_FAILURE() << "opened";
        } catch (const Failure& f) {
            EXPECT_EQ(f.what(), c.failure);
            EXPECT_EQ(f.kind(), hgcomm::kKind);
        }
        EXPECT_FALSE(other.isOpen());
    }
    comm->close();
    comm->setCommPort(1);
    EXPECT_EQ(test::failureOf([&] { comm->open(); }), "Порт не назначен");
    std::filesystem::remove_all(dir);
}

// What the component raises itself names the port, and the device where one is open.
TEST_F(DriverComm, TheComponentsOwnFailuresNameThePort) {
    make();
    EXPECT_EQ(test::failureOf([&] { comm->flushOutBuffer(); }),
              "Не удалось сбросить вывод порта COM2: порт не открыт");
    comm->open();
    EXPECT_EQ(test::failureOf([&] { comm->sendString(std::string(2049, '\x55')); }),
              "Не удалось передать на порт COM2 (" + pty.path() +
                  ") 2049 байт: выходной буфер вмещает 2048");
    EXPECT_EQ(pty.read(1, 100), "") << "nothing is sent";
}

// Continuous output on a pseudo-terminal whose far end goes away: the refill's failure says the
// connection was lost, once, and output stops.
TEST_F(DriverComm, ADeviceVanishingUnderContinuousOutputIsSaidOnce) {
    make();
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
    ASSERT_TRUE(pumpUntil([&] { return events >= 3; }, 5s)) << "refills go on";
    readable.setEnabled(false);
    pty.closeMaster();
    EXPECT_TRUE(pumpUntil([&] { return !failures.empty(); }, 5s));
    pumpFor(100ms);
    EXPECT_EQ(failures, std::vector<std::string>{connectionLostText(2, pty.path())});
    comm->close();
}

}  // namespace
}  // namespace kv
