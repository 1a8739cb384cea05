#include <gtest/gtest.h>

#include "core/backends/backend_options.h"
#include "core/backends/direct_io_backend.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "fake_tty_io.h"
#include "tests/support/fake_system.h"

using namespace kv;

namespace {

std::string parseFailure(const std::vector<std::string>& arguments) {
    try {
        parseBackendOptions(arguments);
    } catch (const Failure& f) {
        return f.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(BackendOptions, DefaultsAndEveryForm) {
    const BackendOptions none = parseBackendOptions(std::vector<std::string>{});
    EXPECT_EQ(none.backend, BackendKind::Automatic);
    EXPECT_EQ(none.simInputs, SimInputs::Loopback);
    EXPECT_EQ(none.devices.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(none.devices.devicePath(4), "/dev/ttyS3");

    const struct {
        std::vector<std::string> arguments;
        BackendKind backend;
    } kinds[] = {{{"--backend", "sim"}, BackendKind::Simulated},
                 {{"--backend=driver"}, BackendKind::Driver},
                 {{"--backend", "direct"}, BackendKind::Direct},
                 {{"--backend", "sim", "--backend", "auto"}, BackendKind::Automatic}};
    for (const auto& k : kinds) EXPECT_EQ(parseBackendOptions(k.arguments).backend, k.backend);

    const BackendOptions o = parseBackendOptions(std::vector<std::string>{
        "--com", "2=/dev/ttyUSB0", "-platform", "offscreen", "--com=4=/dev/serial/by-id/x=y",
        "--sim-inputs", "demo", "-reverse", "--help"});
    EXPECT_EQ(o.devices.devicePath(2), "/dev/ttyUSB0");
    EXPECT_EQ(o.devices.devicePath(4), "/dev/serial/by-id/x=y");
    EXPECT_EQ(o.devices.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(o.simInputs, SimInputs::Demo);
    EXPECT_TRUE(o.help);
    EXPECT_EQ(o.toolkitArguments, (std::vector<std::string>{"-platform", "offscreen", "-reverse"}));

    // The toolkit's documented options pass with their values, as the toolkit reads them.
    const std::vector<std::vector<std::string>> options = {
        {"-display", ":1"},
        {"-geometry", "100x100-0-0"},
        {"-style=Fusion"},
        {"-style", "Windows"},
        {"-widgetcount"},
        {"-qwindowtitle", "-x-"},
        {"-qmljsdebugger=port:1234"},
        {"-platform", "offscreen:fontengine=freetype"}};
    std::vector<std::string> toolkit;
    for (const auto& option : options) toolkit.insert(toolkit.end(), option.begin(), option.end());
    EXPECT_EQ(parseBackendOptions(toolkit).toolkitArguments, toolkit);

    const char* argv[] = {"kvillar", "--backend", "sim"};
    EXPECT_EQ(parseBackendOptions(3, argv).backend, BackendKind::Simulated);
}

TEST(BackendOptions, MistakesAreExplained) {
    const std::string com =
        "Параметр --com ожидает N=устройство, где N от 1 до 4, например --com 2=/dev/ttyUSB0";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--bakend", "sim"}, "Неизвестный параметр командной строки: «--bakend»"},
        {{"--backend", "hw"},
         "Неизвестный способ доступа к порту «hw» (--backend): допустимы auto, sim, driver, "
         "direct"},
        {{"--backend"}, "Параметру --backend не хватает значения"},
        {{"--sim-inputs=noise"},
         "Неизвестный вид входов симуляции «noise» (--sim-inputs): допустимы loopback, demo"},
        {{"--com", "5=/dev/ttyS4"}, com},
        {{"--com", "2"}, com},
        {{"--com", "2="}, com},
        {{"--com", "12=/dev/x"}, com},
        {{"sim"}, "Лишний параметр командной строки: «sim»"},
        // A single dash does not make an option the toolkit's.
        {{"-backend", "sim"}, "Неизвестный параметр командной строки: «-backend»"},
        {{"-platform", "offscreen", "-bogus"}, "Неизвестный параметр командной строки: «-bogus»"},
        {{"-platform=offscreen"}, "Неизвестный параметр командной строки: «-platform=offscreen»"},
        {{"-display"}, "Параметру -display не хватает значения"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFailure(c.arguments), c.message);
    EXPECT_NE(backendUsage().find("--backend auto|sim|driver|direct"), std::string::npos);
}

// A value of 100,000 characters is echoed by its first 60, never cut inside a character.
TEST(BackendOptions, LongValuesAreEchoedByTheirStart) {
    const std::string cyrillic = "я";
    std::string sixty, sixtyOne;
    for (int i = 0; i < 60; ++i) sixty += cyrillic;
    sixtyOne = sixty + cyrillic;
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
    EXPECT_EQ(parseFailure({"--backend", std::string(100000, 'h')}),
              "Неизвестный способ доступа к порту «" + std::string(60, 'h') +
                  "…» (--backend): допустимы auto, sim, driver, direct");
}

namespace {

// A machine as sysfs and /dev show it, with every COM port on this tree's nodes.
struct BackendChoiceTest : ::testing::Test {
    test::FakeSystem sys;
    FakeClock clock;
    BackendOptions options;
    BackendEnvironment environment;
    std::shared_ptr<test::FakeTtyIo> io = std::make_shared<test::FakeTtyIo>();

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
    EXPECT_EQ(b.simulation, b.registers.get());
    EXPECT_EQ(b.label, "Симуляция (заглушка-петля)");
    EXPECT_TRUE(b.notice.empty());
    EXPECT_TRUE(b.simulatedForWantOfPorts) << "said by each front end";
    EXPECT_TRUE(io->devices.empty() || io->devices.begin()->second.calls.empty())
        << "deciding opens no device";
}

TEST_F(BackendChoiceTest, AutoTakesTheDriverForARealUartOrAnAdapterThatIsNotTheConsole) {
    sys.uart("ttyS2", "0x3E8", 4);
    sys.node("ttyS2");
    Backend b = make();
    EXPECT_EQ(b.kind, BackendKind::Driver);
    EXPECT_FALSE(b.simulatedForWantOfPorts);
    EXPECT_NE(dynamic_cast<SerialDriverBackend*>(b.registers.get()), nullptr);
    EXPECT_EQ(b.label, "Драйвер: " + sys.path("dev/ttyS1"));
    for (const auto& [path, device] : io->devices) EXPECT_TRUE(device.calls.empty()) << path;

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
    EXPECT_EQ(sim.registers->readRegister(0x2FE) & 0xF0, 0x80);
    EXPECT_EQ(sim.label, "Симуляция (сценарий входов)");

    options.backend = BackendKind::Driver;
    EXPECT_EQ(make().kind, BackendKind::Driver) << "forced, even with no usable port";
}

// Only auto chooses: direct asked for by name is direct or a failure that says why, never a
// quiet serial driver.
TEST_F(BackendChoiceTest, DirectUsesTheGrantedAccessOrFailsWithTheReason) {
    options.backend = BackendKind::Direct;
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
        int permitPorts(std::uint16_t, std::uint16_t, bool on) override { return on ? ENOSYS : 0; }
    };
    struct Keeping final : Capabilities {
        int dropAll() override { return 0; }
    } capabilities;
    const DirectIoAccess refused = acquireDirectIo(std::make_shared<Refusing>(), capabilities);
    ASSERT_FALSE(refused.granted);
    environment.directIo = &refused;
    EXPECT_EQ(failure(), refused.notice);
    EXPECT_NE(refused.notice.find("--backend driver"), std::string::npos) << refused.notice;
    EXPECT_TRUE(io->devices.empty()) << "no device opened for a backend that was not had";

    struct NoPorts final : PortIo {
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
    EXPECT_THROW(direct.registers->readRegister(0x3FE), Failure) << "the console's UART";
}
