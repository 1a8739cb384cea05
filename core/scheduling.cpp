/*
 * Turns a scheduling result into a sentence for the user or a short key for files, and reads the
 * key back. The key carries only the kind and the real-time priority, so the reason must travel
 * separately and is supplied again on reading.
 */
#include "core/scheduling.h"

#include <charconv>

#include "core/translate.h"

namespace kv {

std::string schedulingText(const Scheduling& s) {
    switch (s.kind) {
        case Scheduling::Kind::Realtime:
            return withArguments(translate("Scheduling", "реальное время, приоритет %1"),
                                 {std::to_string(s.priority)});
        case Scheduling::Kind::Normal:
            return s.reason.empty()
                       ? translate("Scheduling", "обычный приоритет")
                       : withArguments(translate("Scheduling", "обычный приоритет: %1"),
                                       {s.reason});
        case Scheduling::Kind::Unknown:
            break;
    }
    return {};
}

std::string schedulingKey(const Scheduling& s) {
    switch (s.kind) {
        case Scheduling::Kind::Realtime:
            return "fifo:" + std::to_string(s.priority);
        case Scheduling::Kind::Normal:
            return "other";
        case Scheduling::Kind::Unknown:
            break;
    }
    return {};
}

Scheduling schedulingFromKey(std::string_view key, std::string reason) {
    if (key == "other") return Scheduling::normal(std::move(reason));
    constexpr std::string_view kFifo = "fifo:";
    // substr clamps to the key's length, so a key shorter than the prefix just fails the
    // comparison.
    if (key.substr(0, kFifo.size()) != kFifo) return {};
    const std::string_view digits = key.substr(kFifo.size());
    int priority = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), priority);
    // The number must fill the rest of the key and lie in 1..99: "fifo:10" gives priority 10,
    // while "fifo:", "fifo:10x" and "fifo:100" give Unknown.
    if (error != std::errc{} || end != digits.data() + digits.size() || priority < 1 ||
        priority > 99)
        return {};
    return Scheduling::realtime(priority);
}

}  // namespace kv
