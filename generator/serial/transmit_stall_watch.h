#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/clock.h"
#include "core/translate.h"
#include "generator/serial/scheduler.h"

namespace kv {

// What the status bar says while output 1 stalls; translated where it is shown.
inline constexpr const char* kTransmitStallNotice = KV_TRANSLATE_NOOP(
    "TransmitStallWatch", "Выход 1 стоит: устройство не передаёт данные дольше расчётного времени");

// Notices a device that never sends what output 1 hands it (it never drains). Each send adds
// the time its frames take on the line at the programmed rate, counted from the first send not
// yet reported sent; when the transmit-empty event is kGraceMs later than that, the watch says
// the output stalls. The event, a flush or a close ends it. GUI thread only.
class TransmitStallWatch {
  public:
    static constexpr std::int64_t kGraceMs = 3000;

    // The time `bytes` frames take on the line at the rate and frame programmed now, in ns.
    using WireTime = std::function<std::int64_t(std::size_t bytes)>;
    // Called with true when the output starts to stall, false when it no longer does.
    using Listener = std::function<void(bool stalled)>;

    TransmitStallWatch(const Clock& clock, Scheduler& scheduler, WireTime wireTime,
                       Listener listener);
    ~TransmitStallWatch();
    TransmitStallWatch(const TransmitStallWatch&) = delete;
    TransmitStallWatch& operator=(const TransmitStallWatch&) = delete;

    void sent(std::size_t bytes);
    // Nothing is in flight any more: the event came, or the output was flushed or closed.
    void settled();
    bool stalled() const { return stalled_; }

  private:
    void cancel();
    void fire();

    const Clock& clock_;
    Scheduler& scheduler_;
    WireTime wireTime_;
    Listener listener_;
    std::optional<std::int64_t> sentByNs_;  // when the line could have sent all in flight
    std::optional<Scheduler::Ticket> alarm_;
    bool stalled_ = false;
};

// The wire time of `bytes` frames at 115200 / divisor bit/s in the frame of a line control value.
std::int64_t frameTimeNs(std::size_t bytes, std::uint16_t divisor, std::uint8_t lineControl);

}  // namespace kv
