// Runs inside the QEMU guest, as root, on the guest's emulated UARTs: never on a real machine.
#include <grp.h>
#include <sys/io.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "app/backend_arguments.h"
#include "app/hardware.h"
#include "core/backends/backend_options.h"
#include "core/backends/direct_io_backend.h"
#include "core/clock.h"
#include "core/uart_access.h"
#include "core/uart_registers.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/line_pulse_checks.h"
#include "tests/vm/guest/report.h"
#include "tests/vm/guest/transmit_checks.h"

namespace {

std::string statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    return "?";
}

const char* kindName(kv::BackendKind kind) {
    switch (kind) {
        case kv::BackendKind::Simulated:
            return "sim";
        case kv::BackendKind::Driver:
            return "driver";
        case kv::BackendKind::Direct:
            return "direct";
        default:
            return "auto";
    }
}

// The backend named as --backend names it.
kv::BackendOptions backendNamed(const std::string& name) {
    kv::BackendOptions options;
    options.backend = kv::backendKindNamed(name);
    return options;
}

// The registers and the serial component as the program puts them together.
std::unique_ptr<kv::Hardware> makeHardware(const char* option, const kv::DirectIoAccess& access) {
    static const kv::SteadyClock clock;
    const kv::BackendOptions options = backendNamed(option);
    std::unique_ptr<kv::Hardware> hw = kv::makeHardware(options, clock, &access);
    kv::vm::Step step(std::string("backend_") + option);
    step.put("kind", kindName(hw->backend.kind));
    step.put("label", hw->backend.label);
    step.put("notice", hw->backend.notice.empty() ? "-" : hw->backend.notice);
    return hw;
}

// OUT1 and OUT2 belong to the driver: set them in the modem control register itself.
void setDriverOwnedLines(std::uint16_t modemControlPort, std::uint8_t bits) {
    const std::uint8_t owned = kv::uart::kMcrOut1 | kv::uart::kMcrOut2;
    outb(static_cast<std::uint8_t>((inb(modemControlPort) & ~owned) | bits), modemControlPort);
}

// The console UART's format and modem control, put back after the sequences ran on it.
struct UartSettings {
    std::uint8_t lcr, dll, dlm, mcr;
};

UartSettings saveUart(std::uint16_t base) {
    UartSettings s{};
    s.lcr = inb(base + kv::uart::kLineControl);
    s.mcr = inb(base + kv::uart::kModemControl);
    outb(s.lcr | kv::uart::kLcrDivisorLatch, base + kv::uart::kLineControl);
    s.dll = inb(base + kv::uart::kDivisorLow);
    s.dlm = inb(base + kv::uart::kDivisorHigh);
    outb(s.lcr, base + kv::uart::kLineControl);
    return s;
}

void restoreUart(std::uint16_t base, const UartSettings& s) {
    outb(s.lcr | kv::uart::kLcrDivisorLatch, base + kv::uart::kLineControl);
    outb(s.dll, base + kv::uart::kDivisorLow);
    outb(s.dlm, base + kv::uart::kDivisorHigh);
    outb(s.lcr, base + kv::uart::kLineControl);
    outb(s.mcr, base + kv::uart::kModemControl);
}

