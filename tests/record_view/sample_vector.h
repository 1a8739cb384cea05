/*
 * An in-memory record that tests fill through add or by editing its open fields, then hand to the
 * summaries and searches as kv::TimedSamples.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <set>

#include "analyzer/engine/record_view/timed_samples.h"

// Kept samples as a plain deque: appended at the back, dropped from the front.
struct SampleVector : kv::TimedSamples {
    std::deque<kv::TimedSample> samples;
    // Only dropOldest raises this, so clearing samples directly leaves firstNumber() unchanged;
    // after dropping 3 of 10, index 0 is number 3.
    std::uint64_t dropped = 0;
    std::int64_t periodNs = 1'000'000;
    std::set<std::uint32_t> triggered;

    void add(std::int64_t timeNs, std::uint8_t status, std::uint32_t sweep = 0) {
        samples.push_back({timeNs, status, sweep});
    }
    void add(const kv::TimedSample& sample) { samples.push_back(sample); }
    // count must not exceed size(), since pop_front on an empty deque is undefined.
    void dropOldest(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) samples.pop_front();
        dropped += count;
    }

    std::size_t size() const override { return samples.size(); }
    kv::TimedSample at(std::size_t index) const override { return samples[index]; }
    std::uint64_t firstNumber() const override { return dropped; }
    // The same hold applies whichever sweep is asked about.
    std::int64_t lastHoldNs(std::uint32_t) const override { return periodNs; }
    bool sweepTriggered(std::uint32_t sweep) const override { return triggered.count(sweep) != 0; }
};
