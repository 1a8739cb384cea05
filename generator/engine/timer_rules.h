#pragma once

#include <cstdint>

#include "generator/engine/generator_view.h"

namespace kv {

// Interval first, then Resolution to the same value, then Enabled: the order every start keeps.
inline void startTimer(GeneratorTimer& timer, std::int32_t interval) {
    timer.setInterval(interval);
    timer.setResolution(interval);
    timer.setEnabled(true);
}

// A timer is stopped only when it runs.
inline void stopTimer(GeneratorTimer& timer) {
    if (timer.Enabled()) timer.setEnabled(false);
}

}  // namespace kv
