/*
 * Turns each write into frames on a simulated line and one scheduled callback at their end time.
 * Opening claims the line from the shared set, and closing flushes it and gives it back. In
 * between, at most one event is due.
 */
#include "generator/serial/simulated_channel.h"

#include <cerrno>

#include "core/backends/serial_device_texts.h"
#include "core/uart_access.h"
#include "generator/serial/comm_failures.h"

namespace kv {

SimulatedChannel::SimulatedChannel(SimFormatSource formatOf, SimTransmitLines& lines,
                                   const Clock& clock, Scheduler& scheduler)
    : formatOf_(std::move(formatOf)), lines_(lines), clock_(clock), scheduler_(scheduler) {}

SimulatedChannel::~SimulatedChannel() {
    if (line_) close();
}

void SimulatedChannel::open(int port, const CommOpenSettings&) {
    if (line_) return;
    if (port < 1 || port > static_cast<int>(UartPortTable.size()))
        throw hgcomm::failure(noSuchPortText(port));
    const std::uint16_t base = UartPortTable[static_cast<std::size_t>(port - 1)];
    if (!lines_.acquire(base)) throw hgcomm::failure(openFailureText(port, deviceName(), EBUSY));
    base_ = base;
    line_ = &lines_.line(base);
}

void SimulatedChannel::close() {
    if (!line_) return;
    // Needs line_ still set: flush returns early without it, and the event would stay scheduled.
    flush();
    lines_.release(base_);
    line_ = nullptr;
}

void SimulatedChannel::write(const std::string& bytes) {
    if (!line_) return;
    // An empty write with nothing in flight keeps this time, so its event is due at once.
    std::int64_t endNs = clock_.nowNs();
    if (bytes.empty()) {
        if (eventDue_) return;  // the event of what is in flight stands for it
    } else {
        const LineFormat format = formatOf_(base_);
        endNs = line_->send(endNs, bytes, format.divisor, format.lineControl);
    }
    // A later send replaces the event, so two overlapping writes end in one callback, at the
    // second's end.
    cancelEvent();
    eventDue_ = true;
    ticket_ = scheduler_.callAt(endNs, [this] {
        // Cleared first, since the callback may write again and set it for a new event.
        eventDue_ = false;
        if (txEmpty_) txEmpty_();
    });
}

void SimulatedChannel::flush() {
    if (!line_) return;
    line_->flush(clock_.nowNs());
    cancelEvent();
}

void SimulatedChannel::setListener(std::function<void()> txEmpty,
                                   std::function<void(const Failure&)>) {
    // A simulated line cannot vanish, so there is never a failure to deliver.
    txEmpty_ = std::move(txEmpty);
}

void SimulatedChannel::cancelEvent() {
    if (eventDue_) scheduler_.cancel(ticket_);
    eventDue_ = false;
}

}  // namespace kv
