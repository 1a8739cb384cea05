#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/backends/sim_transmitter.h"
#include "core/clock.h"
#include "core/translate.h"
#include "core/uart_registers.h"
#include "generator/serial/comm_channel.h"
#include "generator/serial/scheduler.h"

namespace kv {

// The format a simulated UART is programmed with at the moment of asking.
using SimFormatSource = std::function<LineFormat(std::uint16_t base)>;

// COM<n> as the transmit line of the simulated UART at UartPortTable[n - 1]. Bytes go onto the
// line's timeline in the format the UART holds when they are handed over; the transmit-empty
// event comes at the exact time the last bit leaves, by the injected clock and scheduler.
class SimulatedChannel final : public CommChannel {
  public:
    SimulatedChannel(SimFormatSource formatOf, SimTransmitLines& lines, const Clock& clock,
                     Scheduler& scheduler);
    ~SimulatedChannel() override;

    void open(int port, const CommOpenSettings& settings) override;
    void close() override;
    void write(const std::string& bytes) override;
    void flush() override;
    void setListener(std::function<void()> txEmpty,
                     std::function<void(const Failure&)> failure) override;
    std::string deviceName() const override { return translate("SimulatedChannel", "симуляция"); }

    // The line of the open port (nullptr while closed).
    const SimTransmitter* line() const { return line_; }

  private:
    void cancelEvent();

    SimFormatSource formatOf_;
    SimTransmitLines& lines_;
    const Clock& clock_;
    Scheduler& scheduler_;
    std::uint16_t base_ = 0;
    SimTransmitter* line_ = nullptr;
    bool eventDue_ = false;
    Scheduler::Ticket ticket_ = 0;
    std::function<void()> txEmpty_;
};

}  // namespace kv
