#include "generator/serial/transmit_stall_watch.h"

#include <utility>

#include "core/clock.h"
#include "core/uart_frame.h"

namespace kv {

TransmitStallWatch::TransmitStallWatch(const Clock& clock, Scheduler& scheduler, WireTime wireTime,
                                       Listener listener)
    : clock_(clock),
      scheduler_(scheduler),
      wireTime_(std::move(wireTime)),
      listener_(std::move(listener)) {}

TransmitStallWatch::~TransmitStallWatch() {
    cancel();
}

void TransmitStallWatch::sent(std::size_t bytes) {
    // As if the sends went out back to back: a burst timer keeps sending into a device that
    // never drains, and every burst would otherwise put the alarm off again.
    sentByNs_ = sentByNs_.value_or(clock_.nowNs()) + wireTime_(bytes);
    cancel();
    alarm_ = scheduler_.callAt(*sentByNs_ + kGraceMs * kNsPerMs, [this] { fire(); });
}

void TransmitStallWatch::settled() {
    cancel();
    sentByNs_.reset();
    if (!stalled_) return;
    stalled_ = false;
    if (listener_) listener_(false);
}

void TransmitStallWatch::cancel() {
    if (alarm_) scheduler_.cancel(*alarm_);
    alarm_.reset();
}

void TransmitStallWatch::fire() {
    alarm_.reset();
    if (stalled_ || !sentByNs_) return;
    stalled_ = true;
    if (listener_) listener_(true);
}

std::int64_t frameTimeNs(std::size_t bytes, std::uint16_t divisor, std::uint8_t lineControl) {
    return uart::halfBitsNs(
        static_cast<std::int64_t>(bytes) * uart::decodeLineControl(lineControl).halfBits(),
        divisor);
}

}  // namespace kv
