#pragma once

#include <cstdint>

#include "core/backends/simulated_uart.h"

namespace kv {

// Input patterns that make live traces on a machine without a port.

// The four inputs as square waves at four different rates, counting in binary: input 4 (RI)
// toggles every 200 ms, input 3 (CTS) every 400 ms, input 2 (DSR) every 800 ms, input 1 (DCD)
// every 1600 ms. Time is counted from startNs.
SimulatedUart::InputScript demoInputScript(std::int64_t startNs = 0);

// Every UART of the simulation gets the demo pattern.
void applyDemoInputs(SimulatedUart& uart);

}  // namespace kv
