/*
 * Builds the record on the first call; later calls return the same object.
 */
#include "core/instrument_state.h"

namespace kv {

InstrumentState& instrumentState() {
    static InstrumentState state;
    return state;
}

}  // namespace kv
