#pragma once

#include <cstdint>
#include <string>

#include "core/instrument_state.h"

namespace kv {

// A single train checks both the count of whole characters and the remainder as 16-bit values;
// a burst checks the remainder and refuses a negative size.
enum class TrainKind { Single, Burst };

// TxString := (n div PeriodsPerChar) copies of Pattern element 1, then the tail element for a
// remainder r > 0: n periods of the current shape.
void buildTxString(InstrumentState& state, std::int32_t n, TrainKind kind);

// The continuous wave: 220 characters of Pattern element 1.
inline constexpr int kContinuousChars = 220;
void buildContinuousTxString(InstrumentState& state);

}  // namespace kv
