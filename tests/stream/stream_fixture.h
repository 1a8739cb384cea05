/*
 * Makes the test data and puts it where the tests need it. generatedCapture turns a seed into a
 * list of steps, each a sweep start or a sample. recordOf replays the list into memory and
 * writeSteps into a file's writer, so both hold the same capture and a difference between them
 * comes from how it was stored or read. TempFolder gives the files a place for as long as a test
 * runs, and the byte helpers read and write files raw.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/stream/stream_writer.h"

namespace kv::stream::testing {

// A folder of the test's own, removed with everything in it.
class TempFolder {
  public:
    // mkdtemp writes the name it chose over the X's, so it needs a string of its own that it may
    // change.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvillar-stream-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code the removal reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Only joins the path; nothing is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One thing a capture does, given to both a capture record and a record file.
struct Step {
    // True for the start of a sweep, where settings and backend count; false for a sample, where
    // only the sample does.
    bool sweep = false;
    SweepSettings settings;
    RecordBackend backend;
    StreamSample sample;
};

// A capture of several sweeps: 1 ms and 5 ms clocks, a triggered sweep, an edge capture with
// its own times, inputs that chatter, stay, are not known for a while, and glitch marks.
inline std::vector<Step> generatedCapture(unsigned seed, std::size_t samples,
                                          std::size_t sweepSamples = 2500) {
    // The steps depend on the order of the draws: one more or one fewer shifts everything after it
    // for the same seed.
    std::mt19937 random(seed);
    std::vector<Step> steps;
    std::int64_t t = 1'000'000'000;
    std::uint8_t status = 0x30;
    std::uint32_t late = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        // The start goes in just before the sweep's first sample, so the list is longer than the
        // sample count: 10,000 samples in sweeps of 2,500 make 10,004 steps.
        if (i % sweepSamples == 0) {
            Step s;
            s.sweep = true;
            const int kind = static_cast<int>((i / sweepSamples) % 4);
            s.settings.clockPeriodMs = kind == 1 ? 5 : 1;
            // The count has 16 bits, so longer sweeps are capped at 65535 instead of wrapping
            // round.
            s.settings.clockCount =
                static_cast<std::uint16_t>(std::min<std::size_t>(sweepSamples, 65535));
            s.settings.port = 2;
            // Adding i gives each sweep a start of its own, so that mixed-up sweeps show.
            s.settings.wallStartNs = 1'700'000'000'000'000'000 + static_cast<std::int64_t>(i);
            s.settings.triggered = kind == 2;
            s.settings.triggerOn = kind == 2;
            if (kind == 3) {
                s.settings.kind = SweepKind::Edges;
                s.settings.resolutionNs = 50'000;
                s.settings.resolutionNote = "опрос раз в 1 мс";
                s.settings.riTrailingOnly = false;
            }
            s.settings.scheduling = kind == 0   ? Scheduling::realtime(10)
                                    : kind == 1 ? Scheduling::normal("RealtimeKit отказал")
                                                : Scheduling{};
            s.backend = {kind == 3 ? "driver" : "sim", kind == 3 ? "/dev/ttyUSB0" : "симуляция"};
            steps.push_back(s);
            t += 7'000'000;
            // Late ticks add up within a sweep and begin again with the next, so a sweep's last
            // sample carries its total.
            late = 0;
        }
        const bool edges = (i / sweepSamples) % 4 == 3;
        const bool slow = (i / sweepSamples) % 4 == 1;
        // Always moves forward: by 1 µs to 3 ms between edges, otherwise by the clock's period and
        // up to 2 µs more.
        t += edges
                 ? 1'000 * static_cast<std::int64_t>(1 + random() % 3000)
                 : (slow ? 5'000'000 : 1'000'000) + 1'000 * static_cast<std::int64_t>(random() % 3);
        // Input 1 toggles often, input 2 seldom, input 3 in bursts, input 4 almost never.
        if (random() % 3 == 0) status ^= 0x10;
        if (random() % 400 == 0) status ^= 0x20;
        // Bursts of 300 samples, then 300 at rest. The second draw is made only during a burst.
        if ((i / 300) % 2 == 0 && random() % 2 == 0) status ^= 0x40;
        if (random() % 5000 == 0) status ^= 0x80;
        Step s;
        s.sample.timeNs = t;
        s.sample.status = status;
        s.sample.flags =
            random() % 97 == 0 ? static_cast<std::uint8_t>(1u << (random() % 4)) : std::uint8_t{0};
        // Samples 4101 to 4129 of every 5,000, for one input only.
        s.sample.unknown = (i % 5000) > 4100 && (i % 5000) < 4130 ? 0x40 : 0;
        if (random() % 200 == 0) ++late;
        s.sample.lateTicks = late;
        steps.push_back(s);
    }
    return steps;
}

inline CaptureRecord recordOf(const std::vector<Step>& steps) {
    // Room for more than all the steps, so the record drops none of its samples.
    CaptureRecord record(steps.size() + 1);
    for (const Step& s : steps) {
        if (s.sweep) {
            // Set first, so that the sweep begins under its own backend.
            record.setBackend(s.backend);
            record.beginSweep(s.settings);
        } else {
            // The step's late tick count is not handed over: every sample goes in as on time.
            record.append(s.sample.timeNs, s.sample.status, TickPace::OnTime, s.sample.flags,
                          s.sample.unknown);
        }
    }
    return record;
}

inline void writeSteps(StreamWriter& writer, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.sweep)
            writer.beginSweep(s.settings, s.backend);
        else
            writer.append(s.sample);
    }
}

inline void writeFile(const std::string& path, const std::vector<Step>& steps) {
    StreamWriter writer(createStreamFile(path), kRegisterReadGrainNs);
    writeSteps(writer, steps);
    // Closed here, so a caller can open the finished file at once.
    writer.close();
}

inline std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the first n bytes and replaces what the file held. A smaller n leaves a file cut short; n
// must not exceed the vector's size.
inline void putBytes(const std::string& path, const std::vector<char>& bytes, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(n));
}

}  // namespace kv::stream::testing
