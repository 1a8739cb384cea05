#include "app/hardware.h"

#include <sys/ioctl.h>

#include <mutex>

#include "core/backends/direct_io_backend.h"
#include "core/backends/serial_driver_backend.h"
#include "core/backends/serial_line_format.h"
#include "core/backends/sim_line_status.h"
#include "core/instrument_lock.h"
#include "core/uart_access.h"
#include "generator/serial/comm_factory.h"

namespace kv {

namespace {

// The serial component shares the open the register backend holds of each device: another open
// of a tty would raise DTR and RTS at every start of output 1.
HeldDeviceSource heldDevices(Hardware& hw) {
    if (auto* driver = dynamic_cast<SerialDriverBackend*>(hw.backend.registers.get()))
        return [driver](int port) {
            const std::lock_guard lock(instrumentLock());  // the sampling thread reads it
            return driver->shareDevice(port);
        };
    // Direct register access holds the devices the component uses here: the backend itself
    // opens none (see SerialDeviceHolds). What a device's first open raises is put back to the
    // levels the instrument had written into the modem control register.
    UartRegisters& registers = *hw.backend.registers;
    if (auto* direct = dynamic_cast<DirectIoBackend*>(&registers))
        direct->setChangeCountSource([&holds = hw.holds, &devices = hw.devices](int port) {
            return holds.changeCounts(devices.devicePath(port));
        });
    return [&holds = hw.holds, &devices = hw.devices, &registers](int port) {
        const std::lock_guard lock(instrumentLock());
        const auto modemControl =
            static_cast<std::uint16_t>(UartPortTable[port - 1] + uart::kModemControl);
        const int highBefore = tty::modemLinesFromControl(registers.readRegister(modemControl)) &
                               (TIOCM_DTR | TIOCM_RTS);
        return holds.share(port, devices.devicePath(port), highBefore);
    };
}

}  // namespace

std::unique_ptr<Hardware> makeHardware(const BackendOptions& options, const Clock& clock,
                                       const DirectIoAccess* directIo) {
    auto hw = std::make_unique<Hardware>();
    BackendEnvironment environment;
    environment.directIo = directIo;
    hw->backend = makeBackend(options, clock, environment);
    hw->scheduler = std::make_unique<QtScheduler>(clock);
    if (SimulatedUart* sim = hw->backend.simulation) {
        attachTransmitLines(*sim, hw->lines);
        hw->comm = makeSimulatedComm(*sim, hw->lines, clock, *hw->scheduler);
    } else {
        // Direct register access still sends through the driver: only it owns the transmitter.
        hw->devices = options.devices;
        // The transmit-empty event waits for the line as the instrument programmed it.
        const UartRegisters& registers = *hw->backend.registers;
        LineFormatSource formatOf = [&registers](int port) {
            return registers.programmedFormat(UartPortTable[port - 1]);
        };
        hw->comm = makeDriverComm(hw->devices, hw->guard, heldDevices(*hw), std::move(formatOf));
    }
    return hw;
}

}  // namespace kv
