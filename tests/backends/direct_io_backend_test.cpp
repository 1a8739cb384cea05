/*
 * Runs the direct port backend on port access held in memory, which records reads, writes and
 * permission calls in order. Register tests follow operations down to exact addresses and values,
 * and show that the console's UART and foreign addresses never reach the ports. Permission tests
 * cover acquireDirectIo, which asks for the ports, drops the capabilities, and gives the ports
 * back if either step fails. The last test follows the driver's change counters, which are taken
 * along with modem status reads.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/backends/direct_io_backend.h"
#include "core/failure.h"
#include "core/uart_access.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

// Processor I/O ports in memory; no real port is ever touched by these tests.
struct FakePortIo final : PortIo {
    // One port access, 'r' or 'w'; for a read the value is what the port answered. Comparing whole
    // lists of these also checks the order and that nothing extra was accessed.
    struct Op {
        char op;
        std::uint16_t port;
        std::uint8_t value;
        bool operator==(const Op&) const = default;
    };
    struct Permit {
        std::uint16_t first, count;
        bool on;
        bool operator==(const Permit&) const = default;
    };
    std::vector<Op> ops;
    std::vector<Permit> permits;
    // The index counts from 0, so -1 matches no call and everything is granted.
    int refuseAt = -1;  // index of the permit call that fails
    int refusal = 0;
    std::uint8_t status = 0xB0;

    std::uint8_t readPort(std::uint16_t port) override {
        ops.push_back({'r', port, status});
        return status;
    }
    void writePort(std::uint16_t port, std::uint8_t value) override {
        ops.push_back({'w', port, value});
    }
    int permitPorts(std::uint16_t first, std::uint16_t count, bool on) override {
        permits.push_back({first, count, on});
        // The call is already recorded, so size minus one is its index: refuseAt = 2 refuses the
        // third call. Later calls succeed again, which lets the ports be given back.
        return static_cast<int>(permits.size()) - 1 == refuseAt ? refusal : 0;
    }
};

struct FakeCapabilities final : Capabilities {
    int drops = 0;
    int error = 0;
    int dropAll() override {
        ++drops;
        return error;
    }
};

using Ops = std::vector<FakePortIo::Op>;
using Permits = std::vector<FakePortIo::Permit>;

// Eight registers for each UART, in the order COM1 to COM4. The console's range is requested as
// well; it is the backend that keeps the console untouched, not the permissions.
const Permits kAllFour{{0x3F8, 8, true}, {0x2F8, 8, true}, {0x3E8, 8, true}, {0x2E8, 8, true}};

struct DirectIoTest : ::testing::Test {
    test::FakeSystem sys;
    std::shared_ptr<FakePortIo> io = std::make_shared<FakePortIo>();
    FakeCapabilities caps;

    void SetUp() override {
        sys.console("ttyS0");
        sys.uart("ttyS0", "0x3F8", 4);
    }
};

}  // namespace

TEST_F(DirectIoTest, RegisterOperationsReachTheExactPortsOfEachUart) {
    DirectIoBackend backend(io, ConsoleGuard(sys.sysfs()));
    InstrumentState state;
    UartAccess uart(state, backend, nullptr);
    // COM1 is left out because SetUp makes it the console, where each access would throw.
    for (const std::uint16_t port : std::initializer_list<std::uint16_t>{2, 3, 4}) {
        const std::uint16_t base = UartPortTable[port - 1];
        state.PortNumber = port;
        // Turns the port number into the base address that the following calls use, so it has to
        // come after PortNumber is set.
        uart.deriveUartBase();
        io->ops.clear();
        // The divisor 1000 is 0x03E8. Writing 0x80 to base + 3 opens the divisor latch, 0x03 goes
        // to base + 1 and 0xE8 to base + 0, and the final 0x03 at base + 3 closes the latch and
        // sets the frame.
        uart.programLineFormat(1000, 0x03);
        EXPECT_EQ(uart.readModemStatus(), 0xB0);
        uart.writeModemControl(true, true);
        // Flips bit 0 of the 0x0B written just before, giving 0x0A. The expected list has no read
        // between the two writes, so the old value has to come from memory, not from the port.
        uart.toggleModemControl(0x01);
        EXPECT_EQ(io->ops, (Ops{{'w', std::uint16_t(base + 3), 0x80},
                                {'w', std::uint16_t(base + 1), 0x03},
                                {'w', std::uint16_t(base + 0), 0xE8},
                                {'w', std::uint16_t(base + 3), 0x03},
                                {'r', std::uint16_t(base + 6), 0xB0},
                                {'w', std::uint16_t(base + 4), 0x0B},
                                {'w', std::uint16_t(base + 4), 0x0A}}))
            << "COM" << port;
    }
    EXPECT_EQ(backend.description(), "Прямой доступ к портам ввода-вывода");
}

TEST_F(DirectIoTest, KnowsTheFormatEachUartWasProgrammedWith) {
    DirectIoBackend backend(io, ConsoleGuard(sys.sysfs()));
    InstrumentState state;
    UartAccess uart(state, backend, nullptr);
    state.PortNumber = 3;
    uart.deriveUartBase();
    // 0x3EB is 0x3E8 + 3, the line control register. The top bit of 0x1F is clear, so this sets a
    // frame and does not open the divisor latch.
    backend.writeRegister(0x3EB, 0x1F);
    EXPECT_EQ(backend.programmedFormat(0x3E8), std::nullopt) << "a frame, but no divisor yet";
    uart.programLineFormat(60000, 0x03);
    // 60000 is 0xEA60 and reaches the backend as two single-byte writes, which it has to put
    // together again.
    EXPECT_EQ(backend.programmedFormat(0x3E8), (LineFormat{60000, 0x03}));
    backend.writeRegister(0x3EB, 0x2F);  // a new frame at the same divisor
    EXPECT_EQ(backend.programmedFormat(0x3E8), (LineFormat{60000, 0x2F}));
    EXPECT_EQ(backend.programmedFormat(0x2F8), std::nullopt) << "another UART";
    EXPECT_EQ(backend.programmedFormat(0x3E9), std::nullopt) << "not a base";
}

TEST_F(DirectIoTest, ConsoleUartAndForeignPortsAreNeverTouched) {
    DirectIoBackend backend(io, ConsoleGuard(sys.sysfs()));
    // Covers all eight registers, 0x3F8 to 0x3FF. The message names the base 0x3F8 whichever
    // register was addressed.
    for (std::uint16_t port = 0x3F8; port < 0x400; ++port) {
        try {
            backend.readRegister(port);
            // Records the failure without leaving the test, so the remaining registers are still
            // tried.
            ADD_FAILURE() << std::hex << port << " was read";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Порт COM1 (0x3F8) — системная консоль; работа с ним запрещена");
        }
        EXPECT_THROW(backend.writeRegister(port, 0), Failure);
    }
    // 0x3F7 lies just below COM1 and 0x300 just above COM2. Foreign addresses do not throw: reads
    // give 0xFF and writes are dropped.
    for (const std::uint16_t port :
         std::initializer_list<std::uint16_t>{0x3F7, 0x2F0, 0x2FF + 1, 0x80}) {
        EXPECT_EQ(backend.readRegister(port), 0xFF) << std::hex << port;
        backend.writeRegister(port, 0x12);
    }
    EXPECT_TRUE(io->ops.empty());
}

TEST_F(DirectIoTest, GrantedAccessCoversTheFourUartsAndKeepsNoCapability) {
    const DirectIoAccess access = acquireDirectIo(io, caps);
    EXPECT_TRUE(access.granted);
    EXPECT_EQ(access.io, io);
    EXPECT_TRUE(access.notice.empty());
    EXPECT_EQ(io->permits, kAllFour);
    // Capabilities are dropped after success too, since port permissions already granted stay with
    // the process without them.
    EXPECT_EQ(caps.drops, 1);
    EXPECT_TRUE(io->ops.empty()) << "asking for ports touches none";
}

TEST_F(DirectIoTest, RefusedAccessIsExplainedAndStillDropsCapabilities) {
    // `at` is the index of the refused permission call, and an empty notice means that the text is
    // not compared. The last case refuses the third UART, after two were granted.
    const struct {
        int error;
        int at;
        std::string notice;
    } cases[] = {
        {EPERM, 0,
         "Прямой доступ к портам ввода-вывода запрещён (у программы нет права cap_sys_rawio, или "
         "ядро закрыло доступ, например при Secure Boot). Без прямого доступа порт доступен через "
         "драйвер: --backend driver"},
        {ENOSYS, 0,
         "Ядро не поддерживает прямой доступ к портам ввода-вывода (ioperm). Без прямого доступа "
         "порт доступен через драйвер: --backend driver"},
        {EIO, 0,
         "Прямой доступ к портам ввода-вывода недоступен (код ошибки 5). Без прямого доступа порт "
         "доступен через драйвер: --backend driver"},
        {EPERM, 2, ""},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, because permission calls pile up and the checks below
        // count from the start of the list.
        auto refusing = std::make_shared<FakePortIo>();
        refusing->refuseAt = c.at;
        refusing->refusal = c.error;
        FakeCapabilities dropped;
        const DirectIoAccess access = acquireDirectIo(refusing, dropped);
        EXPECT_FALSE(access.granted);
        EXPECT_FALSE(access.io);
        EXPECT_EQ(access.error, c.error);
        if (!c.notice.empty()) {
            EXPECT_EQ(access.notice, c.notice);
        }
        EXPECT_EQ(dropped.drops, 1);
        // What was granted before the refusal is given back.
        ASSERT_GT(refusing->permits.size(), std::size_t(c.at) + 1);
        // With at = 2, entries 0 and 1 were granted and entry 2 refused, so from entry 3 on there
        // may only be calls that switch ports off; asking for the fourth UART would fail here.
        for (std::size_t i = c.at + 1; i < refusing->permits.size(); ++i)
            EXPECT_FALSE(refusing->permits[i].on);
    }
}

TEST_F(DirectIoTest, AccessIsGivenBackWhenCapabilitiesCannotBeDropped) {
    caps.error = EPERM;
    const DirectIoAccess access = acquireDirectIo(io, caps);
    EXPECT_FALSE(access.granted);
    EXPECT_NE(access.notice.find("--backend driver"), std::string::npos) << access.notice;
    // Four grants followed by four returns: the ports were already granted when dropping the
    // capabilities failed.
    ASSERT_EQ(io->permits.size(), 8u);
    for (std::size_t i = 4; i < 8; ++i) EXPECT_FALSE(io->permits[i].on);
}

namespace {

// Counts the inheritable, permitted, effective and ambient sets that hold nothing but zeros after
// their seven-character label. All four have to be found, so an unreadable file or a missing line
// gives false instead of passing unnoticed.
bool processHoldsNoCapability() {
    std::ifstream status("/proc/self/status");
    int clear = 0;
    for (std::string line; std::getline(status, line);)
        for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"})
            if (line.rfind(set, 0) == 0 && line.find_first_not_of("0\t ", 7) == std::string::npos)
                ++clear;
    return clear == 4;
}

}  // namespace

TEST(Capabilities, DroppingLeavesTheProcessWithNone) {
    // In a child process, so the test runner keeps what it has.
    EXPECT_EXIT(std::exit(dropAllCapabilities() == 0 && processHoldsNoCapability() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// While the driver holds a device, its interrupt handler reads the modem status too (while it
// transmits), which clears the change bits: each status read takes the driver's counters with
// it, and the sweep's resolution says where the glitch marks come from. A port the driver does
// not hold has neither.
TEST_F(DirectIoTest, WhileTheDriverHoldsADeviceEachStatusReadTakesItsCounters) {
    DirectIoBackend backend(io, ConsoleGuard(sys.sysfs()));
    EXPECT_EQ(backend.lastChangeCounts(0x2F8), std::nullopt);
    std::vector<int> asked;
    LineCounts counts{1, 2, 3, 4};
    // The source is asked by port number, not by base address. It captures `counts` by reference,
    // so a later change to it is what the next status read picks up.
    backend.setChangeCountSource([&](int port) -> std::optional<LineCounts> {
        asked.push_back(port);
        if (port != 2) return std::nullopt;
        return counts;
    });
    backend.readRegister(0x2F8 + uart::kModemControl);
    EXPECT_TRUE(asked.empty()) << "only status reads take them";
    EXPECT_EQ(backend.readRegister(0x2FE), 0xB0);
    EXPECT_EQ(backend.lastChangeCounts(0x2F8), counts);
    // The backend keeps the counters of its last status read, so the new value shows only after
    // another read.
    counts[1] = 7;
    backend.readRegister(0x2FE);
    EXPECT_EQ(backend.lastChangeCounts(0x2F8), counts);
    EXPECT_NE(backend.glitchSourceNote(0x2F8).find("по счётчикам изменений драйвера"),
              std::string::npos);

    // 0x3EE is COM3's modem status. The source is asked for this port too, but its empty answer
    // leaves COM3 without counters and without a note.
    backend.readRegister(0x3EE);
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(backend.lastChangeCounts(0x3E8), std::nullopt);
    EXPECT_EQ(backend.glitchSourceNote(0x3E8), "");
    EXPECT_EQ(backend.lastChangeCounts(0x2F9), std::nullopt) << "not a base";
}
