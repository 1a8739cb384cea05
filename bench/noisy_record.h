#pragma once

#include <cstddef>
#include <cstdint>

#include "analyzer/engine/record/capture_record.h"
#include "core/uart_registers.h"

namespace kv::bench {

// A 1 ms capture with the timer's jitter: input 1 a fast square wave, input 2 a slower one,
// input 3 short pulses, input 4 noise; sweeps of 10,000 clocks on port 2.
inline void fillNoisyRecord(CaptureRecord& r, std::size_t samples) {
    std::int64_t t = 1'000'000'000;
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < samples; ++i) {
        if (i % 10'000 == 0) {
            SweepSettings s;
            s.clockPeriodMs = 1;
            s.clockCount = 10'000;
            s.port = 2;
            r.beginSweep(s);
        }
        noise = noise * 1103515245u + 12345u;
        t += 1'000'000 + static_cast<std::int64_t>(noise % 40'000) - 20'000;
        std::uint8_t status = 0;
        if (i / 3 % 2 == 1) status |= uart::kMsrDcd;
        if (i / 50 % 2 == 1) status |= uart::kMsrDsr;
        if (i % 97 == 0) status |= uart::kMsrCts;
        if ((noise >> 20) % 3 == 0) status |= uart::kMsrRi;
        r.append(t, status, TickPace::OnTime);
    }
}

}  // namespace kv::bench
