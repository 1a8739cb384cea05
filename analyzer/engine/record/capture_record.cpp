/*
 * Keeps the newest samples of a capture in a fixed ring, with a second, growing ring for the
 * sweeps they belong to. Both are addressed by running numbers, which slot and sweepSlot turn into
 * places, so a number stays good while older entries fall out. beginSweep only stores settings;
 * the next append puts the sweep into the table, drops the oldest sample if the ring is full and
 * writes the new one. catchUp brings a copy up to date, by the new samples alone where it can, and
 * changes_ lets a follower see that something moved.
 */
#include "analyzer/engine/record/capture_record.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/clock.h"
#include "core/percentile.h"

namespace kv {

CaptureRecord::CaptureRecord(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

CaptureRecord::CaptureRecord(const CaptureRecord& other)
    : capacity_(other.capacity_),
      appended_(other.appended_),
      firstSweep_(other.firstSweep_),
      nextSweep_(other.nextSweep_),
      backends_(other.backends_),
      backend_(other.backend_),
      changes_(other.changes_),
      timeGrainNs_(other.timeGrainNs_) {
    // The copy keeps the samples in one run from slot 0, and the sweeps likewise.
    if (other.size_ > 0) {
        ring_ = std::make_unique_for_overwrite<RecordSample[]>(capacity_);
        std::size_t n = 0;
        for (const auto& run : other.spans()) {
            std::copy(run.begin(), run.end(), ring_.get() + n);
            n += run.size();
        }
        size_ = n;
    }
    sweeps_.reserve(other.sweepCount_);
    for (std::uint64_t s = other.firstSweep(); s < other.endSweep(); ++s)
        sweeps_.push_back(other.sweep(s));
    sweepCount_ = sweeps_.size();
}

CaptureRecord& CaptureRecord::operator=(const CaptureRecord& other) {
    // The copy is made first: if its allocation throws, this record is untouched. The move that
    // follows also sets changes_.
    if (this != &other) *this = CaptureRecord(other);
    return *this;
}

CaptureRecord::CaptureRecord(CaptureRecord&& other) noexcept
    : capacity_(other.capacity_),
      ring_(std::move(other.ring_)),
      head_(other.head_),
      size_(other.size_),
      appended_(other.appended_),
      sweeps_(std::move(other.sweeps_)),
      sweepHead_(other.sweepHead_),
      sweepCount_(other.sweepCount_),
      firstSweep_(other.firstSweep_),
      nextSweep_(std::move(other.nextSweep_)),
      backends_(std::move(other.backends_)),
      backend_(other.backend_),
      changes_(other.changes_),
      timeGrainNs_(other.timeGrainNs_) {
    // The source has given up its ring and tables, so its counts go to zero with them; it can be
    // filled again, as append makes a new ring.
    other.clear();
    other.backends_.clear();
    other.backend_ = 0;
}

CaptureRecord& CaptureRecord::operator=(CaptureRecord&& other) noexcept {
    if (this == &other) return *this;
    // Whoever follows the changes must see the replacement even when the counts happen to match.
    const std::uint64_t changes = std::max(changes_, other.changes_) + 1;
    capacity_ = other.capacity_;
    ring_ = std::move(other.ring_);
    head_ = other.head_;
    size_ = other.size_;
    appended_ = other.appended_;
    sweeps_ = std::move(other.sweeps_);
    sweepHead_ = other.sweepHead_;
    sweepCount_ = other.sweepCount_;
    firstSweep_ = other.firstSweep_;
    nextSweep_ = std::move(other.nextSweep_);
    backends_ = std::move(other.backends_);
    backend_ = other.backend_;
    changes_ = changes;
    timeGrainNs_ = other.timeGrainNs_;
    other.clear();
    other.backends_.clear();
    other.backend_ = 0;
    return *this;
}

CaptureRecord::~CaptureRecord() = default;

// Sweeps hold an index into backends_, so new entries go at the end and a known backend gets its
// old index back. The choice applies to sweeps pushed from now on.
void CaptureRecord::setBackend(const RecordBackend& backend) {
    if (!backends_.empty() && backends_[backend_] == backend) return;
    const auto known = std::find(backends_.begin(), backends_.end(), backend);
    if (known != backends_.end()) {
        backend_ = static_cast<std::uint32_t>(known - backends_.begin());
    } else {
        backends_.push_back(backend);
        backend_ = static_cast<std::uint32_t>(backends_.size() - 1);
    }
}

void CaptureRecord::setTimeGrainNs(std::int64_t ns) {
    if (ns != 1 && ns != 10 && ns != 100 && ns != 1'000)
        throw std::invalid_argument("CaptureRecord::setTimeGrainNs: 1, 10, 100 or 1000");
    timeGrainNs_ = ns;
}

// A sweep gets its number only with its first sample, so none enters the table empty; a second
// call before that replaces the first.
void CaptureRecord::beginSweep(const SweepSettings& settings) {
    nextSweep_ = settings;
}

void CaptureRecord::prepare() {
    // The samples' member initialisers fill the ring as it is made: every page is written.
    if (!ring_) ring_ = std::make_unique<RecordSample[]>(capacity_);
    if (sweeps_.size() < kPreparedSweeps) resizeSweepTable(kPreparedSweeps);
    backends_.reserve(4);  // the first sample names one, if none was set
}

void CaptureRecord::append(std::int64_t timeNs, std::uint8_t status, TickPace pace,
                           std::uint8_t flags, std::uint8_t unknown) {
    if (!ring_) ring_ = std::make_unique_for_overwrite<RecordSample[]>(capacity_);
    if (nextSweep_ || sweepCount_ == 0) {
        if (backends_.empty()) backends_.push_back({});
        Sweep s;
        s.settings = nextSweep_.value_or(SweepSettings{});
        s.firstSample = appended_;
        s.backend = backend_;
        pushSweep(s);
        nextSweep_.reset();
    }
    // Room is made before the write: with 4 slots full and head_ at 1, the drop moves head_ to 2
    // and slot gives 2 + 3 - 4 = 1, the place just freed.
    if (size_ == capacity_) dropOldest();
    const std::uint64_t sweepNo = endSweep() - 1;
    ring_[slot(appended_)] =
        RecordSample{timeNs, static_cast<std::uint32_t>(sweepNo), status, flags, unknown, 0};
    ++size_;
    ++appended_;

    Sweep& current = sweepAt(sweepNo);
    switch (pace) {
        case TickPace::Merged:
            ++current.mergedTicks;
            ++current.lateTicks;
            break;
        case TickPace::Late:
            ++current.lateTicks;
            break;
        case TickPace::Unknown:
            ++current.unpacedTicks;
            break;
        case TickPace::OnTime:
            break;
    }
    ++changes_;
}

void CaptureRecord::catchUp(const CaptureRecord& source) {
    if (this == &source) return;
    // Adding only what is new works while nothing in between was lost. Holding samples up to 99,
    // this record can follow a source that keeps 90 to 149 and takes 100 to 149; if the source
    // starts at 120, samples 100 to 119 are gone and everything is copied.
    const bool follows = capacity_ == source.capacity_ && appended_ <= source.appended_ &&
                         source.firstSample() <= appended_ && firstSweep_ <= source.endSweep() &&
                         (sweepCount_ == 0 || endSweep() - 1 >= source.firstSweep_);
    if (!follows) {
        *this = source;
        return;
    }
    if (!ring_ && source.appended_ > appended_)
        ring_ = std::make_unique_for_overwrite<RecordSample[]>(capacity_);
    backends_ = source.backends_;
    backend_ = source.backend_;
    timeGrainNs_ = source.timeGrainNs_;
    // The newest sweep this one holds may have gained samples and ticks; it is taken again.
    std::uint64_t amended = sweepCount_ > 0 ? endSweep() - 1 : source.firstSweep_;
    for (std::uint64_t seq = appended_; seq < source.appended_; ++seq) {
        const RecordSample& sample = source.ring_[source.slot(seq)];
        if (sweepCount_ == 0 || source.sweepNumber(sample) >= endSweep())
            pushSweep(source.sweep(source.sweepNumber(sample)));
        if (size_ == capacity_) dropOldest();
        ring_[slot(appended_)] = sample;
        ++size_;
        ++appended_;
    }
    // Drops in the loop may have removed that sweep, and sweepAt checks no range.
    amended = std::max(amended, firstSweep_);
    for (std::uint64_t n = amended; n < endSweep(); ++n) sweepAt(n) = source.sweep(n);
    nextSweep_ = source.nextSweep_;
    ++changes_;
}

// Numbers start again at 0, while the ring, backends_ and the time grain stay. changes_ goes on
// counting, so a follower notices the clearing.
void CaptureRecord::clear() {
    head_ = 0;
    size_ = 0;
    appended_ = 0;
    sweepHead_ = 0;  // the table keeps its slots for the sweeps to come
    sweepCount_ = 0;
    firstSweep_ = 0;
    nextSweep_.reset();
    ++changes_;
}

// One subtraction is enough, as head_ and the offset are both below capacity_: with 4 slots, head_
// at 3 and first sample 10, number 12 gives 5 and so slot 1.
std::size_t CaptureRecord::slot(std::uint64_t seq) const {
    const std::size_t offset = static_cast<std::size_t>(seq - firstSample());
    const std::size_t s = head_ + offset;
    return s < capacity_ ? s : s - capacity_;
}

const RecordSample& CaptureRecord::at(std::uint64_t seq) const {
    if (seq < firstSample() || seq >= endSample()) throw std::out_of_range("record sample");
    return ring_[slot(seq)];
}

// Oldest first, in two runs: with 4 slots all used and head_ at 3, the first run is slot 3 and the
// second slots 0 to 2. Without a wrap the second is empty.
std::array<std::span<const RecordSample>, 2> CaptureRecord::spans() const {
    if (size_ == 0) return {};
    const std::size_t firstRun = std::min(size_, capacity_ - head_);
    return {std::span<const RecordSample>(ring_.get() + head_, firstRun),
            std::span<const RecordSample>(ring_.get(), size_ - firstRun)};
}

void CaptureRecord::dropOldest() {
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    --size_;
    // A sweep goes with its last kept sample.
    if (sweepCount_ > 1 && sweepEnd(firstSweep_) <= firstSample()) {
        sweepHead_ = sweepHead_ + 1 == sweeps_.size() ? 0 : sweepHead_ + 1;
        --sweepCount_;
        ++firstSweep_;
    }
}

std::size_t CaptureRecord::sweepSlot(std::uint64_t n) const {
    const std::size_t s = sweepHead_ + static_cast<std::size_t>(n - firstSweep_);
    return s < sweeps_.size() ? s : s - sweeps_.size();
}

void CaptureRecord::amendNewestSweep(const SweepSettings& settings) {
    // A sweep begun but still without samples is the newest, so its waiting settings change and
    // the one in the table stays as it is.
    if (nextSweep_) {
        nextSweep_ = settings;
    } else if (sweepCount_ > 0) {
        sweepAt(endSweep() - 1).settings = settings;
    } else {
        return;
    }
    ++changes_;
}

Sweep& CaptureRecord::sweepAt(std::uint64_t n) {
    return sweeps_[sweepSlot(n)];
}

const Sweep& CaptureRecord::sweep(std::uint64_t n) const {
    if (n < firstSweep_ || n >= endSweep()) throw std::out_of_range("record sweep");
    return sweeps_[sweepSlot(n)];
}

void CaptureRecord::pushSweep(const Sweep& sweep) {
    // Full: twice the size.
    if (sweepCount_ == sweeps_.size())
        resizeSweepTable(std::max<std::size_t>(16, 2 * sweeps_.size()));
    ++sweepCount_;
    sweepAt(endSweep() - 1) = sweep;
}

// Entries are copied in number order from slot 0, so sweepHead_ goes to 0 only after the old table
// has been read. The table is resized to its full capacity because sweepSlot wraps at size().
void CaptureRecord::resizeSweepTable(std::size_t size) {
    std::vector<Sweep> table;
    table.reserve(std::max(size, sweepCount_));
    for (std::uint64_t n = firstSweep_; n < endSweep(); ++n) table.push_back(sweepAt(n));
    table.resize(table.capacity());
    sweeps_ = std::move(table);
    sweepHead_ = 0;
}

std::uint64_t CaptureRecord::sweepEnd(std::uint64_t n) const {
    return n + 1 < endSweep() ? sweep(n + 1).firstSample : endSample();
}

std::uint64_t CaptureRecord::sweepNumber(const RecordSample& sample) const {
    // Kept sweeps span far fewer than 2^32 numbers, so the low bits decide.
    return firstSweep_ +
           static_cast<std::uint32_t>(sample.sweep - static_cast<std::uint32_t>(firstSweep_));
}

const RecordBackend& CaptureRecord::backendOf(const Sweep& sweep) const {
    static const RecordBackend none;
    return sweep.backend < backends_.size() ? backends_[sweep.backend] : none;
}

SweepTiming CaptureRecord::timing(std::uint64_t n) const {
    return timing(n, n + 1);
}

// Covers the sweeps from the first number up to but not including the second, and needs at least
// one. The requested period is the first sweep's, and complete says whether that sweep's first
// sample is still kept.
SweepTiming CaptureRecord::timing(std::uint64_t from, std::uint64_t to) const {
    const Sweep& s = sweep(from);
    SweepTiming t;
    t.requestedNs = std::int64_t{s.settings.clockPeriodMs} * kNsPerMs;
    for (std::uint64_t n = from; n < to; ++n) {
        const Sweep& each = sweep(n);
        t.lateTicks += each.lateTicks;
        t.mergedTicks += each.mergedTicks;
        t.measured = t.measured && each.settings.ticksMeasured;
    }
    const std::uint64_t begin = std::max(s.firstSample, firstSample());
    const std::uint64_t end = sweepEnd(to - 1);
    t.complete = begin == s.firstSample;
    // The intervals, in order: counted first, then seen again for the p99.
    const auto eachGap = [&](auto&& visit) {
        for (std::uint64_t i = begin + 1; i < end; ++i) {
            // A triggered sweep waited for its edge: the wait is no interval of the clock.
            const RecordSample& sample = at(i);
            // A gap between two sweeps counts as an interval unless the later one was triggered.
            if (sample.sweep != at(i - 1).sweep && sweep(sweepNumber(sample)).settings.triggered)
                continue;
            visit(sample.timeNs - at(i - 1).timeNs);
        }
    };
    std::int64_t sum = 0;
    eachGap([&](std::int64_t g) {
        t.minNs = t.intervals ? std::min(t.minNs, g) : g;
        t.maxNs = t.intervals ? std::max(t.maxNs, g) : g;
        sum += g;
        ++t.intervals;
    });
    if (t.intervals > 0) {
        t.meanNs = sum / static_cast<std::int64_t>(t.intervals);
        NearestRankPercentile p99(static_cast<std::size_t>(t.intervals), 99);
        eachGap([&](std::int64_t g) { p99.add(g); });
        t.p99Ns = p99.value();
    }
    // In double: the intervals of a file's sweep may be far longer than twice fits in 64 bits.
    const auto requested = static_cast<double>(t.requestedNs);
    // For a period of 50 ms the intervals must lie from 25 to 75 ms, both included. With no
    // intervals or no period there is nothing to compare, and measured and lateTicks decide.
    const bool intervalsOnGrid = t.intervals == 0 || t.requestedNs <= 0 ||
                                 (2.0 * static_cast<double>(t.minNs) >= requested &&
                                  2.0 * static_cast<double>(t.maxNs) <= 3.0 * requested);
    t.asRequested = t.measured && t.lateTicks == 0 && intervalsOnGrid;
    return t;
}

}  // namespace kv
