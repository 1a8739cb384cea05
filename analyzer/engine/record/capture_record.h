#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyzer/engine/analyzer_view.h"
#include "core/clock.h"
#include "core/scheduling.h"

namespace kv {

// How many samples the record keeps at most; older ones are dropped first.
inline constexpr std::size_t kRecordCapacity = 1'000'000;
// How many sweeps a prepared record holds before its sweep table has to grow.
inline constexpr std::size_t kPreparedSweeps = 1024;

// How far apart a record's times may lie, in ns (2^62, about 146 years): the difference of any
// two, or a time and a clock period added, stays within 64 bits. A dump whose times reach
// further is refused as it is opened, and a record whose times do is refused as it is saved, so
// that what one writes the other reads.
inline constexpr std::int64_t kRecordTimeLimitNs = std::int64_t{1} << 62;
// How finely the times of the analyzer's own register reads are known to the files, in ns: to
// the microsecond, as files always gave them (a read at a millisecond clock is no finer).
inline constexpr std::int64_t kRegisterReadGrainNs = kNsPerUs;

// The same in whole years, as messages give it.
inline constexpr std::int64_t kRecordTimeLimitYears = kRecordTimeLimitNs / (kNsPerS * 86'400 * 365);

// One sample as the analyzer took it. Sixteen bytes, so a full record is 16 MB.
struct RecordSample {
    std::int64_t timeNs = 0;  // monotonic time of the register read
    std::uint32_t sweep = 0;  // low 32 bits of the sweep number: CaptureRecord::sweepNumber
    std::uint8_t status = 0;  // the modem status byte
    std::uint8_t flags = 0;   // per-input marks, bit 0 for input 1 .. bit 3 for input 4
    // The inputs whose level is not known (x or z in another program's dump), as status bits:
    // their bits in `status` are no level.
    std::uint8_t unknown = 0;
    std::uint8_t spare = 0;
};
static_assert(sizeof(RecordSample) <= 16);
// Every input's glitch mark in RecordSample::flags.
inline constexpr std::uint8_t kAllGlitchMarks = 0x0F;

// How the tick that took a sample kept to the sampling timer's deadlines.
enum class TickPace : std::uint8_t {
    OnTime,
    Late,    // ran half a period or more after its deadline
    Merged,  // ran a whole period or more late: the next tick was already due, the two ran
             // back to back
    Unknown  // the tick came from no timer that could tell
};

// How a sweep's samples were taken.
enum class SweepKind : std::uint8_t {
    Sampled,  // one status read per clock tick
    Edges     // one sample per change of the inputs, at the time the backend gave it
};

// What a sweep was asked to do, as set when it began.
struct SweepSettings {
    std::int32_t clockPeriodMs = 0;  // the sampling timer's period
    std::uint16_t clockCount = 0;    // number of clocks
    bool triggerOn = false;
    TriggerSource triggerSource = TriggerSource::Input4;
    TriggerEdge triggerEdge = TriggerEdge::Rising;
    std::uint16_t port = 0;        // 1..4; 0 when not known
    std::int64_t wallStartNs = 0;  // wall-clock start, ns since the Unix epoch; 0 unknown
    bool triggered = false;        // its first sample is the trigger sample
    // False for sweeps read from a file: their samples are value changes, not clock ticks.
    bool ticksMeasured = true;
    SweepKind kind = SweepKind::Sampled;
    // For edge sweeps: how exactly an edge's time is known, in ns (0: not known), and the
    // backend's account of it. For sampled sweeps, the backend's account of where its glitch
    // marks come from; empty when its own status reads show them.
    std::int64_t resolutionNs = 0;
    std::string resolutionNote;
    // The RI change bit and counter saw only RI's trailing edges (an 8250).
    bool riTrailingOnly = true;
    // The scheduling of the thread that kept the sweep's time (the sampling timer's, or the
    // line watcher's for an edge capture): real time or not, and why not.
    Scheduling scheduling;
};

// The hardware a sweep ran on.
struct RecordBackend {
    std::string name;         // e.g. "sim", "driver", "direct"
    std::string description;  // the backend's own account, as the status bar shows it
    bool operator==(const RecordBackend&) const = default;
};

struct Sweep {
    SweepSettings settings;
    std::uint64_t firstSample = 0;  // sequence number of its first sample (kept or dropped)
    std::uint32_t backend = 0;      // index into CaptureRecord::backends()
    std::uint32_t lateTicks = 0;    // includes the merged ones
    std::uint32_t mergedTicks = 0;
    std::uint32_t unpacedTicks = 0;  // ticks whose pace nobody could tell

    std::optional<std::uint64_t> triggerSample() const {
        if (!settings.triggered) return std::nullopt;
        return firstSample;
    }
};

// The sampling figures of one sweep, from the times of its kept samples.
struct SweepTiming {
    std::int64_t requestedNs = 0;
    std::size_t intervals = 0;  // intervals measured (kept samples - 1)
    std::int64_t meanNs = 0;
    std::int64_t p99Ns = 0;
    std::int64_t minNs = 0;
    std::int64_t maxNs = 0;
    std::uint32_t lateTicks = 0;
    std::uint32_t mergedTicks = 0;
    bool measured = true;  // false: the samples are not clock ticks (a sweep read from a file)
    bool complete = true;  // false: some of its samples were dropped, figures cover the rest
    // Every tick on time and every interval within half a period of the requested clock.
    bool asRequested = true;
};

// The history of every sample the analyzer took, in a bounded ring, with the settings of each
// sweep. Appending is O(1) and allocates nothing once the record is prepared, except when a new
// sweep starts and the sweep table has to grow past kPreparedSweeps or its largest size so far.
//
// Samples are addressed by sequence number: the first sample ever appended is 0, and numbers
// stay with their samples as older ones are dropped. Sweeps are numbered the same way.
// Not thread-safe: it lives on the thread that samples; a copy can go to another thread.
class CaptureRecord {
  public:
    explicit CaptureRecord(std::size_t capacity = kRecordCapacity);
    CaptureRecord(const CaptureRecord& other);
    CaptureRecord& operator=(const CaptureRecord& other);
    CaptureRecord(CaptureRecord&&) noexcept;
    CaptureRecord& operator=(CaptureRecord&&) noexcept;
    ~CaptureRecord();

    // --- writing -------------------------------------------------------------------------
    // The hardware the next sweeps run on; the same one given again changes nothing.
    void setBackend(const RecordBackend& backend);
    // Starts a new sweep with the next sample appended: a sweep exists from its first sample.
    void beginSweep(const SweepSettings& settings);
    // Appends a sample to the current sweep (to a sweep of default settings if none was begun).
    void append(std::int64_t timeNs, std::uint8_t status, TickPace pace = TickPace::Unknown,
                std::uint8_t flags = 0, std::uint8_t unknown = 0);
    // Updates what the newest sweep knows about itself (an edge capture learns its resolution
    // as it runs); nothing when there is no sweep.
    void amendNewestSweep(const SweepSettings& settings);
    // Makes this record what `source` is now by taking only what it gained since this one last
    // caught up with it: the samples after this one's newest, the sweeps they begin and what the
    // newest sweeps learnt since. O(what was gained). A source cleared since, or one that dropped
    // samples this one never took, is copied whole.
    void catchUp(const CaptureRecord& source);
    // Forgets every sample and sweep; numbering starts again at 0.
    void clear();
    // Allocates the whole ring and the first sweeps' table and writes every page of them now,
    // so that the appends of a run that follows allocate nothing and fault no page in. The
    // first append of a record never prepared does it then (a 16 MB fill in the middle of a
    // run). Does nothing the second time.
    void prepare();

    // --- reading -------------------------------------------------------------------------
    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Sequence numbers of the oldest kept sample and one past the newest.
    std::uint64_t firstSample() const { return appended_ - size_; }
    std::uint64_t endSample() const { return appended_; }
    // Samples dropped to keep the bound.
    std::uint64_t dropped() const { return appended_ - size_; }
    // A kept sample by sequence number: firstSample() <= seq < endSample().
    const RecordSample& at(std::uint64_t seq) const;
    // The kept samples, oldest first, as at most two runs of memory.
    std::array<std::span<const RecordSample>, 2> spans() const;

    // Sweeps that still have kept samples: firstSweep() <= n < endSweep().
    std::uint64_t firstSweep() const { return firstSweep_; }
    std::uint64_t endSweep() const { return firstSweep_ + sweepCount_; }
    const Sweep& sweep(std::uint64_t n) const;
    // One past the sequence number of the sweep's last sample.
    std::uint64_t sweepEnd(std::uint64_t n) const;
    // The sweep a kept sample belongs to.
    std::uint64_t sweepNumber(const RecordSample& sample) const;
    const std::vector<RecordBackend>& backends() const { return backends_; }
    const RecordBackend& backendOf(const Sweep& sweep) const;

    // Timing figures of sweep n, worked out from its kept samples (O(samples)).
    SweepTiming timing(std::uint64_t n) const;
    // The same over sweeps from .. to - 1 taken as one run, as a free capture runs sweep after
    // sweep with no tick lost between them: the interval into a sweep counts, unless that sweep
    // waited for its trigger.
    SweepTiming timing(std::uint64_t from, std::uint64_t to) const;

    // Grows with every change (append, sweep, clear, replacement): a view polls it to follow.
    std::uint64_t changes() const { return changes_; }

    // How finely the record's times are known, in ns (1, 10, 100 or 1000): a file gives them to
    // this grain. A record of register reads knows them to kRegisterReadGrainNs; one read from a
    // dump to the ns, so that it is saved again exactly as it was.
    std::int64_t timeGrainNs() const { return timeGrainNs_; }
    void setTimeGrainNs(std::int64_t ns);

  private:
    std::size_t slot(std::uint64_t seq) const;
    void dropOldest();
    std::size_t sweepSlot(std::uint64_t n) const;
    Sweep& sweepAt(std::uint64_t n);
    void pushSweep(const Sweep& sweep);
    // Lays the sweeps out in order in a table of `size` slots (at least the sweeps kept).
    void resizeSweepTable(std::size_t size);

    std::size_t capacity_;
    std::unique_ptr<RecordSample[]> ring_;
    std::size_t head_ = 0;  // slot of the oldest kept sample
    std::size_t size_ = 0;
    std::uint64_t appended_ = 0;

    // Sweeps firstSweep_ onwards, as a ring that doubles when full.
    std::vector<Sweep> sweeps_;
    std::size_t sweepHead_ = 0;
    std::size_t sweepCount_ = 0;
    std::uint64_t firstSweep_ = 0;
    std::optional<SweepSettings> nextSweep_;  // begun, waiting for its first sample

    std::vector<RecordBackend> backends_;
    std::uint32_t backend_ = 0;

    std::uint64_t changes_ = 0;
    std::int64_t timeGrainNs_ = kRegisterReadGrainNs;
};

}  // namespace kv
