#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/simulated_channel.h"
#include "tests/generator/fakes.h"
#include "tests/support/unexpected_boxes.h"

namespace kv::test {

// The windows show numbers with the user's decimal separator; the tests are a Russian user.
class RussianUser : public ::testing::Environment {
  public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};
inline const auto* const russianUser = ::testing::AddGlobalTestEnvironment(new RussianUser);

// What the output lines window works on, as the program entry makes it on the simulation:
// COM2 selected, the simulated UART and transmit line on a fake clock; error boxes recorded.
struct SimulatedOutputs {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SimTransmitLines lines;
    SimulatedUart regs{clock};
    InstrumentState state;
    UartAccess uart{state, regs, showMessageBox};
    ThgComm comm{std::make_unique<SimulatedChannel>(formatsOf(regs), lines, clock, scheduler)};
    std::vector<std::string> boxes;
    FailurePresenterScope presenter{[this](const std::string& text) { boxes.push_back(text); }};

    SimulatedOutputs() { state.PortNumber = 2; }
};

}  // namespace kv::test
