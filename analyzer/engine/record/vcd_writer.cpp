#include "analyzer/engine/record/vcd_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/sample_source.h"
#include "analyzer/engine/record/vcd_comments.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/line_events.h"

namespace kv {

using vcd::escaped;
using vcd::kRecordMark;
using vcd::kSweepMark;

namespace {

// The identifier codes, input 1..4: the ones simulators hand out first, known to every reader.
constexpr std::array<char, 4> kCodes{'!', '"', '#', '$'};
// And of the glitch wires, input 1..4.
constexpr std::array<char, 4> kGlitchCodes{'%', '&', '\'', '('};

std::string utcDate(std::int64_t wallNs) {
    const std::time_t seconds = static_cast<std::time_t>(wallNs / kNsPerS);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// One moment of the dump: a time stamp and the values written at it.
struct Moment {
    std::uint64_t seq = 0;          // the sample that brings it
    std::int64_t at = 0;            // its time stamp, in the dump's units
    bool first = false;             // the dump's first moment: every value, in $dumpvars
    bool newSweep = false;          // the sample starts a sweep
    std::uint8_t changed = 0;       // the input status bits that change
    std::uint8_t glitchWrites = 0;  // the glitch wires written, bit per input
    std::uint8_t glitchNext = 0;    // and their values: high for a mark on the next sample
};

// A sample's time from the first as the record knows it: to its grain.
std::int64_t grainedNs(std::int64_t grain, std::int64_t timeNs, std::int64_t t0) {
    return roundedUnits(nsFromFirst(timeNs, t0), grain) * grain;
}

// The dump's time unit in ns: the coarsest that gives every sample's time from the first
// exactly, as the record knows it, so that a dump opened and saved again is the same. 1 us where
// every time is whole microseconds (always so for the analyzer's own reads, as earlier versions
// wrote), else 100, 10 or 1 ns. A record whose times lie too far apart for a file fails here,
// before anything is written. Nothing when cancelled.
std::optional<std::int64_t> timeUnitNs(const SampleSource& source, std::int64_t t0,
                                       const WriteControl& control) {
    const std::int64_t grain = source.timeGrainNs();
    std::int64_t unit = 1000;
    // Every time is a whole number of grains: a grain of whole units leaves nothing to look for.
    if (grain % unit == 0) return unit;
    const bool whole =
        source.forEach(control, [&](std::uint64_t, std::uint64_t, const RecordSample& s) {
            const std::int64_t ns = grainedNs(grain, s.timeNs, t0);
            while (ns % unit != 0) unit /= 10;
        });
    if (!whole) return std::nullopt;
    return unit;
}

std::string_view timescaleText(std::int64_t unitNs) {
    switch (unitNs) {
        case 1000:
            return "1 us";
        case 100:
            return "100 ns";
        case 10:
            return "10 ns";
        default:
            return "1 ns";
    }
}

// Walks the samples and calls `emit` for each moment written, with its sample and sweep;
// returns the time of the last sample (which closes the dump), or nothing when cancelled. Times
// are in units of `unitNs` from the first sample and strictly increasing: a sample at the time
// of the one written before it (or earlier) goes a unit on, so that neither value is lost. A
// sample is taken in once the next has come, whose glitch mark it raises a wire for.
template <class Emit>
std::optional<std::int64_t> walkMoments(const SampleSource& source, std::int64_t t0,
                                        std::int64_t unitNs, bool glitches,
                                        const WriteControl& control, Emit&& emit) {
    const std::int64_t grain = source.timeGrainNs();
    std::int64_t written = -1;
    std::int64_t last = 0;
    std::optional<std::uint64_t> sweepNo;
    std::uint8_t levels = 0;
    std::uint8_t unknown = 0;     // the inputs now x
    std::uint8_t glitchHigh = 0;  // the glitch wires now high
    struct Pending {
        std::uint64_t seq;
        std::uint64_t sweep;
        RecordSample sample;
    };
    std::optional<Pending> pending;
    auto take = [&](const Pending& p, std::uint8_t nextFlags) {
        const RecordSample& s = p.sample;
        last = std::max(grainedNs(grain, s.timeNs, t0) / unitNs, written);
        Moment m;
        m.seq = p.seq;
        m.first = written < 0;
        m.newSweep = p.sweep != sweepNo;
        // A level not known (another program's x or z) is written as x, not as a level.
        m.changed = static_cast<std::uint8_t>(
            (((s.status & ~s.unknown) ^ levels) | (s.unknown ^ unknown)) & 0xF0);
        // A mark on the next sample raises its wire here, for the interval up to it; a wire
        // high is written again (low, or high for a mark on the sample after) at the mark.
        m.glitchNext = glitches ? nextFlags & kAllGlitchMarks : 0;
        m.glitchWrites = m.glitchNext | glitchHigh;
        if (!m.first && !m.newSweep && m.changed == 0 && m.glitchWrites == 0) return;
        if (last <= written) last = written + 1;
        m.at = last;
        written = last;
        sweepNo = p.sweep;
        glitchHigh = m.glitchNext;
        levels = static_cast<std::uint8_t>(s.status & ~s.unknown);
        unknown = s.unknown;
        emit(m, s, p.sweep);
    };
    const bool whole =
        source.forEach(control, [&](std::uint64_t seq, std::uint64_t sweep, const RecordSample& s) {
            if (pending) take(*pending, s.flags);
            pending = Pending{seq, sweep, s};
        });
    if (!whole) return std::nullopt;
    if (pending) take(*pending, 0);
    return last;
}

void putSweepComment(BufferedText& out, const SampleSource& source, const Sweep& sweep,
                     std::int64_t at, bool triggerKept) {
    const SweepSettings& s = sweep.settings;
    const RecordBackend& backend = source.backendOf(sweep);
    out.put("$comment ");
    out.put(kSweepMark);
    out.put(" at=");
    out.putNumber(static_cast<std::uint64_t>(at));
    out.put(" clock_ms=");
    out.put(std::to_string(s.clockPeriodMs));
    out.put(" clocks=");
    out.putNumber(s.clockCount);
    out.put(s.triggerOn ? " trigger=on" : " trigger=off");
    out.put(" source=");
    out.put(triggerSourceKey(s.triggerSource));
    out.put(s.triggerEdge == TriggerEdge::Rising ? " edge=rising" : " edge=falling");
    out.put(" port=");
    out.putNumber(s.port);
    out.put(" start_ns=");
    out.put(std::to_string(s.wallStartNs));
    out.put(triggerKept ? " triggered=1" : " triggered=0");
    out.put(" backend=");
    out.put(escaped(backend.name));
    out.put(" description=");
    out.put(escaped(backend.description));
    if (s.kind == SweepKind::Edges) {
        out.put(" mode=edges resolution_ns=");
        out.put(std::to_string(s.resolutionNs));
        out.put(" resolution=");
        out.put(escaped(s.resolutionNote));
    }
    if (!s.riTrailingOnly) out.put(" ri=every");
    if (const std::string key = schedulingKey(s.scheduling); !key.empty()) {
        out.put(" sched=");
        out.put(key);
        if (!s.scheduling.reason.empty()) {
            out.put(" sched_reason=");
            out.put(escaped(s.scheduling.reason));
        }
    }
    out.put(" $end\n");
}

struct SweepStart {
    std::uint64_t sweep = 0;
    std::int64_t at = 0;
    bool triggerKept = false;
};

void putHeader(BufferedText& out, const SampleSource& source, std::int64_t unitNs, bool glitches,
               const std::vector<SweepStart>& sweeps, std::int64_t end) {
    const Sweep& first = source.sweep(sweeps.front().sweep);
    out.put("$date\n\t");
    out.put(first.settings.wallStartNs != 0 ? utcDate(first.settings.wallStartNs) : "unknown");
    out.put("\n$end\n$version\n\tKvillar " KVILLAR_VERSION "\n$end\n");
    out.put("$comment ");
    out.put(kRecordMark);
    out.put(" samples=");
    out.putNumber(source.size());
    out.put(" sweeps=");
    out.putNumber(sweeps.size());
    out.put(" end=");
    out.putNumber(static_cast<std::uint64_t>(end));
    out.put(" $end\n");
    for (const SweepStart& s : sweeps)
        putSweepComment(out, source, source.sweep(s.sweep), s.at, s.triggerKept);
    out.put("$timescale ");
    out.put(timescaleText(unitNs));
    out.put(" $end\n$scope module kvillar $end\n");
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        out.put("$var wire 1 ");
        out.put(kCodes[i]);
        out.put(' ');
        out.put(kVcdSignalNames[i]);
        out.put(" $end\n");
    }
    for (std::size_t i = 0; glitches && i < kGlitchCodes.size(); ++i) {
        out.put("$var wire 1 ");
        out.put(kGlitchCodes[i]);
        out.put(' ');
        out.put(kVcdSignalNames[i]);
        out.put(kVcdGlitchSuffix);
        out.put(" $end\n");
    }
    out.put("$upscope $end\n$enddefinitions $end\n");
}

void putValues(BufferedText& out, const RecordSample& s, const Moment& m, bool glitches) {
    out.put('#');
    out.putNumber(static_cast<std::uint64_t>(m.at));
    out.put('\n');
    if (m.first) out.put("$dumpvars\n");
    for (std::size_t i = 0; i < kLineInputBits.size(); ++i) {
        if (!m.first && (m.changed & kLineInputBits[i]) == 0) continue;
        const std::uint8_t bit = kLineInputBits[i];
        out.put((s.unknown & bit) != 0 ? 'x' : (s.status & bit) != 0 ? '1' : '0');
        out.put(kCodes[i]);
        out.put('\n');
    }
    for (std::size_t i = 0; glitches && i < kGlitchCodes.size(); ++i) {
        if (!m.first && (m.glitchWrites & (1u << i)) == 0) continue;
        out.put((m.glitchNext & (1u << i)) != 0 ? '1' : '0');
        out.put(kGlitchCodes[i]);
        out.put('\n');
    }
    if (m.first) out.put("$end\n");
}

}  // namespace

bool writeVcd(const SampleSource& source, TextSink& sink, const WriteControl& control) {
    requireSamples(source);
    if (!control.report(0.0)) return false;
    const bool glitches = source.anyGlitch();
    const std::int64_t t0 = source.first().timeNs;
    const std::optional<std::int64_t> unit = timeUnitNs(source, t0, passOf(control, 0, 0.1));
    if (!unit) return false;
    // The header names the sweeps with their time stamps and the dump's end: a first walk finds
    // them, a second writes the values after it, so that nothing waits in memory.
    std::vector<SweepStart> sweeps;
    const std::optional<std::int64_t> end =
        walkMoments(source, t0, *unit, glitches, passOf(control, 0.1, 0.4),
                    [&](const Moment& m, const RecordSample&, std::uint64_t n) {
                        if (m.newSweep)
                            sweeps.push_back({n, m.at, source.sweep(n).triggerSample() == m.seq});
                    });
    if (!end) return false;
    // Samples pushed on past the furthest time a dump may hold would not open again.
    if (*end > kRecordTimeLimitNs / *unit) failTimesTooFarApart();

    BufferedText out(sink);
    putHeader(out, source, *unit, glitches, sweeps, *end);
    std::int64_t written = -1;
    if (!walkMoments(source, t0, *unit, glitches, passOf(control, 0.4, 1.0),
                     [&](const Moment& m, const RecordSample& s, std::uint64_t) {
                         putValues(out, s, m, glitches);
                         written = m.at;
                     }))
        return false;
    if (*end > written) {
        out.put('#');
        out.putNumber(static_cast<std::uint64_t>(*end));
        out.put('\n');
    }
    out.flush();
    return control.report(1.0);
}

bool writeVcd(const SampleSource& source, const std::string& path, const WriteControl& control) {
    requireSamples(source);
    return writeFileAtomically(path,
                               [&](TextSink& file) { return writeVcd(source, file, control); });
}

bool writeVcd(const CaptureRecord& record, TextSink& sink, const WriteControl& control) {
    return writeVcd(RecordSampleSource(record), sink, control);
}

bool writeVcd(const CaptureRecord& record, const std::string& path, const WriteControl& control) {
    return writeVcd(RecordSampleSource(record), path, control);
}

}  // namespace kv
