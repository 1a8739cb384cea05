/*
 * Builds the string of characters whose frames carry a wanted number of periods, using the pattern
 * row and periods per character already stored in the state.
 */
#include "generator/engine/tx_string.h"

#include "core/checked.h"
#include "core/failure.h"

namespace kv {

void buildTxString(InstrumentState& state, std::int32_t n, TrainKind kind) {
    if (state.PeriodsPerChar == 0) throw Failure("EDivByZero", "Division by zero");
    const std::int32_t perChar = state.PeriodsPerChar;
    std::int32_t whole = n / perChar;
    const std::int32_t r = n % perChar;  // truncating toward zero
    if (kind == TrainKind::Single) {
        whole = toU16(whole);
    } else if (n < 0) {
        failRangeCheck();
    }
    toU16(r);
    // With PeriodsPerChar 5 and n = 12, this gives two copies of Pattern[0], and the next line
    // adds Pattern[2].
    state.TxString.assign(whole > 0 ? static_cast<std::size_t>(whole) : 0,
                          static_cast<char>(state.Pattern[0]));
    if (r > 0) state.TxString += static_cast<char>(state.Pattern[r]);
}

void buildContinuousTxString(InstrumentState& state) {
    state.TxString.assign(kContinuousChars, static_cast<char>(state.Pattern[0]));
}

}  // namespace kv
