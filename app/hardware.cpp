#include "app/hardware.h"

#include "core/backends/demo_inputs.h"
#include "generator/serial/comm_factory.h"

namespace kv {

std::unique_ptr<Hardware> makeHardware(const BackendOptions& options, const Clock& clock,
                                       const DirectIoAccess* directIo) {
    auto hw = std::make_unique<Hardware>();
    BackendEnvironment environment;
    environment.directIo = directIo;
    hw->backend = makeBackend(options, clock, environment);
    if (SimulatedUart* sim = hw->backend.simulation) {
        hw->scheduler = std::make_unique<QtScheduler>(clock);
        hw->comm = makeSimulatedComm(*sim, hw->lines, clock, *hw->scheduler);
    } else {
        // Direct register access still sends through the driver: only it owns the transmitter.
        hw->comm = makeDriverComm(options.devices, hw->guard);
    }
    return hw;
}

}  // namespace kv
