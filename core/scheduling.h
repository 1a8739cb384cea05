#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The scheduling a time-keeping thread got (the sampler, a pattern's pacing, the line watcher,
// the generator's timers): real time at a SCHED_FIFO priority, or the ordinary scheduler and
// why. A sweep keeps the one its sampler had, so that its timing figures can be read with it.
struct Scheduling {
    enum class Kind : std::uint8_t {
        Unknown,   // nobody asked (a sweep read from an older file, a test's own timer)
        Realtime,  // SCHED_FIFO at `priority`
        Normal     // the ordinary scheduler; `reason` says why real time was not had
    };
    Kind kind = Kind::Unknown;
    int priority = 0;
    std::string reason;

    static Scheduling realtime(int priority) { return {Kind::Realtime, priority, {}}; }
    static Scheduling normal(std::string reason) { return {Kind::Normal, 0, std::move(reason)}; }
    bool isRealtime() const { return kind == Kind::Realtime; }
    bool operator==(const Scheduling&) const = default;
};

// "реальное время, приоритет 10", "обычный приоритет: <причина>"; empty when not known.
std::string schedulingText(const Scheduling& scheduling);

// One ASCII word for files: "fifo:10", "other" (the reason goes apart); empty when not known.
std::string schedulingKey(const Scheduling& scheduling);
// The key read back, with the reason kept apart in the file; Unknown for anything else.
Scheduling schedulingFromKey(std::string_view key, std::string reason = {});

}  // namespace kv
