/*
 * Turns samples into the summaries, packed bytes and sweep texts of a stream, and reads them back.
 * SummaryBuilder condenses a chunk sample by sample, and appendSummary() joins neighbouring
 * summaries, adding the widths, periods and holds that cross the boundary between them.
 * putSummary() and getSummary() share one field order, as sweepText() and readSweepText() share
 * one set of keys. packSamples() needs the chunk's summary to be undone: Unpacker takes the sample
 * count, first time and sweep from it and checks the last time against it.
 */
#include "analyzer/engine/stream/stream_format.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <tuple>

#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/vcd_comments.h"
#include "core/line_events.h"

namespace kv::stream {

namespace {

// Both ends start from the first width given, so an empty pair means that no width was measured.
void widen(std::optional<std::int64_t>& shortest, std::optional<std::int64_t>& longest,
           std::int64_t width) {
    shortest = shortest ? std::min(*shortest, width) : width;
    longest = longest ? std::max(*longest, width) : width;
}

}  // namespace

// `before` is the sample preceding the chunk, if there is one to go on from. It lets the first
// sample count an interval, a change or an edge, but its hold is not the chunk's own. The last
// edges start empty, so a width that began before the chunk is left to appendSummary().
void SummaryBuilder::start(std::uint64_t firstSample, std::uint32_t sweep,
                           const std::optional<RecordSample>& before) {
    summary_ = ChunkSummary{};
    summary_.firstSample = firstSample;
    summary_.sweep = sweep;
    summary_.firstSweep = sweep;
    previous_ = before;
    previousInChunk_ = false;
    lastEdge_ = {};
    lastRise_ = {};
}

void SummaryBuilder::add(const StreamSample& s) {
    ChunkSummary& c = summary_;
    if (c.count == 0) {
        c.firstTimeNs = s.timeNs;
        c.firstStatus = s.status;
        c.firstUnknown = s.unknown;
    }
    ++c.count;
    c.lastTimeNs = s.timeNs;
    c.lastStatus = s.status;
    c.lastUnknown = s.unknown;
    c.glitchBits |= s.flags;
    c.levels.add(s.status, s.unknown);
    // These are the sweep's running totals, so the newest replaces the one before and nothing is
    // summed.
    c.lateTicks = s.lateTicks;
    c.mergedTicks = s.mergedTicks;
    c.unpacedTicks = s.unpacedTicks;
    if (previous_) {
        const std::int64_t gap = s.timeNs - previous_->timeNs;
        // The count tells whether a shortest and longest exist yet, since a gap of 0 is a valid
        // one. A gap belongs to the chunk it ends in: after a `before` at 100, samples at 200 and
        // 300 give two intervals with a sum of 200.
        c.shortestIntervalNs = c.intervals ? std::min(c.shortestIntervalNs, gap) : gap;
        c.longestIntervalNs = c.intervals ? std::max(c.longestIntervalNs, gap) : gap;
        c.intervalSumNs += gap;
        ++c.intervals;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        InputSummary& in = c.inputs[k];
        const std::uint8_t mask = kLineInputBits[k];
        // Glitch flags are numbered by input, bit k for input k, while status and unknown use the
        // masks of kLineInputBits.
        if ((s.flags & (1u << k)) != 0) ++in.glitches;
        if (previous_ &&
            (((previous_->status ^ s.status) | (previous_->unknown ^ s.unknown)) & mask) != 0)
            ++in.changes;
        // The hold of the sample before, when it is the chunk's own.
        if (previousInChunk_ && (previous_->unknown & mask) == 0) {
            // Time is credited to the level that was held, not to the new one: high at 0, low at
            // 10 and a sample at 25 give 10 high out of 25 shown. The last sample's own hold is
            // not known yet; appendSummary() adds it.
            const std::int64_t hold = s.timeNs - previous_->timeNs;
            in.shownNs += hold;
            if ((previous_->status & mask) != 0) in.highNs += hold;
        }
        if ((s.unknown & mask) != 0) {
            // The level is lost here, so no width or period may span this point. Clearing the last
            // edges ensures that within the chunk, and `reset` tells appendSummary() the same.
            in.reset = true;
            lastEdge_[k].reset();
            lastRise_[k].reset();
            continue;
        }
        const bool high = (s.status & mask) != 0;
        // An edge needs a known level on both sides; a step to or from an unknown one counts as a
        // change only.
        if (!previous_ || (previous_->unknown & mask) != 0 ||
            high == ((previous_->status & mask) != 0))
            continue;
        ++in.edges;
        if (lastEdge_[k]) {
            // The new level tells which pulse has ended: a rise at 100 and a fall at 130 make a
            // high width of 30.
            const std::int64_t width = s.timeNs - *lastEdge_[k];
            if (high)
                widen(in.shortestLowNs, in.longestLowNs, width);
            else
                widen(in.shortestHighNs, in.longestHighNs, width);
        } else if (!in.reset && !in.firstEdgeNs) {
            // Kept so that a join can measure from the chunk before. After a reset it stays empty,
            // because the level in between was unknown.
            in.firstEdgeNs = s.timeNs;
            in.firstEdgeRising = high;
        }
        lastEdge_[k] = s.timeNs;
        if (high) {
            ++in.rises;
            if (lastRise_[k]) {
                // Periods run from rise to rise: rises at 100, 150 and 210 give a sum of 110 over
                // 2 periods.
                in.periodSumNs += s.timeNs - *lastRise_[k];
                ++in.periods;
            } else if (!in.reset && !in.firstRiseNs) {
                in.firstRiseNs = s.timeNs;
            }
            lastRise_[k] = s.timeNs;
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        // Copied at each sample, so the summary is complete whenever it is read, and an edge
        // cleared by an unknown level is cleared here as well.
        c.inputs[k].lastEdgeNs = lastEdge_[k];
        c.inputs[k].lastRiseNs = lastRise_[k];
    }
    previous_ = RecordSample{s.timeNs, c.sweep, s.status, s.flags, s.unknown, 0};
    previousInChunk_ = true;
}

// Adds b, which must directly follow a, to a. `aHoldEnd` is the time until which a's last sample
// holds its level. Within the loop the order matters: the crossing width and period need a's old
// last edges, and the tests for a's first edge need its counts and `reset` before b's are merged
// in.
void appendSummary(ChunkSummary& a, const ChunkSummary& b, std::int64_t aHoldEnd) {
    // Pulses run on across the boundary only within one sweep, so a's newest sweep is compared
    // with b's oldest.
    const bool joined = a.sweep == b.firstSweep;
    const std::int64_t tail = std::max<std::int64_t>(0, aHoldEnd - a.lastTimeNs);
    if (aHoldEnd > b.lastTimeNs) a.spills = true;
    for (std::size_t k = 0; k < 4; ++k) {
        InputSummary& x = a.inputs[k];
        const InputSummary& y = b.inputs[k];
        const std::uint8_t mask = kLineInputBits[k];
        // a's last sample holds its level until b begins (or its sweep's clock ends).
        if ((a.lastUnknown & mask) == 0) {
            x.shownNs += tail;
            if ((a.lastStatus & mask) != 0) x.highNs += tail;
        }
        // Both edges are already counted in their own chunks; only the width between them is
        // missing. A last edge at 900 and a first one falling at 1040 add a high width of 140.
        if (joined && y.firstEdgeNs && x.lastEdgeNs) {
            const std::int64_t width = *y.firstEdgeNs - *x.lastEdgeNs;
            if (y.firstEdgeRising)
                widen(x.shortestLowNs, x.longestLowNs, width);
            else
                widen(x.shortestHighNs, x.longestHighNs, width);
        }
        if (joined && y.firstRiseNs && x.lastRiseNs) {
            x.periodSumNs += *y.firstRiseNs - *x.lastRiseNs;
            ++x.periods;
        }
        const bool open = joined && !x.reset;  // nothing in a stops b's first edge from counting
        // With no edge in a, b's first edge is also the first of the whole. If a was reset or the
        // sweeps differ it is not taken over, so a later join in front of a cannot measure across
        // that break.
        if (x.edges == 0 && open) {
            x.firstEdgeNs = y.firstEdgeNs;
            x.firstEdgeRising = y.firstEdgeRising;
        }
        if (x.rises == 0 && open) x.firstRiseNs = y.firstRiseNs;
        // After a break b's last edges are taken even when empty: an older one from a must not
        // pair with an edge that comes after the break.
        if (y.reset || !joined) {
            x.lastEdgeNs = y.lastEdgeNs;
            x.lastRiseNs = y.lastRiseNs;
        } else {
            if (y.lastEdgeNs) x.lastEdgeNs = y.lastEdgeNs;
            if (y.lastRiseNs) x.lastRiseNs = y.lastRiseNs;
        }
        // A change of sweep breaks the pulses just as an unknown level does.
        x.reset = x.reset || y.reset || !joined;
        // Widening by both of b's extremes is enough: 20 to 50 joined with 10 to 30 gives 10 to
        // 50.
        for (const auto& [lo, hi, from, to] :
             {std::tuple{&x.shortestHighNs, &x.longestHighNs, &y.shortestHighNs, &y.longestHighNs},
              std::tuple{&x.shortestLowNs, &x.longestLowNs, &y.shortestLowNs, &y.longestLowNs}}) {
            if (*from) widen(*lo, *hi, **from);
            if (*to) widen(*lo, *hi, **to);
        }
        x.edges += y.edges;
        x.rises += y.rises;
        x.changes += y.changes;
        x.glitches += y.glitches;
        x.highNs += y.highNs;
        x.shownNs += y.shownNs;
        x.periodSumNs += y.periodSumNs;
        x.periods += y.periods;
    }
    a.count += b.count;
    // firstSweep stays a's, so the joined summary spans from there to b's sweep and can be joined
    // again at either end.
    a.sweep = b.sweep;
    a.lastTimeNs = b.lastTimeNs;
    a.lastStatus = b.lastStatus;
    a.lastUnknown = b.lastUnknown;
    a.glitchBits |= b.glitchBits;
    a.levels.add(b.levels);
    a.spills = a.spills || b.spills;
}

void Bytes::putText(std::string_view text) {
    put(static_cast<std::uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
}

// The value is written even when there is none, as 0, so the field takes the same room either way
// and getOptional() can read both parts without a condition.
void Bytes::putOptional(const std::optional<std::int64_t>& value) {
    put<std::uint8_t>(value ? 1 : 0);
    put<std::int64_t>(value.value_or(0));
}

void Reader::need(std::size_t n) {
    if (at_ + n > data_.size()) {
        ok_ = false;
        // Reads past the end give zeros; ok() tells.
        static const std::array<std::uint8_t, 8> zeros{};
        // The zeros are static, so the span stays valid after the return. ok_ is never set back
        // here, so a caller can read a whole structure and check once at the end.
        data_ = std::span<const std::uint8_t>(zeros.data(), zeros.size());
        at_ = 0;
    }
}

std::string Reader::getText() {
    const auto n = get<std::uint32_t>();
    // The length is checked against what is left before the string is made, so a damaged one
    // cannot ask for a huge allocation.
    if (!ok_ || n > data_.size() - at_) {
        ok_ = false;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(data_.data() + at_), n);
    at_ += n;
    return text;
}

std::optional<std::int64_t> Reader::getOptional() {
    const auto present = get<std::uint8_t>();
    const auto value = get<std::int64_t>();
    if (present == 0) return std::nullopt;
    return value;
}

// The order and width of the fields are the format: getSummary() reads them back one for one, so a
// change here needs the same change there. firstSweep and spills are not written.
void putSummary(Bytes& out, const ChunkSummary& s) {
    out.put(s.firstSample);
    out.put(s.count);
    out.put(s.sweep);
    out.put(s.firstTimeNs);
    out.put(s.lastTimeNs);
    for (std::uint8_t b : {s.firstStatus, s.firstUnknown, s.lastStatus, s.lastUnknown, s.glitchBits,
                           s.levels.any, s.levels.all, s.levels.unknown})
        out.put(b);
    out.put(s.lateTicks);
    out.put(s.mergedTicks);
    out.put(s.unpacedTicks);
    out.put(s.intervals);
    out.put(s.intervalSumNs);
    out.put(s.shortestIntervalNs);
    out.put(s.longestIntervalNs);
    for (const InputSummary& in : s.inputs) {
        out.put(in.edges);
        out.put(in.rises);
        out.put(in.changes);
        out.put(in.glitches);
        out.put(in.highNs);
        out.put(in.shownNs);
        // Bit 0 holds the reset and bit 1 the direction of the first edge, so 3 means both.
        out.put<std::uint8_t>((in.reset ? 1 : 0) | (in.firstEdgeRising ? 2 : 0));
        for (const auto* v :
             {&in.firstEdgeNs, &in.firstRiseNs, &in.lastEdgeNs, &in.lastRiseNs, &in.shortestHighNs,
              &in.longestHighNs, &in.shortestLowNs, &in.longestLowNs})
            out.putOptional(*v);
        out.put(in.periodSumNs);
        out.put(in.periods);
    }
}

bool getSummary(Reader& in, ChunkSummary& s) {
    s.firstSample = in.get<std::uint64_t>();
    s.count = in.get<std::uint32_t>();
    s.sweep = in.get<std::uint32_t>();
    s.firstTimeNs = in.get<std::int64_t>();
    s.lastTimeNs = in.get<std::int64_t>();
    for (std::uint8_t* b : {&s.firstStatus, &s.firstUnknown, &s.lastStatus, &s.lastUnknown,
                            &s.glitchBits, &s.levels.any, &s.levels.all, &s.levels.unknown})
        *b = in.get<std::uint8_t>();
    s.lateTicks = in.get<std::uint32_t>();
    s.mergedTicks = in.get<std::uint32_t>();
    s.unpacedTicks = in.get<std::uint32_t>();
    s.intervals = in.get<std::uint32_t>();
    s.intervalSumNs = in.get<std::int64_t>();
    s.shortestIntervalNs = in.get<std::int64_t>();
    s.longestIntervalNs = in.get<std::int64_t>();
    for (InputSummary& i : s.inputs) {
        i.edges = in.get<std::uint32_t>();
        i.rises = in.get<std::uint32_t>();
        i.changes = in.get<std::uint32_t>();
        i.glitches = in.get<std::uint32_t>();
        i.highNs = in.get<std::int64_t>();
        i.shownNs = in.get<std::int64_t>();
        const auto bits = in.get<std::uint8_t>();
        i.reset = (bits & 1) != 0;
        i.firstEdgeRising = (bits & 2) != 0;
        for (auto* v : {&i.firstEdgeNs, &i.firstRiseNs, &i.lastEdgeNs, &i.lastRiseNs,
                        &i.shortestHighNs, &i.longestHighNs, &i.shortestLowNs, &i.longestLowNs})
            *v = in.getOptional();
        i.periodSumNs = in.get<std::int64_t>();
        i.periods = in.get<std::uint32_t>();
    }
    // Not stored: a summary read back is taken to lie within one sweep.
    s.firstSweep = s.sweep;
    // The limits on count matter to unpack(), which sizes its buffers by it and looks at the first
    // and last sample.
    return in.ok() && s.count > 0 && s.count <= kChunkSamples && s.lastTimeNs >= s.firstTimeNs;
}

// A new field of a sweep has to be carried here too, and read back below.
static_assert(sizeof(SweepSettings) == 128, "carry every field of SweepSettings in sweepText");

// Writes one line of key=value words with a space between them, such as "clock_ms=5 clocks=10
// trigger=on". readSweepText() splits at the spaces, so free text goes through vcd::escaped().
std::string sweepText(const SweepSettings& s, const RecordBackend& backend) {
    std::string out;
    auto word = [&](std::string_view key, const std::string& value) {
        if (!out.empty()) out += ' ';
        out += key;
        out += '=';
        out += value;
    };
    word("clock_ms", std::to_string(s.clockPeriodMs));
    word("clocks", std::to_string(s.clockCount));
    word("trigger", s.triggerOn ? "on" : "off");
    word("source", std::string(triggerSourceKey(s.triggerSource)));
    word("edge", s.triggerEdge == TriggerEdge::Rising ? "rising" : "falling");
    word("port", std::to_string(s.port));
    word("start_ns", std::to_string(s.wallStartNs));
    word("triggered", s.triggered ? "1" : "0");
    word("ticks", s.ticksMeasured ? "measured" : "none");
    word("mode", s.kind == SweepKind::Edges ? "edges" : "sampled");
    word("resolution_ns", std::to_string(s.resolutionNs));
    word("resolution", vcd::escaped(s.resolutionNote));
    word("ri", s.riTrailingOnly ? "trailing" : "every");
    word("sched", schedulingKey(s.scheduling));
    word("sched_reason", vcd::escaped(s.scheduling.reason));
    word("backend", vcd::escaped(backend.name));
    word("description", vcd::escaped(backend.description));
    return out;
}

// Starts from the defaults and takes the words in any order. Unknown keys and words without an
// equals sign are passed over, and a missing key leaves its default. Only the first equals sign
// splits a word, so a value may contain more.
void readSweepText(std::string_view text, SweepSettings& s, RecordBackend& backend) {
    s = SweepSettings{};
    backend = RecordBackend{};
    std::string_view sched;
    std::string schedReason;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view w = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        const std::size_t eq = w.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
        auto number = [&](auto& field) {
            // from_chars leaves the field untouched when no number can be read or it does not fit,
            // so the default stays.
            std::from_chars(value.data(), value.data() + value.size(), field);
        };
        if (key == "clock_ms") number(s.clockPeriodMs);
        if (key == "clocks") number(s.clockCount);
        if (key == "trigger") s.triggerOn = value == "on";
        if (key == "source") s.triggerSource = triggerSourceFromKey(value, s.triggerSource);
        if (key == "edge")
            s.triggerEdge = value == "falling" ? TriggerEdge::Falling : TriggerEdge::Rising;
        if (key == "port") number(s.port);
        if (key == "start_ns") number(s.wallStartNs);
        if (key == "triggered") s.triggered = value == "1";
        if (key == "ticks") s.ticksMeasured = value == "measured";
        if (key == "mode") s.kind = value == "edges" ? SweepKind::Edges : SweepKind::Sampled;
        if (key == "resolution_ns") number(s.resolutionNs);
        if (key == "resolution") s.resolutionNote = vcd::unescaped(value);
        if (key == "ri") s.riTrailingOnly = value != "every";
        if (key == "backend") backend.name = vcd::unescaped(value);
        if (key == "description") backend.description = vcd::unescaped(value);
        if (key == "sched") sched = value;
        if (key == "sched_reason") schedReason = vcd::unescaped(value);
    }
    // Built after the loop because it needs two words, which may come in either order. `sched`
    // still points into the caller's text, which the loop only re-slices.
    s.scheduling = schedulingFromKey(sched, std::move(schedReason));
}

namespace {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC, 0x02.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Fails when the bytes end within a number or when a tenth byte still announces another.
bool getVarint(std::span<const std::uint8_t> in, std::size_t& at, std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
        const std::uint8_t b = in[at++];
        v |= std::uint64_t{b & 0x7Fu} << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

// Lays the chunk out in four columns: the time differences, then all statuses, all flags and all
// unknown masks. The first difference is 0, so the starting time has to come from the summary.
void packSamples(std::span<const RecordSample> samples, std::vector<std::uint8_t>& packed,
                 std::vector<std::uint8_t>& scratch) {
    scratch.clear();
    std::int64_t before = samples.empty() ? 0 : samples.front().timeNs;
    for (const RecordSample& s : samples) {
        // Times only grow within a sweep, but a damaged clock must not make the file unreadable.
        const std::int64_t d = s.timeNs - before;
        // The sign moves to the lowest bit, so small steps back stay short too: times 1000, 1003,
        // 1001 give differences 0, 3, -2, written as 0, 6, 3.
        putVarint(scratch,
                  (static_cast<std::uint64_t>(d) << 1) ^ static_cast<std::uint64_t>(d >> 63));
        before = s.timeNs;
    }
    for (const RecordSample& s : samples) scratch.push_back(s.status);
    for (const RecordSample& s : samples) scratch.push_back(s.flags);
    for (const RecordSample& s : samples) scratch.push_back(s.unknown);
    // The worst case is reserved first; compress2 then puts the true length in `size`. On failure
    // `packed` ends up empty.
    uLongf size = compressBound(static_cast<uLong>(scratch.size()));
    packed.resize(size);
    // The fastest level: the timing figures repeat, so even it packs a chunk tightly.
    if (compress2(packed.data(), &size, scratch.data(), static_cast<uLong>(scratch.size()), 1) !=
        Z_OK)
        size = 0;
    packed.resize(size);
}

// Kept from chunk to chunk, so the inflater is made once and the buffer only ever grows.
struct Unpacker::State {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::vector<std::uint8_t> raw;
    ~State() {
        if (inflater != nullptr) libdeflate_free_decompressor(inflater);
    }
};

Unpacker::Unpacker() : state_(std::make_unique<State>()) {
    if (state_->inflater == nullptr) throw std::bad_alloc();
}
// Defined here, where State is complete, as unique_ptr needs to delete it.
Unpacker::~Unpacker() = default;

// On false, `out` may already be resized and partly filled, so its contents must not be used.
bool Unpacker::unpack(std::span<const std::uint8_t> packed, const ChunkSummary& summary,
                      std::vector<RecordSample>& out) {
    State& st = *state_;
    const std::size_t n = summary.count;
    // At most ten bytes a time difference and three more bytes a sample.
    if (st.raw.size() < n * 13) st.raw.resize(n * 13);
    // The writer's zlib stream, its checksum checked, by a faster inflater than zlib's own.
    std::size_t size = 0;
    if (libdeflate_zlib_decompress(st.inflater, packed.data(), packed.size(), st.raw.data(),
                                   st.raw.size(), &size) != LIBDEFLATE_SUCCESS)
        return false;
    std::span<const std::uint8_t> in(st.raw.data(), size);
    out.resize(n);
    std::size_t at = 0;
    std::int64_t t = summary.firstTimeNs;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t z = 0;
        if (!getVarint(in, at, z)) return false;
        // Undoes the sign folding: 6 gives 3, while 3 gives 1 with all bits flipped, which is -2.
        t += static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        out[i].timeNs = t;
        out[i].sweep = summary.sweep;
        out[i].spare = 0;
    }
    // What is left must be exactly the three byte columns, which also keeps the reads below within
    // the data: 3 samples with one-byte differences make 12 bytes.
    if (at + 3 * n != size) return false;
    for (std::size_t i = 0; i < n; ++i) out[i].status = in[at + i];
    for (std::size_t i = 0; i < n; ++i) out[i].flags = in[at + n + i];
    for (std::size_t i = 0; i < n; ++i) out[i].unknown = in[at + 2 * n + i];
    // The differences must add up to the summary's last time, so a summary paired with another
    // chunk's samples is refused when their times disagree.
    return out.front().timeNs == summary.firstTimeNs && out.back().timeNs == summary.lastTimeNs;
}

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace kv::stream
