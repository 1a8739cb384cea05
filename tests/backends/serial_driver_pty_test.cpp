// The serial-driver backend on a pseudo-terminal: the real system calls, on a tty that has a
// termios but no modem lines and no custom divisor.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "core/uart_access.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

// Gives each test a fresh pseudo-terminal with both ends held open and COM2 mapped to the slave's
// path. A backend opens the slave by that path, so the test's own slave descriptor stays beside it
// for checking termios, and the master plays the far end of the cable. sys has to be declared
// before devices, whose initializer calls it.
struct SerialDriverPtyTest : ::testing::Test {
    test::FakeSystem sys;
    int master = -1, slave = -1;
    std::string slavePath;
    PortDevices devices = sys.devices();

    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = name;
        sys.console("ttyS0");
        devices.setDevicePath(2, slavePath);
    }
    void TearDown() override {
        // A descriptor of -1 counts as closed. Tests that close the master themselves set it to
        // -1, otherwise this would close the same number twice, perhaps after something else had
        // been given it.
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // The open flags of this process's descriptors on a path, from /proc.
    std::vector<long> openFlagsOf(const std::string& path) {
        std::vector<long> flags;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // The link text is compared exactly, so path must be the real device name and not a
            // symlink to it. A link that cannot be read yields an empty path and is skipped.
            if (std::filesystem::read_symlink(fd.path(), ec) != path) continue;
            std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
            for (std::string key; info >> key;) {
                if (key == "flags:") {
                    std::string octal;
                    info >> octal;
                    // The kernel prints these flags in octal: on common Linux targets 04002 is
                    // O_NONBLOCK (04000) plus O_RDWR (02), which a decimal parse would garble.
                    flags.push_back(std::stol(octal, nullptr, 8));
                }
            }
        }
        return flags;
    }
};

}  // namespace

TEST_F(SerialDriverPtyTest, OpensConfiguresAndRefusesModemLinesGracefully) {
    SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess uart(state, backend, nullptr);
    uart.deriveUartBase();

    // Three reads and the two writes below make five modem-line operations, yet only one note may
    // result. Each read gives 0 instead of throwing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(uart.readModemStatus(), 0);
    uart.writeModemControl(true, true);
    uart.toggleModemControl(0x02);
    EXPECT_EQ(backend.notes().size(), 1u) << "a pty has no modem lines, and it is said once";

    // The backend's descriptor, besides the test's own slave descriptor.
    const std::vector<long> flags = openFlagsOf(slavePath);
    ASSERT_EQ(flags.size(), 2u);
    // The order in which /proc lists descriptors is not relied on. openpty left the test's own
    // descriptor blocking, so the non-blocking one is the backend's; if neither is, the O_NONBLOCK
    // check below fails.
    const long ours = flags[0] & O_NONBLOCK ? flags[0] : flags[1];
    EXPECT_EQ(ours & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(ours & O_NONBLOCK);

    // A pty keeps 8 data bits and no parity whatever it is told; the rest of the frame stays.
    uart.programLineFormat(1000, 0x2F);
    termios t{};
    // Termios belongs to the tty and not to a descriptor, so the test's slave shows what the
    // backend has set through its own.
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & (CSTOPB | PARODD | CMSPAR), tcflag_t{CSTOPB | PARODD | CMSPAR});
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_lflag & ECHO);
    ASSERT_TRUE(backend.achievedRate(0x2F8));
    // 115200/1000 is 115.2, no whole rate, hence the ≈. Divisor 12 below gives exactly 9600 and is
    // reported as exact.
    EXPECT_EQ(backend.achievedRate(0x2F8)->text, "115200/1000 ≈ 115 бит/с")
        << "a pty has no custom divisor; the driver took the nearest rate";

    // 0x03 is 8 data bits, one stop bit and no parity, so the three flags set by the previous
    // format must be cleared again, not merely added to.
    uart.programLineFormat(12, 0x03);
    EXPECT_EQ(backend.achievedRate(0x2F8)->text, "115200/12 = 9600 бит/с (точно)");
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & (CSTOPB | PARODD | CMSPAR), tcflag_t{0});

    backend.writeRegister(0x2F8, 'K');
    char received = 0;
    // The master is a blocking descriptor, so the read waits for the byte and needs no sleep
    // before it.
    EXPECT_EQ(::read(master, &received, 1), 1);
    EXPECT_EQ(received, 'K');
}

TEST_F(SerialDriverPtyTest, ConsoleKnownByItsDeviceNumberIsRefusedUnderAnyName) {
    struct stat st {};
    ASSERT_EQ(::stat(slavePath.c_str(), &st), 0);
    // Gives ttyS0 the slave's own device number in the "major:minor" form of sysfs, for example
    // "136:3". The link made next has a different name, so only the number can tie it to the
    // console.
    sys.write("sys/class/tty/ttyS0/dev",
              std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "\n");
    sys.link("dev/serial0", slavePath);
    devices.setDevicePath(2, sys.path("dev/serial0"));

    SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
    try {
        // 0x2FE is COM2's base 0x2F8 plus 6, the modem status register. No separate open call
        // exists here: the first register access opens the port, and so meets the refusal.
        backend.readRegister(0x2FE);
        FAIL() << "the console was opened";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Порт COM2 (" + sys.path("dev/serial0") +
                                             ") — системная консоль; работа с ним запрещена");
    }
    // /proc shows the resolved device name, so a descriptor opened through dev/serial0 would be
    // counted under slavePath too.
    EXPECT_EQ(openFlagsOf(slavePath).size(), 1u) << "only the test's own descriptor";
}

