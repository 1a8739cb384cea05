#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "tests/generator/fakes.h"
#include "tests/support/failure_of.h"

namespace kv::test {

// The engine over fake controls, a recording register file and a fake port, created as the
// window creates it (port 2).
struct GeneratorFixture : ::testing::Test {
    InstrumentState state;
    FakeClock clock;
    SimulatedUart regs{clock};
    std::vector<std::string> boxes;
    UartAccess uart{state, regs, [this](const std::string& text, const std::string& caption) {
                        boxes.push_back(caption + ": " + text);
                    }};
    FakeSerialPort port;
    FakeGeneratorView view;
    std::vector<std::string> reported;
    GeneratorEngine engine{state, uart, port, view,
                           [this](const std::exception& e) { reported.push_back(e.what()); }};

    GeneratorFixture() {
        state.PortNumber = 2;
        engine.onWindowCreated();
        port.calls.clear();
        regs.clearAccessLog();
    }

    // Sets the pickers and runs their click handler, as a picker move does.
    void pickDigits(std::array<int, 5> digits) {
        view.digits = digits;
        engine.onDivisorPicked();
    }
};

}  // namespace kv::test
