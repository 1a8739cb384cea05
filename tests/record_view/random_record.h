#pragma once

#include <cstdint>
#include <random>

#include "tests/record_view/sample_vector.h"

// Irregular samples for checking the summaries against a plain walk: ticks of uneven length,
// sweeps that begin now and then (some before the last one's hold has run out), levels that
// change often on input 1 and rarely on the others, unknown levels and glitch marks here and
// there.
struct RandomRecord {
    std::mt19937 random{5};
    std::int64_t t = 1'000'000'000;
    std::uint32_t sweep = 0;
    std::uint8_t status = 0;

    void grow(SampleVector& v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (random() % 3'000 == 0) ++sweep;
            t += 200'000 + static_cast<std::int64_t>(random() % 1'600'000);
            if (random() % 3 == 0) status ^= 0x80;
            if (random() % 200 == 0) status ^= static_cast<std::uint8_t>(0x10 << (random() % 4));
            kv::TimedSample s{t, status, sweep};
            if (random() % 5'000 == 0)
                s.unknown = static_cast<std::uint8_t>(0x10 << (random() % 4));
            if (random() % 4'000 == 0) s.flags = static_cast<std::uint8_t>(1u << (random() % 4));
            v.add(s);
        }
    }
};
