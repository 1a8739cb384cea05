#pragma once

#include "core/backends/sim_transmitter.h"
#include "core/backends/simulated_uart.h"

namespace kv {

// Joins the simulated UARTs to their transmit lines, as the program runs them: the line status
// register tells what each line is doing at the UART's clock (holding register empty once the
// last queued byte has begun its frame, transmitter empty once its last bit has left), and a
// divisor and frame loaded while bytes wait re-time them, as on a real UART. Both must outlive
// the UART's use.
void attachTransmitLines(SimulatedUart& uart, SimTransmitLines& lines);

}  // namespace kv
