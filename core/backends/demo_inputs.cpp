#include "core/backends/demo_inputs.h"

#include "core/uart_access.h"

namespace kv {

SimulatedUart::InputScript demoInputScript(std::int64_t startNs) {
    return [startNs](std::int64_t nowNs) -> std::uint8_t {
        constexpr std::int64_t kStepNs = 200'000'000;
        std::int64_t step = (nowNs - startNs) / kStepNs;
        if (nowNs < startNs) step = 0;
        std::uint8_t lines = 0;
        if (step & 1) lines |= uart::kMsrRi;
        if (step & 2) lines |= uart::kMsrCts;
        if (step & 4) lines |= uart::kMsrDsr;
        if (step & 8) lines |= uart::kMsrDcd;
        return lines;
    };
}

void applyDemoInputs(SimulatedUart& uart) {
    const std::int64_t start = uart.clock().nowNs();
    for (std::uint16_t base : UartPortTable) uart.setInputScript(base, demoInputScript(start));
}

}  // namespace kv