// The other end of the pseudo-terminal closes: the next read of the inputs says the device is
// gone, and the backend lets go of it.
TEST_F(SerialDriverPtyTest, AClosedOtherEndIsNoticedAtTheNextRead) {
    SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess uart(state, backend, nullptr);
    uart.deriveUartBase();
    // Opens the port while the other end is still alive, so that the failure below is a lost
    // connection and not a failed open.
    EXPECT_EQ(uart.readModemStatus(), 0);

    ::close(master);
    master = -1;
    const std::string lost = "Связь с портом COM2 (" + slavePath +
                             ") потеряна: устройство отключено. Чтобы подключиться снова, "
                             "выберите этот порт в меню «Порт»";
    // The second pass shows that the loss is remembered: another read repeats the same message
    // rather than trying to open the path anew.
    for (int i = 0; i < 2; ++i) {
        try {
            uart.readModemStatus();
            FAIL() << "the hang-up went unnoticed";
        } catch (const Failure& f) {
            EXPECT_EQ(std::string(f.what()), lost);
        }
    }
    EXPECT_FALSE(backend.isOpen(0x2F8));
    EXPECT_EQ(backend.description(), "Драйвер: " + slavePath + " — связь потеряна");
}

// Paths that are no serial port, each refused in the program's words.
TEST_F(SerialDriverPtyTest, PathsThatAreNoSerialPortAreRefusedInTheProgramsWords) {
    // A regular file serves two cases: opened itself it is no tty, and as a parent in "file/below"
    // it makes the path impossible, which is worded like a missing device.
    sys.write("file", "");
    std::filesystem::create_directories(sys.path("folder"));
    const struct {
        std::string path, text;
    } cases[] = {
        {sys.path("missing"),
         "Не удалось открыть порт COM2 (" + sys.path("missing") + "): устройство не найдено"},
        {sys.path("file/below"),
         "Не удалось открыть порт COM2 (" + sys.path("file/below") + "): устройство не найдено"},
        {sys.path("folder"),
         "Не удалось открыть порт COM2 (" + sys.path("folder") + "): это каталог, а не устройство"},
        {sys.path("file"),
         "Устройство COM2 (" + sys.path("file") + ") не является последовательным портом"},
        {"/dev/null", "Устройство COM2 (/dev/null) не является последовательным портом"},
    };
    for (const auto& c : cases) {
        devices.setDevicePath(2, c.path);
        SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
        try {
            backend.readRegister(0x2FE);
            // ADD_FAILURE lets the remaining cases run, where FAIL would return from the test.
            ADD_FAILURE() << c.path << " was taken for a port";
        } catch (const Failure& f) {
            EXPECT_EQ(std::string(f.what()), c.text);
        }
    }
}

TEST_F(SerialDriverPtyTest, LineEventsFallBackToPollingWhereThePtyCannotWaitForChanges) {
    SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
    backend.startLineEvents(0x2F8);
    LineEventStatus status;
    // The fallback happens some time after startLineEvents returns, so the mode is polled for
    // about five seconds at most and asserted after the loop.
    for (int i = 0; i < 5000; ++i) {
        status = backend.lineEventStatus();
        if (status.mode == LineEventMode::Sampling) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(status.mode, LineEventMode::Sampling);
    std::string remarks;
    for (const std::string& r : status.remarks) remarks += r + "\n";
    EXPECT_NE(remarks.find("TIOCMIWAIT не поддерживается"), std::string::npos) << remarks;
    EXPECT_NE(remarks.find("не поддерживает линии модема"), std::string::npos) << remarks;
    std::vector<LineEvent> events;
    backend.takeLineEvents(events);
    ASSERT_EQ(events.size(), 1u) << "the levels at the start, then nothing changes";
    EXPECT_EQ(events[0].lines, 0);
    // The backend's remarks: no modem lines (said once), no counters, no wait for changes.
    const std::vector<std::string> notes = backend.notes();
    ASSERT_EQ(notes.size(), 3u) << notes[0] << "\n" << notes[1];
    EXPECT_NE(notes[0].find("не поддерживает линии модема"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("TIOCGICOUNT"), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("TIOCMIWAIT"), std::string::npos) << notes[2];
    backend.stopLineEvents();
    // Stopping a watch that is still running gives Off; one that has ended by itself keeps Ended,
    // as the next test shows.
    EXPECT_EQ(backend.lineEventStatus().mode, LineEventMode::Off);
}

TEST_F(SerialDriverPtyTest, AClosedOtherEndEndsThePollingWatchWithARemark) {
    SerialDriverBackend backend(devices, ConsoleGuard(sys.sysfs()));
    backend.setPollPeriodNs(200'000);
    backend.startLineEvents(0x2F8);
    // Waits up to about five seconds for a mode and returns false on timeout, so a watch that
    // never gets there fails the test instead of hanging it.
    const auto reaches = [&](LineEventMode mode) {
        for (int i = 0; i < 5000; ++i) {
            if (backend.lineEventStatus().mode == mode) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // Sampling must be reached before the master closes, so that the hang-up strikes a running
    // poll and not the start of the watch.
    ASSERT_TRUE(reaches(LineEventMode::Sampling));
    ::close(master);  // the pty hangs up, as an unplugged adapter does
    master = -1;
    ASSERT_TRUE(reaches(LineEventMode::Ended)) << "the poller never noticed the hang-up";
    std::string remarks;
    for (const std::string& r : backend.lineEventStatus().remarks) remarks += r + "\n";
    EXPECT_NE(remarks.find("события входов прекращены"), std::string::npos) << remarks;
    backend.stopLineEvents();
    EXPECT_EQ(backend.lineEventStatus().mode, LineEventMode::Ended);
}
