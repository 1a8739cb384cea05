#pragma once

#include <array>
#include <cstddef>

#include "analyzer/engine/analyzer_view.h"

namespace kv::trigger_window {

// The trigger window's controls by what they are, each with its name in the design (its
// objectName). The window is built from these and the tests find its controls by them.
// The source buttons in the order of TriggerSource: inputs 1..4, the clocks of outputs 2 and 3.
inline constexpr std::array<const char*, 6> kSourceButtons{
    "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5", "SpeedButton6"};
inline constexpr const char* kRisingButton = "SpeedButton7";   // "По фронту"
inline constexpr const char* kFallingButton = "SpeedButton8";  // "По спаду"

// The source as an index of kSourceButtons.
constexpr std::size_t slot(TriggerSource source) {
    return static_cast<std::size_t>(source);
}

}  // namespace kv::trigger_window