// Output 1 on the driver backend as a user of the serial ports' group, without privileges, as
// the program usually runs. Only the permission for COM2..COM4's I/O ports is kept from root,
// for the rig's own step markers and register reads: the instrument uses none of it.
int runAsUser(const char* ids, int argc, char** argv) {
    unsigned uid = 0, gid = 0;
    if (std::sscanf(ids, "%u:%u", &uid, &gid) != 2 || uid == 0) {
        std::printf("usage: --user UID:GID (not root)\n");
        return 2;
    }
    bool permitted = true;
    for (std::size_t i = 1; i < kv::UartPortTable.size(); ++i)
        permitted = permitted && ioperm(kv::UartPortTable[i], 8, 1) == 0;
    const gid_t groups[] = {static_cast<gid_t>(gid)};
    if (!permitted || setgroups(1, groups) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
        std::printf("could not become user %u:%u: %s\n", uid, gid, std::strerror(errno));
        return 1;
    }
    QCoreApplication app(argc, argv);
    kv::vm::continueStepsFrom(200);
    {
        kv::vm::Step step("user");
        step.put("uid", static_cast<long>(getuid()));
        step.put("euid", static_cast<long>(geteuid()));
        step.put("cap_eff", statusField("CapEff"));
        step.put("cap_prm", statusField("CapPrm"));
    }
    try {
        static const kv::SteadyClock clock;
        const std::unique_ptr<kv::Hardware> hw =
            kv::makeHardware(backendNamed("driver"), clock, nullptr);
        kv::vm::checkTrainAgainAfterStop("user", *hw->backend.registers, *hw->comm, hw->devices);
    } catch (const std::exception& e) {
        std::printf("KV 0 failure message=%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(60);  // the host kills the whole machine later; this ends a hung program sooner
    if (argc == 3 && std::strcmp(argv[1], "--user") == 0) return runAsUser(argv[2], argc, argv);
    // Before any thread exists, as the program does it.
    const kv::DirectIoAccess access = kv::acquireDirectIo();
    std::printf("KV 0 acquire granted=%d cap_eff=%s cap_prm=%s\n", access.granted ? 1 : 0,
                statusField("CapEff").c_str(), statusField("CapPrm").c_str());
    if (!access.granted) {
        std::printf("direct I/O refused: %s\n", access.notice.c_str());
        return 1;  // the step markers need the ports too
    }
    QCoreApplication app(argc, argv);
    try {
        makeHardware("auto", access);
        const std::unique_ptr<kv::Hardware> direct = makeHardware("direct", access);
        const std::unique_ptr<kv::Hardware> driver = makeHardware("driver", access);
        kv::UartRegisters& directRegisters = *direct->backend.registers;
        kv::UartRegisters& driverRegisters = *driver->backend.registers;

        // The direct backend first, while nothing else holds the devices open.
        for (int port = 2; port <= 4; ++port) {
            kv::vm::checkRegisterSequences("direct", directRegisters, port);
            kv::vm::checkLoopbackInputs("direct", directRegisters, port);
        }
        kv::vm::checkConsoleRefused("direct", directRegisters);
        {
            // COM1's addresses too, through a guard that sees no console (an empty sysfs);
            // the console is quiet meanwhile, since the report goes to a file.
            const std::uint16_t com1 = kv::UartPortTable[0];
            const UartSettings console = saveUart(com1);
            kv::DirectIoBackend unguarded(access.io, kv::ConsoleGuard("/tmp/no-sysfs"));
            kv::vm::checkRegisterSequences("unguarded", unguarded, 1);
            restoreUart(com1, console);
        }
        kv::vm::checkSingleTrains("direct", directRegisters, *direct->comm, direct->devices);
        kv::vm::checkBursts("direct", directRegisters, *direct->comm, direct->devices);

        {
            const std::unique_ptr<kv::Hardware> fresh = makeHardware("driver", access);
            kv::vm::checkUntouchedDriverStart(*fresh->backend.registers, *fresh->comm,
                                              fresh->devices);
        }

        for (int port = 2; port <= 4; ++port) {
            kv::vm::checkDriverFormats(driverRegisters, port);
            kv::vm::checkLoopbackInputs("driver", driverRegisters, port, setDriverOwnedLines);
        }
        kv::vm::checkOneChangePerOperation(driverRegisters, 2);
        kv::vm::checkEdgeTiming(driverRegisters, 3);
        kv::vm::checkConsoleRefused("driver", driverRegisters);
        kv::vm::checkConsoleCommRefused(*driver->comm);
        kv::vm::checkSingleTrains("driver", driverRegisters, *driver->comm, driver->devices);
        kv::vm::checkContinuous("driver", driverRegisters, *driver->comm, driver->devices);
        for (const char* backend : {"direct", "driver"})
            kv::vm::checkNoUnaskedLineChanges(backend, access);
    } catch (const std::exception& e) {
        std::printf("KV 0 failure message=%s\n", e.what());
        return 1;
    }
    return 0;
}
