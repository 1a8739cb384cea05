/*
 * Runs the UART access layer over a given register backend at one COM port and reports the results
 * as steps. One check walks through line format, modem control and status; the other raises the
 * modem outputs in loopback and reports the raw status beside what the analyzer shows for it. Each
 * builds its own InstrumentState and calls deriveUartBase before the first register access, since
 * the register addresses come from that base. The state is shared by the access layer and the
 * analyzer engine.
 */
#include <array>
#include <string>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/plain_analyzer_view.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

namespace {

void noMessageBox(const std::string&, const std::string&) {}

// For example, "raw", "format" and 2 give "format_raw_com2".
std::string portName(const char* backend, const char* what, int port) {
    return std::string(what) + "_" + backend + "_com" + std::to_string(port);
}

// The main window's controls as the analyzer reads them: a single sweep of one sample.
struct OneSampleView final : PlainAnalyzerView {
    OneSampleView() {
        run = RunButton::Single;
        clockPeriod = clockCount = analysisPeriod = "1";
        timerInterval = 1;
    }
};

// Inputs 1..4 as the analyzer shows them after one sample: "1" for a "¯" trace, "0" for "_",
// then the lamps, "R" (red, high) or "B" (blue, low).
std::string sampleInputs(InstrumentState& state, UartAccess& uart) {
    OneSampleView view;
    const SteadyClock clock;
    AnalyzerEngine engine(state, uart, view, clock);
    engine.startRun();
    // The tick is called directly, so no timer or event loop is needed.
    engine.onSamplingTick();
    std::string shown;
    // A trace whose size is not 1 shows as "?", so a missed or doubled sample cannot pass for a
    // level. Inputs 1 and 3 high with matching lamps give "1010/RBRB".
    for (const Trace& t : engine.traces())
        shown += t.size() != 1 ? "?" : t.text() == kTraceHigh ? "1" : "0";
    shown += "/";
    for (LampColour c : view.lampColours)
        shown += c == LampColour::Red ? "R" : c == LampColour::Blue ? "B" : "?";
    return shown;
}

}  // namespace

void checkRegisterSequences(const char* backend, UartRegisters& registers, int port) {
    InstrumentState state;
    state.PortNumber = static_cast<std::uint16_t>(port);
    UartAccess uart(state, registers, noMessageBox);
    uart.deriveUartBase();
    {
        // Each block holds one Step, whose destructor ends it, so the register accesses of one
        // sequence are not counted in the next.
        Step step(portName(backend, "format", port));
        step.putHex("base", state.UartBase);
        uart.programLineFormat(1000, 0x03);
    }
    {
        Step step(portName(backend, "levels", port));
        // From both lines off, each call changes one argument only, so a wrong bit can be told
        // from its write.
        uart.writeModemControl(false, false);
        uart.writeModemControl(true, false);
        uart.writeModemControl(true, true);
        step.putHex("shadow", state.ModemControl);
    }
    {
        Step step(portName(backend, "toggles", port));
        // Drops the value left by the levels step, so that the toggles start from a known state.
        // Only the field is set; no register is written here.
        state.ModemControl = 0;
        uart.toggleModemControl(uart::kMcrDtr);
        uart.toggleModemControl(uart::kMcrDtr);
        step.putHex("shadow", state.ModemControl);
    }
    {
        Step step(portName(backend, "status", port));
        step.putHex("msr", uart.readModemStatus());
    }
}

void checkLoopbackInputs(const char* backend, UartRegisters& registers, int port,
                         const OwnedLinesSetter& ownedLines) {
    InstrumentState state;
    state.PortNumber = static_cast<std::uint16_t>(port);
    UartAccess uart(state, registers, noMessageBox);
    uart.deriveUartBase();
    // On a 16550, loopback feeds the modem outputs back to the status inputs: DTR to DSR, RTS to
    // CTS, OUT1 to RI and OUT2 to DCD. Each input can so be raised without a cable.
    const std::uint16_t mcr = state.UartBase + uart::kModemControl;
    const std::array<std::pair<const char*, std::uint8_t>, 6> lines{{
        {"none", 0},
        {"dtr", uart::kMcrDtr},
        {"rts", uart::kMcrRts},
        {"out1", uart::kMcrOut1},
        {"out2", uart::kMcrOut2},
        {"all", uart::kMcrDtr | uart::kMcrRts | uart::kMcrOut1 | uart::kMcrOut2},
    }};
    // One step spans all six patterns and the final reset, as it ends when the function returns.
    Step step(portName(backend, "loopback", port));
    for (const auto& [name, bits] : lines) {
        registers.writeRegister(mcr, uart::kMcrLoop | bits);
        // The setter is optional and gets the OUT1 and OUT2 bits alone: none for "dtr", both for
        // "all".
        if (ownedLines) ownedLines(mcr, bits & (uart::kMcrOut1 | uart::kMcrOut2));
        // The low four bits of a 16550's status are change flags that a read clears; the levels
        // are the high four, 0x20 for "dtr".
        step.putHex(std::string("msr_") + name, uart.readModemStatus());
        step.put(std::string("in_") + name, sampleInputs(state, uart));
    }
    // Ends loopback and drops the outputs, so that later checks do not start in loopback.
    registers.writeRegister(mcr, 0);
    if (ownedLines) ownedLines(mcr, uart::kMcrOut2);
}

}  // namespace kv::vm
