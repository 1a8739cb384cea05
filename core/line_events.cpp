#include "core/line_events.h"

namespace kv {

std::uint8_t hiddenChanges(const LineLook& before, const LineLook& after, bool riTrailingOnly) {
    std::uint8_t flags = 0;
    for (std::size_t i = 0; i < kLineInputBits.size(); ++i) {
        const std::uint8_t bit = kLineInputBits[i];
        const bool was = (before.status & bit) != 0, is = (after.status & bit) != 0;
        const bool trailingOnly = riTrailingOnly && bit == uart::kMsrRi;
        // The changes the two looks account for, as this input's bit and counter count them.
        const std::uint32_t visible = trailingOnly ? (was && !is ? 1 : 0) : (was != is ? 1 : 0);
        bool hidden = (after.status & kLineDeltaBits[i]) != 0 && visible == 0;
        if (before.counts && after.counts)
            hidden = hidden || (*after.counts)[i] - (*before.counts)[i] > visible;
        if (hidden) flags |= static_cast<std::uint8_t>(1u << i);
    }
    return flags;
}

}  // namespace kv
