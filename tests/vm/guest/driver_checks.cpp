/*
 * Exercises UartAccess on one port, or a ThgComm, and reports what came of each operation through
 * Step objects. Each UartAccess check builds its own InstrumentState, puts the port number in it
 * and derives the base before the first access. Exceptions from the operations under test are
 * caught and written as text, so one failing operation does not keep the next from running.
 */
#include <exception>
#include <string>

#include "core/backends/console_guard.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

namespace {

void noMessageBox(const std::string&, const std::string&) {}

struct Format {
    std::uint16_t divisor;
    std::uint8_t lineControl;
};

}  // namespace

void checkDriverFormats(UartRegisters& registers, int port) {
    InstrumentState state;
    state.PortNumber = static_cast<std::uint16_t>(port);
    UartAccess uart(state, registers, noMessageBox);
    uart.deriveUartBase();
    // The generator's frames, a divisor the driver's bit rate alone cannot reach and the
    // extremes of the latch.
    const Format formats[] = {{1000, 0x03}, {60000, 0x1F}, {7, 0x2F}, {1, 0x01}, {65535, 0x03}};
    for (const Format& f : formats) {
        Step step("format_driver_com" + std::to_string(port) + "_" + std::to_string(f.divisor));
        // Written before the attempt, so that a failed step still tells which line control value
        // was asked for.
        step.putHex("lcr", f.lineControl);
        try {
            uart.programLineFormat(f.divisor, f.lineControl);
        } catch (const std::exception& e) {
            step.put("failure", e.what());
        }
    }
}

void checkOneChangePerOperation(UartRegisters& registers, int port) {
    InstrumentState state;
    state.PortNumber = static_cast<std::uint16_t>(port);
    UartAccess uart(state, registers, noMessageBox);
    uart.deriveUartBase();
    // Gives the sequence a known start: 00, then 11, 00, 10, 01 and one toggle of each line. Every
    // operation builds on the levels left by the one before, so reordering them could leave one
    // with nothing to change.
    uart.writeModemControl(false, false);
    // Each changes the lines; the first, second and fourth change both at once.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"levels_11", [&] { uart.writeModemControl(true, true); }},
        {"levels_00", [&] { uart.writeModemControl(false, false); }},
        {"levels_10", [&] { uart.writeModemControl(true, false); }},
        {"levels_01", [&] { uart.writeModemControl(false, true); }},
        {"toggle_dtr", [&] { uart.toggleModemControl(uart::kMcrDtr); }},
        {"toggle_rts", [&] { uart.toggleModemControl(uart::kMcrRts); }},
    };
    for (const auto& [name, operation] : operations) {
        Step step("mcr_driver_com" + std::to_string(port) + "_" + name);
        try {
            operation();
        } catch (const std::exception& e) {
            step.put("failure", e.what());
        }
        // Outside the try, so the software copy of the register is reported after a failed
        // operation too.
        step.putHex("shadow", state.ModemControl);
    }
    uart.writeModemControl(false, false);
}

void checkConsoleRefused(const char* backend, UartRegisters& registers) {
    InstrumentState state;
    state.PortNumber = 1;
    UartAccess uart(state, registers, noMessageBox);
    uart.deriveUartBase();
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"status", [&] { uart.readModemStatus(); }},
        {"levels", [&] { uart.writeModemControl(true, true); }},
        {"toggle", [&] { uart.toggleModemControl(uart::kMcrDtr); }},
        {"format", [&] { uart.programLineFormat(1000, 0x03); }},
    };
    Step step(std::string("console_") + backend);
    for (const auto& [name, operation] : operations) {
        // Stays "done" only when the operation returns without throwing; otherwise the exception's
        // text replaces it.
        std::string outcome = "done";
        try {
            operation();
        } catch (const std::exception& e) {
            outcome = e.what();
        }
        step.put(name, outcome);
    }
}

void checkConsoleCommRefused(ThgComm& comm) {
    Step step("console_comm");
    comm.setCommPort(1);
    std::string outcome = "opened";
    try {
        comm.open();
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    step.put("open", outcome);
    // Asked before close(), which would hide a port left open by a failed open().
    step.put("is_open", comm.isOpen() ? 1 : 0);
    comm.close();
}

}  // namespace kv::vm
