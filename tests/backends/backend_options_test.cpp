/*
 * Checks how start-up options become a register backend: the defaults, the shortening of long
 * echoed values, and makeBackend's choice between simulation, the serial driver and direct port
 * access. The fixture points options and environment at a scratch sysfs tree and its device nodes,
 * and passes in a fake terminal interface whose recorded calls show whether a device was opened.
 * Tests change options or environment first and then call make(), so one test can go through
 * several choices in turn.
 */
#include <gtest/gtest.h>

#include "core/backends/backend_options.h"
#include "core/backends/direct_io_backend.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "fake_tty_io.h"
#include "tests/support/fake_system.h"

using namespace kv;

// What the command line leaves alone (app/ reads its words into these).
TEST(BackendOptions, Defaults) {
    const BackendOptions none;
    EXPECT_EQ(none.backend, BackendKind::Automatic);
    EXPECT_EQ(none.simInputs, SimInputs::Loopback);
    // Ports count from 1 and ttyS names from 0, so port 4 is ttyS3.
    EXPECT_EQ(none.devices.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(none.devices.devicePath(4), "/dev/ttyS3");
}

// A value of 100,000 characters is echoed by its first 60, never cut inside a character.
TEST(BackendOptions, LongValuesAreEchoedByTheirStart) {
    // This letter takes two bytes in UTF-8, so sixty of them are 120 bytes. A limit counted in
    // bytes would shorten the `sixty` case, which must come back whole.
    const std::string cyrillic = "я";
    std::string sixty, sixtyOne;
    for (int i = 0; i < 60; ++i) sixty += cyrillic;
    sixtyOne = sixty + cyrillic;
    // The cases sit on both sides of the limit: 60 characters stay as they are, while 61 lose the
    // last one and gain an ellipsis, which is added on top of the sixty.
    const struct {
        std::string value, echoed;
    } cases[] = {
        {"", ""},
        {"hw", "hw"},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(60, 'x') + "…"},
        {std::string(100000, 'x'), std::string(60, 'x') + "…"},
        {sixty, sixty},
        {sixtyOne, sixty + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(echoedValue(c.value), c.echoed) << c.value.size();
    // Every «…» of a message made elsewhere, the rest left as it is.
    EXPECT_EQ(withEchoesShortened("Файл «" + std::string(100, 'f') + "»: нет «места» и «" +
                                  sixtyOne + "»; «без конца"),
              "Файл «" + std::string(60, 'f') + "…»: нет «места» и «" + sixty + "…»; «без конца");
}

namespace {

// A machine as sysfs and /dev show it, with every COM port on this tree's nodes.
struct BackendChoiceTest : ::testing::Test {
    test::FakeSystem sys;
    FakeClock clock;
    BackendOptions options;
    BackendEnvironment environment;
    // Shared with the environment, so the calls recorded for each device path can still be read
    // after make().
    std::shared_ptr<test::FakeTtyIo> io = std::make_shared<test::FakeTtyIo>();

    // Leaves no port usable: ttyS0 is a real UART but the console, and the other three are
    // registered with type 0 and have no node yet. A test makes one usable by registering it again
    // with type 4 and adding its node.
    void SetUp() override {
        options.devices = sys.devices();
        environment.sysfsRoot = sys.sysfs();
        environment.ttyIo = io;
        sys.console("ttyS0");
        sys.uart("ttyS0", "0x3F8", 4);
        sys.node("ttyS0");
        for (const char* name : {"ttyS1", "ttyS2", "ttyS3"}) sys.uart(name, "0x2F8", 0);
    }
    Backend make() { return makeBackend(options, clock, environment); }
};

}  // namespace

TEST_F(BackendChoiceTest, AutoSimulatesWhenOnlyTheConsoleIsARealUart) {
    for (const char* name : {"ttyS1", "ttyS2", "ttyS3"}) sys.node(name);  // placeholders, type 0
    Backend b = make();
    EXPECT_EQ(b.kind, BackendKind::Simulated);
    ASSERT_TRUE(b.simulation);
    // The simulation pointer is a second view of the object that registers holds, not a separate
    // simulator.
    EXPECT_EQ(b.simulation, b.registers.get());
    EXPECT_EQ(b.label, "Симуляция (заглушка-петля)");
    EXPECT_TRUE(b.notice.empty());
    EXPECT_TRUE(b.simulatedForWantOfPorts) << "said by each front end";
    EXPECT_TRUE(io->devices.empty() || io->devices.begin()->second.calls.empty())
        << "deciding opens no device";
}

TEST_F(BackendChoiceTest, AutoTakesTheDriverForARealUartOrAnAdapterThatIsNotTheConsole) {
    // One real UART besides the console is enough to leave simulation. It sits on port 3, yet the
    // label checked below names port 2's device, so the label does not tell which port decided the
    // choice.
    sys.uart("ttyS2", "0x3E8", 4);
    sys.node("ttyS2");
    Backend b = make();
    EXPECT_EQ(b.kind, BackendKind::Driver);
    EXPECT_FALSE(b.simulatedForWantOfPorts);
    EXPECT_NE(dynamic_cast<SerialDriverBackend*>(b.registers.get()), nullptr);
    EXPECT_EQ(b.label, "Драйвер: " + sys.path("dev/ttyS1"));
    for (const auto& [path, device] : io->devices) EXPECT_TRUE(device.calls.empty()) << path;

    // An adapter has no UART type, so its device entry in sysfs has to be enough. The device paths
    // and the sysfs root move to the second tree together, because a node is judged by its sysfs
    // entry.
    test::FakeSystem usb;
    usb.write("sys/class/tty/ttyUSB0/device/uevent", "");
    options.devices = usb.devices();
    options.devices.setDevicePath(2, usb.node("ttyUSB0"));
    environment.sysfsRoot = usb.sysfs();
    EXPECT_EQ(make().kind, BackendKind::Driver);
}

TEST_F(BackendChoiceTest, ChosenBackendsAndDemoInputs) {
    options.backend = BackendKind::Simulated;
    options.simInputs = SimInputs::Demo;
    Backend sim = make();
    ASSERT_TRUE(sim.simulation);
    EXPECT_FALSE(sim.simulatedForWantOfPorts) << "asked for, not fallen back to";
    clock.advanceMs(1600);
    // 0x2FE is 0x2F8 + 6, COM2's modem status register. The mask keeps the four line levels and
    // drops the change bits; 0x80 means that only DCD is up at 1600 ms of the scripted inputs.
    EXPECT_EQ(sim.registers->readRegister(0x2FE) & 0xF0, 0x80);
    EXPECT_EQ(sim.label, "Симуляция (сценарий входов)");

    options.backend = BackendKind::Driver;
    EXPECT_EQ(make().kind, BackendKind::Driver) << "forced, even with no usable port";
}

// Only auto chooses: direct asked for by name is direct or a failure that says why, never a
// quiet serial driver.
TEST_F(BackendChoiceTest, DirectUsesTheGrantedAccessOrFailsWithTheReason) {
    options.backend = BackendKind::Direct;
    // Returns the failure's text, or a marker that matches no expected message, so a backend made
    // by mistake shows up in the comparison.
    const auto failure = [this]() -> std::string {
        try {
            make();
        } catch (const Failure& f) {
            return f.what();
        }
        return "(no failure)";
    };

    EXPECT_EQ(failure(), "Прямой доступ к портам ввода-вывода не был запрошен при запуске");

    // The kernel's refusal as the start-up got it, through the seam that fakes ioperm.
    struct Refusing final : PortIo {
        std::uint8_t readPort(std::uint16_t) override { return 0; }
        void writePort(std::uint16_t, std::uint8_t) override {}
        // Refuses only requests to switch ports on; switching them off succeeds, so
        // acquireDirectIo can still give ports back.
        int permitPorts(std::uint16_t, std::uint16_t, bool on) override { return on ? ENOSYS : 0; }
    };
    struct Keeping final : Capabilities {
        int dropAll() override { return 0; }
    } capabilities;
    const DirectIoAccess refused = acquireDirectIo(std::make_shared<Refusing>(), capabilities);
    ASSERT_FALSE(refused.granted);
    // The environment keeps only a pointer, so the access result has to outlive the make() calls
    // that use it.
    environment.directIo = &refused;
    EXPECT_EQ(failure(), refused.notice);
    EXPECT_NE(refused.notice.find("--backend driver"), std::string::npos) << refused.notice;
    EXPECT_TRUE(io->devices.empty()) << "no device opened for a backend that was not had";

    struct NoPorts final : PortIo {
        // The fixed 0x30 shows below that a register read really goes through the granted port
        // access.
        std::uint8_t readPort(std::uint16_t) override { return 0x30; }
        void writePort(std::uint16_t, std::uint8_t) override {}
        int permitPorts(std::uint16_t, std::uint16_t, bool) override { return 0; }
    };
    DirectIoAccess granted;
    granted.granted = true;
    granted.io = std::make_shared<NoPorts>();
    environment.directIo = &granted;
    Backend direct = make();
    EXPECT_EQ(direct.kind, BackendKind::Direct);
    EXPECT_EQ(direct.label, "Прямой доступ к портам ввода-вывода");
    EXPECT_TRUE(direct.notice.empty());
    EXPECT_EQ(direct.registers->readRegister(0x2FE), 0x30);
    // 0x3FE belongs to the UART at 0x3F8, which SetUp made the console: granted access does not
    // lift the console's refusal.
    EXPECT_THROW(direct.registers->readRegister(0x3FE), Failure) << "the console's UART";
}
