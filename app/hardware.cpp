#include "app/hardware.h"

#include "core/backends/sim_line_status.h"
#include "core/uart_access.h"
#include "generator/serial/comm_factory.h"

namespace kv {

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
        std::function<void(int)> beforeOpen;
        if (hw->backend.kind == BackendKind::Driver) {
            // The register backend keeps its own handle on each device; it must have it before
            // the component's exclusive open, or a later open of its own would be refused.
            // Reading the modem status is harmless and makes it open the device.
            UartRegisters& registers = *hw->backend.registers;
            beforeOpen = [&registers](int port) {
                try {
                    registers.readRegister(
                        static_cast<std::uint16_t>(UartPortTable[port - 1] + uart::kModemStatus));
                } catch (const std::exception&) {
                    // The component's own open reports what is wrong with the device.
                }
            };
        } else {
            // The kernel's last close of the device would clear the modem control register the
            // instrument writes directly: a handle kept open makes "Стоп" leave it alone.
            beforeOpen = [&holds = hw->holds, &devices = hw->devices](int port) {
                holds.hold(devices.devicePath(port));
            };
        }
        // The transmit-empty event waits for the line as the instrument programmed it.
        const UartRegisters& registers = *hw->backend.registers;
        LineFormatSource formatOf = [&registers](int port) {
            return registers.programmedFormat(UartPortTable[port - 1]);
        };
        hw->comm =
            makeDriverComm(hw->devices, hw->guard, std::move(beforeOpen), std::move(formatOf));
    }
    return hw;
}

}  // namespace kv
