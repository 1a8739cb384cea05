/*
 * Opens a record file for reading and answers queries on it: samples by number or time, the levels
 * of view columns, measurements between two times, the nearest change or glitch. open() takes the
 * chunk summaries from the index or, failing that, by walking the blocks; finish() then builds
 * groups over them, and the view is made last. Queries look at summaries first and call decoded()
 * where a summary cannot settle the answer. The const methods share a decode cache, a block buffer
 * and a pointer to the last chunk used, so they change state though they are const.
 */
#include "analyzer/engine/stream/stream_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

#include "analyzer/engine/record/file_output.h"
#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/failure.h"
#include "core/line_events.h"
#include "core/percentile.h"
#include "core/translate.h"

namespace kv::stream {

namespace {

// How many entries of one level make an entry of the next, in groups_ and pyramid_ alike: entries
// stand for 16 chunks, then 256, then 4096. Both levels of lookup rely on the same number, so
// index i here covers entries i * 16 to i * 16 + 15 below.
constexpr std::size_t kFanout = 16;
// The chunks decoded last, kept: a view of about a chunk a column (some 600 chunks) panned or
// drawn again decodes only what is new. At most 12 MB.
constexpr std::size_t kCachedChunks = 768;
// 8 + 24 + 4 = 36 bytes. The payload is three 64-bit numbers: the index block's offset, the count
// of samples and the count of chunks. Its fixed size lets readIndex() find it by counting back
// from the end of the file.
constexpr std::size_t kEndBlock = kBlockHead + 24 + kBlockTail;

// Presents a StreamRecord through the ViewSource interface. It holds a plain reference and no
// samples of its own, and the record keeps it in view_, so it must not be used once its record is
// gone.
class StreamView final : public ViewSource {
  public:
    explicit StreamView(const StreamRecord& r) : r_(r) {}
    std::size_t size() const override { return static_cast<std::size_t>(r_.size()); }
    TimedSample at(std::size_t index) const override {
        const RecordSample s = r_.at(index);
        return {s.timeNs, s.status, s.sweep, s.flags, s.unknown};
    }
    std::uint64_t firstNumber() const override { return 0; }
    std::int64_t lastHoldNs(std::uint32_t sweep) const override { return r_.lastHoldNs(sweep); }
    // A sweep number the file does not have counts as not triggered, so callers need not check the
    // range first.
    bool sweepTriggered(std::uint32_t sweep) const override {
        return sweep < r_.sweepCount() && r_.sweep(sweep).settings.triggered;
    }
    void columns(double startNs, double nsPerColumn,
                 std::vector<ColumnLevels>& out) const override {
        r_.columns(startNs, nsPerColumn, out);
    }
    InputMeasurements measure(std::int64_t a, std::int64_t b) const override {
        return r_.measureBetween(a, b);
    }
    std::optional<std::int64_t> nearestChangeNs(std::int64_t timeNs, bool forward,
                                                std::uint8_t inputs) const override {
        return r_.nearestChange(timeNs, forward, inputs);
    }
    std::optional<std::int64_t> nearestGlitchNs(std::int64_t timeNs, bool forward,
                                                std::uint8_t inputs) const override {
        return r_.nearestGlitch(timeNs, forward, inputs);
    }
    std::size_t indexAtOrAfter(std::int64_t timeNs) const override {
        return static_cast<std::size_t>(r_.firstAtOrAfter(timeNs));
    }
    std::size_t indexShownAt(std::int64_t timeNs) const override {
        return static_cast<std::size_t>(r_.shownAt(timeNs));
    }
    // The path is captured by value, so the opener still works after this record is closed. The
    // pointer it gives shares ownership of a newly opened record but points at that record's view:
    // holding the view keeps its record, with a cache of its own, alive. Opening can throw
    // Failure.
    Opener opener() const override {
        return [path = r_.path()]() -> std::shared_ptr<const ViewSource> {
            const std::shared_ptr<const StreamRecord> again = StreamRecord::open(path);
            return {again, &again->view()};
        };
    }
    std::string filePath() const override { return r_.path(); }
    std::array<std::uint64_t, 4> glitchCounts() const override { return r_.glitchCounts(); }

  private:
    const StreamRecord& r_;
};

// Reads four bytes, lowest first, so 24 0 0 0 gives 24. The caller must have four bytes at p.
std::uint32_t little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Stretches a shortest/longest pair to take in another pair. An empty side of the new pair changes
// nothing, and an empty side of the old one takes the new value as it is, so a chunk without
// pulses leaves the account untouched.
void widen(std::optional<std::int64_t>& shortest, std::optional<std::int64_t>& longest,
           const std::optional<std::int64_t>& lo, const std::optional<std::int64_t>& hi) {
    if (lo) shortest = shortest ? std::min(*shortest, *lo) : *lo;
    if (hi) longest = longest ? std::max(*longest, *hi) : *hi;
}

void widen(std::optional<std::int64_t>& shortest, std::optional<std::int64_t>& longest,
           std::int64_t width) {
    widen(shortest, longest, width, width);
}

// The running account of the four inputs between two cursors, as measureBetween keeps it, fed
// with single samples or with whole chunks' summaries.
class Tracker {
  public:
    // Expects a <= b; measureBetween() swaps its arguments before it builds the tracker.
    Tracker(std::int64_t a, std::int64_t b) : a_(a), b_(b) {}

    // Gives the sample just before the first one counted. It adds no time and no edge; it is there
    // so that the first counted sample has a level and a sweep to be compared with.
    void before(const RecordSample& s) { previous_ = s; }

    // Counts one sample, which holds its level from its own time to holdEnd, clipped to the
    // cursors. With a = 100 and b = 250, a sample at 80 that holds to 130 adds 30; a part wholly
    // outside gives a negative difference, which becomes 0.
    void sample(const RecordSample& s, std::int64_t holdEnd) {
        const bool sameSweep = previous_ && previous_->sweep == s.sweep;
        const std::int64_t from = std::max(s.timeNs, a_);
        const std::int64_t to = std::min(holdEnd, b_);
        const std::int64_t shown = std::max<std::int64_t>(0, subSaturated(to, from));
        for (std::size_t k = 0; k < 4; ++k) {
            Input& in = inputs_[k];
            const std::uint8_t mask = kLineInputBits[k];
            // The open edge and rise are dropped at a new sweep and where the level is unknown, so
            // that no pulse or period is measured across a gap. An unknown level also adds no
            // shown time.
            if (!sameSweep || (s.unknown & mask) != 0) in.newSweep();
            if ((s.unknown & mask) != 0) continue;
            const bool high = (s.status & mask) != 0;
            in.r.shownNs = addSaturated(in.r.shownNs, shown);
            if (high) in.r.highNs = addSaturated(in.r.highNs, shown);
            // An edge needs a known level on both sides within one sweep, at or after the first
            // cursor. The sample already held at a thus adds its time but no edge, and the pulse
            // that a cuts is not measured.
            const bool wasKnown = previous_ && (previous_->unknown & mask) == 0;
            if (sameSweep && wasKnown && s.timeNs >= a_ &&
                high != ((previous_->status & mask) != 0))
                in.edge(s.timeNs, high);
        }
        previous_ = s;
    }

    // A whole chunk whose samples lie between the cursors; its last sample holds to holdEnd.
    void chunk(const ChunkSummary& c, std::int64_t holdEnd) {
        // A group can span several sweeps, so the sweep compared here is that of its first sample,
        // while previous_ below takes the last one's.
        const bool sameSweep = previous_ && previous_->sweep == c.firstSweep;
        // A summary leaves out its last sample's hold, so it is added here, clipped to the
        // cursors. With the last sample at 900, holdEnd 1000 and b = 950, the tail is 50.
        const std::int64_t tail = std::max<std::int64_t>(
            0, subSaturated(std::min(holdEnd, b_), std::max(c.lastTimeNs, a_)));
        for (std::size_t k = 0; k < 4; ++k) {
            Input& in = inputs_[k];
            const InputSummary& s = c.inputs[k];
            const std::uint8_t mask = kLineInputBits[k];
            if (!sameSweep) in.newSweep();
            // An edge at the chunk's first sample is already in these counts, as the summary was
            // built against the sample before it. Nothing must be added for the seam between
            // chunks except the widths below.
            in.r.edges += static_cast<int>(s.edges);
            in.r.risingEdges += static_cast<int>(s.rises);
            in.r.shownNs = addSaturated(in.r.shownNs, s.shownNs);
            in.r.highNs = addSaturated(in.r.highNs, s.highNs);
            if ((c.lastUnknown & mask) == 0) {
                in.r.shownNs = addSaturated(in.r.shownNs, tail);
                if ((c.lastStatus & mask) != 0) in.r.highNs = addSaturated(in.r.highNs, tail);
            }
            // The chunk's first edge closes the pulse left open before it. A rising edge ends a
            // low pulse and a falling one a high pulse: an open edge at 700 and a rise at 1100
            // give a low of 400. firstEdgeNs is empty when a reset comes first, and then nothing
            // is joined.
            if (s.firstEdgeNs && in.lastEdge) {
                const std::int64_t width = subSaturated(*s.firstEdgeNs, *in.lastEdge);
                if (s.firstEdgeRising)
                    widen(in.r.shortestLowNs, in.r.longestLowNs, width);
                else
                    widen(in.r.shortestHighNs, in.r.longestHighNs, width);
            }
            // Likewise for the period that runs from a rise before the chunk to its first rise.
            // The sum is kept in double, so that long records cannot overflow it.
            if (s.firstRiseNs && in.lastRise) {
                in.periodSum +=
                    static_cast<double>(*s.firstRiseNs) - static_cast<double>(*in.lastRise);
                ++in.periods;
            }
            widen(in.r.shortestHighNs, in.r.longestHighNs, s.shortestHighNs, s.longestHighNs);
            widen(in.r.shortestLowNs, in.r.longestLowNs, s.shortestLowNs, s.longestLowNs);
            in.periodSum += static_cast<double>(s.periodSumNs);
            in.periods += static_cast<int>(s.periods);
            // After a reset inside the chunk, older edges must go even when the chunk has none to
            // put in their place, so empty values are copied too. Without a reset, a chunk with no
            // edge leaves the older one open, and a pulse may run through many quiet chunks.
            if (s.reset) {
                in.lastEdge = s.lastEdgeNs;
                in.lastRise = s.lastRiseNs;
            } else {
                if (s.lastEdgeNs) in.lastEdge = s.lastEdgeNs;
                if (s.lastRiseNs) in.lastRise = s.lastRiseNs;
            }
        }
        // The chunk's last sample becomes the one before whatever comes next. The fields filled
        // with 0 are not read by sample() or chunk(), which look at the sweep, status and unknown
        // bits.
        previous_ = RecordSample{c.lastTimeNs, c.sweep, c.lastStatus, 0, c.lastUnknown, 0};
    }

    // The period is the mean over the whole periods counted. An input with none keeps the default
    // periodNs, which also avoids a division by zero.
    InputMeasurements result() const {
        InputMeasurements out;
        for (std::size_t k = 0; k < 4; ++k) {
            out[k] = inputs_[k].r;
            if (inputs_[k].periods > 0) out[k].periodNs = inputs_[k].periodSum / inputs_[k].periods;
        }
        return out;
    }

  private:
    // The account of one input: the result so far, the last edge and rise still waiting for the
    // next to close them, and the sum and count of periods from which result() takes the mean.
    struct Input {
        InputMeasurement r;
        std::optional<std::int64_t> lastEdge, lastRise;
        double periodSum = 0;
        int periods = 0;
        void newSweep() {
            lastEdge.reset();
            lastRise.reset();
        }
        // Closes the pulse open since the last edge and opens the next. A rise at 100, a fall at
        // 130 and a rise at 200 give a high of 30, a low of 70 and a period of 100. The first edge
        // after newSweep() gives no width, as there is nothing to measure from.
        void edge(std::int64_t t, bool rising) {
            ++r.edges;
            if (lastEdge) {
                const std::int64_t width = subSaturated(t, *lastEdge);
                if (rising)
                    widen(r.shortestLowNs, r.longestLowNs, width);
                else
                    widen(r.shortestHighNs, r.longestHighNs, width);
            }
            lastEdge = t;
            if (rising) {
                ++r.risingEdges;
                if (lastRise) {
                    periodSum += static_cast<double>(t) - static_cast<double>(*lastRise);
                    ++periods;
                }
                lastRise = t;
            }
        }
    };
    std::int64_t a_, b_;
    std::optional<RecordSample> previous_;
    std::array<Input, 4> inputs_{};
};

}  // namespace

StreamRecord::~StreamRecord() {
    if (fd_ >= 0) ::close(fd_);
}

// Does not return: it throws, and callers rely on that to stop before they use bytes that failed a
// check.
void StreamRecord::damaged() const {
    throw Failure("EStreamError",
                  withArguments(translate("StreamFile", "Файл записи «%1» повреждён"), {path_}));
}

// Fills the whole of `into` or throws. pread may give fewer bytes than asked or be interrupted by
// a signal, hence the loop. A read of 0 bytes means that the file ends inside the wanted range,
// which is reported as damage, unlike an I/O error. The file position is not used, so reads need
// no seek.
void StreamRecord::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
    while (!into.empty()) {
        const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw Failure("EReadError",
                          "Не удалось прочитать файл «" + path_ + "»: " + fileErrorReason(errno));
        if (n == 0) damaged();
        into = into.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

// Compares just the eight magic bytes; the header's CRC and version are left to open(). A file
// that cannot be opened or is too short gives false rather than an exception.
bool isRecordFile(const std::string& path) {
    // Looked at before it is opened, and opened without waiting: a FIFO or a device is no
    // record file, and opening one could wait or act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<char, kMagic.size()> head{};
    // Checked again on the open descriptor, because the path may have come to mean another file
    // between stat and open.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool read =
        regular && ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    ::close(fd);
    return read && std::equal(head.begin(), head.end(), kMagic.begin());
}

std::unique_ptr<StreamRecord> StreamRecord::open(const std::string& path) {
    return open(path, WriteControl{});
}

// Gives null when `control` asks to stop, and throws Failure when the file cannot be read, is not
// a record or does not fit in memory. The steps depend on their order: the header before the
// blocks, the chunk list before finish(), and finish() before the view that answers from it.
std::unique_ptr<StreamRecord> StreamRecord::open(const std::string& path,
                                                 const WriteControl& control) {
    std::unique_ptr<StreamRecord> r(new StreamRecord);
    r->path_ = path;
    // The control belongs to the caller and is needed only while blocks are scanned. The pointer
    // is cleared before the record is handed out, so that it does not dangle.
    r->control_ = &control;
    const auto notRegular = [&] {
        return Failure("EReadError",
                       withArguments(translate("StreamFile", "«%1» — не обычный файл"), {path}));
    };
    struct stat st {};
    // When stat itself fails nothing is thrown here: the open below fails in its turn and its
    // errno gives the reason shown to the user.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw notRegular();
    r->fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (r->fd_ < 0)
        throw Failure("EReadError",
                      "Не удалось открыть файл «" + path + "»: " + fileErrorReason(errno));
    if (::fstat(r->fd_, &st) != 0 || !S_ISREG(st.st_mode)) throw notRegular();
    // The size is taken once, and later bounds are checked against it. Bytes added to the file
    // after this moment are not looked for.
    r->fileSize_ = static_cast<std::uint64_t>(st.st_size);
    std::array<std::uint8_t, kHeaderSize> header{};
    const auto notRecord = [&] {
        return Failure(
            "EStreamError",
            withArguments(translate("StreamFile", "Файл «%1» — не файл записи Kvillar"), {path}));
    };
    if (r->fileSize_ < kHeaderSize) throw notRecord();
    r->readAt(0, header);
    // The CRC covers the first 28 of the 32 header bytes and stands in the last four. The magic is
    // compared as unsigned bytes, so that the signedness of char does not matter.
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }) ||
        crc32Of(std::span(header.data(), kHeaderSize - 4)) != little32(&header[kHeaderSize - 4]))
        throw notRecord();
    Reader in(header);
    for (std::size_t i = 0; i < kMagic.size(); ++i) in.get<std::uint8_t>();
    // Checked after the CRC, so that a damaged version field is reported as no record file instead
    // of a newer version.
    if (in.get<std::uint32_t>() != kVersion)
        throw Failure(
            "EStreamError",
            "Файл «" + path + "» записан более новой версией Kvillar: откройте его в ней");
    // Steps over the four bytes at offset 12, so that the time grain is read from offset 16. The
    // read must stay, though its value is not used.
    in.get<std::uint32_t>();
    r->timeGrainNs_ = in.get<std::int64_t>();
    try {
        // readIndex() may return false with its lists half filled; scanBlocks() starts by clearing
        // them.
        if (!r->readIndex()) r->scanBlocks();
        if (r->cancelled_) return nullptr;
        r->finish();
        r->control_ = nullptr;
        if (!control.report(1.0)) return nullptr;
    } catch (const std::bad_alloc&) {
        throw Failure(
            "EOutOfMemory",
            withArguments(translate("StreamFile", "Файл «%1» не помещается в памяти"), {path}));
    }
    // The view refers to the object on the heap, whose address stays the same when the unique_ptr
    // is moved to the caller.
    r->view_ = std::make_unique<StreamView>(*r);
    return r;
}

// Equal backends share one entry of backends_, and the sweep keeps its index there: sweeps on
// backends X, X, Y get 0, 0, 1. Sweeps must be added in order, since a sweep's number is its place
// in sweeps_.
void StreamRecord::addSweep(std::uint64_t firstSample, const std::string& text) {
    Sweep sweep;
    RecordBackend backend;
    readSweepText(text, sweep.settings, backend);
    sweep.firstSample = firstSample;
    auto found = std::find(backends_.begin(), backends_.end(), backend);
    if (found == backends_.end()) found = backends_.insert(backends_.end(), backend);
    sweep.backend = static_cast<std::uint32_t>(found - backends_.begin());
    sweeps_.push_back(std::move(sweep));
}

// Loads sweeps and chunk summaries from the index block. Whatever does not agree gives false
// rather than an error, as the blocks themselves can still be scanned; a failed read does throw.
bool StreamRecord::readIndex() {
    if (fileSize_ < kHeaderSize + kEndBlock) return false;
    std::array<std::uint8_t, kEndBlock> end{};
    readAt(fileSize_ - kEndBlock, end);
    if (end[0] != 'K' || end[1] != 'V' || end[2] != 'B' || end[3] != 'E' ||
        little32(&end[4]) != 24 ||
        crc32Of(std::span(end.data(), kEndBlock - 4)) != little32(&end[kEndBlock - 4]))
        return false;
    Reader e(std::span(end.data() + kBlockHead, 24));
    const auto indexAt = e.get<std::uint64_t>();
    const auto samples = e.get<std::uint64_t>();
    const auto chunks = e.get<std::uint64_t>();
    if (indexAt < kHeaderSize || indexAt + kBlockHead + kBlockTail > fileSize_ - kEndBlock)
        return false;
    // The index must fill the space between its offset and the end block, so its length follows
    // from the two places. In a file of 1000 bytes with the index at 900 it is 1000 - 36 - 900 =
    // 64 bytes, and the length stated in its head must then be 52.
    const std::uint64_t length = fileSize_ - kEndBlock - indexAt;
    std::vector<std::uint8_t> block(length);
    readAt(indexAt, block);
    if (block[3] != 'I' || little32(&block[4]) != length - kBlockHead - kBlockTail ||
        crc32Of(std::span(block.data(), length - 4)) != little32(&block[length - 4]))
        return false;
    Reader in(std::span(block.data() + kBlockHead, length - kBlockHead - kBlockTail));
    const auto sweeps = in.get<std::uint32_t>();
    // The test of ok() ends the loop as soon as the bytes run out, so that a wrong count does not
    // go on adding sweeps.
    for (std::uint32_t n = 0; n < sweeps && in.ok(); ++n) {
        const auto first = in.get<std::uint64_t>();
        addSweep(first, in.getText());
    }
    const auto count = in.get<std::uint64_t>();
    if (!in.ok() || count != chunks) return false;
    chunks_.reserve(static_cast<std::size_t>(count));
    std::uint64_t next = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        ChunkSummary s;
        s.offset = in.get<std::uint64_t>();
        // Chunks must follow each other without a gap: each starts at the sum of the counts before
        // it, which the binary search in chunkOf() relies on. The sweep number is checked because
        // finish() uses it as an index into sweeps_.
        if (!getSummary(in, s) || s.firstSample != next || s.sweep >= sweeps_.size()) return false;
        next += s.count;
        chunks_.push_back(s);
    }
    return next == samples;
}

// Rebuilds the lists by walking the blocks from the header on, and stops at the first that is not
// whole or does not fit what came before. Chunks give just their summaries here; their samples are
// checked by CRC but not unpacked.
void StreamRecord::scanBlocks() {
    sweeps_.clear();
    backends_.clear();
    chunks_.clear();
    // Taken as cut short until an end block is met.
    cutShort_ = true;
    // The texts wait here until the walk is over, because a later block may replace the newest
    // one; addSweep() then sees the final wording.
    std::vector<std::string> texts;
    std::vector<std::uint64_t> firsts;
    std::uint64_t at = kHeaderSize;
    std::uint64_t next = 0;
    std::vector<std::uint8_t> block;
    for (std::uint64_t blocks = 0; at + kBlockHead + kBlockTail <= fileSize_; ++blocks) {
        // Asked at the first block and then once in 256, so that a long scan can show progress and
        // be stopped. A stop leaves the lists incomplete, and open() then drops the record.
        if (blocks % 256 == 0 &&
            !control_->report(static_cast<double>(at) / static_cast<double>(fileSize_))) {
            cancelled_ = true;
            return;
        }
        // The head is read by itself first: the length must be known to lie within the limit and
        // the file before a buffer of that size is made.
        std::array<std::uint8_t, kBlockHead> head{};
        readAt(at, head);
        const std::uint32_t length = little32(&head[4]);
        if (head[0] != 'K' || head[1] != 'V' || head[2] != 'B' || length > kLongestPayload ||
            at + kBlockHead + length + kBlockTail > fileSize_)
            break;
        block.resize(kBlockHead + length + kBlockTail);
        readAt(at, block);
        if (crc32Of(std::span(block.data(), block.size() - 4)) !=
            little32(&block[block.size() - 4]))
            break;
        Reader in(std::span(block.data() + kBlockHead, length));
        const auto kind = static_cast<BlockKind>(head[3]);
        if (kind == BlockKind::Sweep) {
            const auto number = in.get<std::uint32_t>();
            const auto first = in.get<std::uint64_t>();
            std::string text = in.getText();
            if (!in.ok()) break;
            // A sweep block either starts the next sweep, at the sample reached so far, or repeats
            // the newest number with the same first sample. With sweeps 0 and 1 known, number 2
            // adds one and number 1 replaces; number 0 ends the walk.
            if (number == texts.size() && first == next) {
                texts.push_back(std::move(text));
                firsts.push_back(first);
            } else if (number + 1 == texts.size() && first == firsts[number]) {
                texts[number] = std::move(text);  // the newest sweep amended
            } else {
                break;
            }
        } else if (kind == BlockKind::Chunk) {
            ChunkSummary s;
            s.offset = at;
            // A chunk must belong to the newest sweep stated, so one that comes before its sweep
            // block ends the walk. This also keeps the chunks of a sweep next to each other.
            if (!getSummary(in, s) || s.firstSample != next || s.sweep + 1 != texts.size()) break;
            next += s.count;
            chunks_.push_back(s);
        } else if (kind == BlockKind::End) {
            cutShort_ = false;
        } else if (kind != BlockKind::Index) {
            break;
        }
        // Reached by accepted blocks alone. Each break leaves `at` at the end of the last good
        // block, and what lies beyond it is counted as left over.
        at += block.size();
    }
    leftOver_ = fileSize_ - at;
    // Bytes after the last good block mark the file as cut short even if an end block was seen.
    if (leftOver_ != 0) cutShort_ = true;
    for (std::size_t n = 0; n < texts.size(); ++n) addSweep(firsts[n], texts[n]);
}

// Derives what the queries need from sweeps_ and chunks_: the sample count, the bit lists for
// jumps, tick counts, groups for measurements and the pyramid of levels. It must run after both
// lists are complete, since holdEnd() below reads the sweeps' settings.
void StreamRecord::finish() {
    samples_ = chunks_.empty() ? 0 : chunks_.back().firstSample + chunks_.back().count;
    // What the jumps look for, a byte a chunk: a scan over a day's chunks stays in the cache.
    glitchBits_.clear();
    changeBits_.clear();
    glitchBits_.reserve(chunks_.size());
    changeBits_.reserve(chunks_.size());
    for (const ChunkSummary& c : chunks_) {
        glitchBits_.push_back(c.glitchBits);
        std::uint8_t changed = 0;
        for (std::size_t k = 0; k < 4; ++k)
            if (c.inputs[k].changes != 0) changed |= kLineInputBits[k];
        changeBits_.push_back(changed);
    }
    // A sweep's tick counts are its last chunk's.
    for (const ChunkSummary& c : chunks_) {
        Sweep& s = sweeps_[c.sweep];
        s.lateTicks = c.lateTicks;
        s.mergedTicks = c.mergedTicks;
        s.unpacedTicks = c.unpacedTicks;
    }
    groups_.clear();
    // Only full groups are made. For 40 chunks, size 16 gives two groups, over chunks 0 to 31, and
    // size 256 ends the loop; the last 8 chunks are then read one by one.
    for (std::size_t size = kFanout; size <= chunks_.size(); size *= kFanout) {
        // A group of this level is kFanout groups of the level below (chunks at the first).
        std::vector<ChunkSummary> level(chunks_.size() / size);
        const std::size_t part = size / kFanout;
        for (std::size_t g = 0; g < level.size(); ++g) {
            // Works because a level is pushed to groups_ only when it is filled: until then back()
            // is the level below.
            auto piece = [&](std::size_t j) -> const ChunkSummary& {
                return groups_.empty() ? chunks_[g * size + j] : groups_.back()[g * kFanout + j];
            };
            level[g] = piece(0);
            // The hold asked for is that of the last chunk already joined. For group 1 of size 16
            // and j = 2, pieces 0 and 1 are chunks 16 and 17, and 1 * 16 + 2 * 1 - 1 = 17.
            for (std::size_t j = 1; j < kFanout; ++j)
                appendSummary(level[g], piece(j), holdEnd(g * size + j * part - 1));
        }
        groups_.push_back(std::move(level));
    }
    pyramid_.clear();
    std::vector<LevelSpan> below;
    below.reserve(chunks_.size());
    for (const ChunkSummary& c : chunks_) below.push_back(c.levels);
    const std::vector<LevelSpan>* level = &below;
    // Stops once a level has fewer than 32 entries, which overChunks() can read directly. 1000
    // chunks give levels of 62 and 3 entries. An incomplete group at the end has no entry.
    while (level->size() >= 2 * kFanout) {
        std::vector<LevelSpan> up(level->size() / kFanout);
        for (std::size_t i = 0; i < up.size(); ++i)
            for (std::size_t j = 0; j < kFanout; ++j) up[i].add((*level)[i * kFanout + j]);
        pyramid_.push_back(std::move(up));
        // Taken again after the push, as growing pyramid_ may move the vectors in it. The new
        // level is fully computed before that push, while the old pointer still holds.
        level = &pyramid_.back();
    }
}

// Finds the last chunk that starts at or before the sample. With chunks starting at 0, 1024 and
// 2048, sample 1500 gives chunk 1. There must be at least one chunk; a number past the end gives
// the last one.
std::size_t StreamRecord::chunkOf(std::uint64_t sample) const {
    const auto it =
        std::upper_bound(chunks_.begin(), chunks_.end(), sample,
                         [](std::uint64_t s, const ChunkSummary& c) { return s < c.firstSample; });
    return static_cast<std::size_t>(it - chunks_.begin()) - 1;
}

// Gives the chunk's samples from a cache ordered by use, most recent first, reading and unpacking
// on a miss. List nodes do not move, so the reference holds until the chunk is dropped as the
// least recently used. Throws when the block is damaged.
const std::vector<RecordSample>& StreamRecord::decoded(std::size_t chunk) const {
    if (const auto found = cached_.find(chunk); found != cached_.end()) {
        // Moves the node to the front without copying; the iterator kept in cached_ stays valid.
        cache_.splice(cache_.begin(), cache_, found->second);
        return cache_.front().second;
    }
    const ChunkSummary& c = chunks_[chunk];
    // The block reaches to the next chunk's, or to the end of its length: one read either way.
    std::uint64_t length = 0;
    // A sweep block may lie between two chunks, so the distance to the next chunk can exceed this
    // block. The length is therefore taken from the head and must fit within what was read.
    if (chunk + 1 < chunks_.size() && chunks_[chunk + 1].offset > c.offset) {
        block_.resize(static_cast<std::size_t>(chunks_[chunk + 1].offset - c.offset));
        readAt(c.offset, block_);
        length = little32(&block_[4]);
        if (kBlockHead + length + kBlockTail > block_.size()) damaged();
    } else {
        std::array<std::uint8_t, kBlockHead> head{};
        readAt(c.offset, head);
        length = little32(&head[4]);
        if (length > kLongestPayload || c.offset + kBlockHead + length + kBlockTail > fileSize_)
            damaged();
        block_.resize(static_cast<std::size_t>(kBlockHead + length + kBlockTail));
        readAt(c.offset, block_);
    }
    const std::size_t end = static_cast<std::size_t>(kBlockHead + length);
    if (length < kSummaryBytes + 4 ||
        crc32Of(std::span(block_.data(), end)) != little32(&block_[end]))
        damaged();
    // The summary in the block is skipped, as chunks_ holds it already. What follows is the packed
    // size and then the packed bytes, which must fill the rest of the payload exactly.
    Reader in(std::span(block_.data() + kBlockHead + kSummaryBytes, length - kSummaryBytes));
    const auto packed = in.get<std::uint32_t>();
    if (!in.ok() || packed != in.rest().size()) damaged();
    std::vector<RecordSample> samples;
    if (cache_.size() >= kCachedChunks) {
        samples = std::move(cache_.back().second);  // its memory, reused
        // last_ points into the list node about to be removed, so it must be cleared with it, or
        // at() would read through a dangling pointer.
        if (cache_.back().first == lastChunk_) last_ = nullptr;
        cached_.erase(cache_.back().first);
        cache_.pop_back();
    }
    // The chunk enters the cache only after it has unpacked, so a failure leaves no half-filled
    // entry behind.
    if (!unpacker_->unpack(in.rest(), c, samples)) damaged();
    cache_.emplace_front(chunk, std::move(samples));
    cached_[chunk] = cache_.begin();
    return cache_.front().second;
}

// The index must be below samples_. In the quick test the subtraction is unsigned: an index before
// the last chunk wraps to a huge number and so fails the comparison with the size, without a test
// of its own.
RecordSample StreamRecord::at(std::uint64_t index) const {
    // Samples are mostly asked for in a row (a search walks them): the chunk of the last one
    // first, without a search or a look in the cache.
    if (last_ != nullptr && index - chunks_[lastChunk_].firstSample < last_->size())
        return (*last_)[static_cast<std::size_t>(index - chunks_[lastChunk_].firstSample)];
    const std::size_t c = chunkOf(index);
    last_ = &decoded(c);
    lastChunk_ = c;
    return (*last_)[static_cast<std::size_t>(index - chunks_[c].firstSample)];
}

// Copies samples [from, to) into `out`, which is emptied first; an end past the record is cut to
// it, and an empty range gives nothing. With chunks of 1024, the range 1000 to 1100 takes 24
// samples from chunk 0 and 76 from chunk 1.
void StreamRecord::samples(std::uint64_t from, std::uint64_t to,
                           std::vector<RecordSample>& out) const {
    out.clear();
    to = std::min(to, samples_);
    if (from >= to) return;
    out.reserve(static_cast<std::size_t>(to - from));
    for (std::size_t c = chunkOf(from); c < chunks_.size() && chunks_[c].firstSample < to; ++c) {
        const std::vector<RecordSample>& d = decoded(c);
        const std::uint64_t lo = std::max(from, chunks_[c].firstSample) - chunks_[c].firstSample;
        const std::uint64_t hi = std::min<std::uint64_t>(to - chunks_[c].firstSample, d.size());
        out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(lo),
                   d.begin() + static_cast<std::ptrdiff_t>(hi));
    }
}

// Binary search inside one chunk, giving a sample number in the file. It needs times that do not
// decrease. When no sample qualifies the result is the first number after the chunk.
std::uint64_t StreamRecord::searchChunk(std::size_t c, std::int64_t timeNs, bool strictly) const {
    const std::vector<RecordSample>& d = decoded(c);
    const auto it = std::partition_point(d.begin(), d.end(), [&](const RecordSample& s) {
        return s.timeNs < timeNs || (strictly && s.timeNs == timeNs);
    });
    return chunks_[c].firstSample + static_cast<std::uint64_t>(it - d.begin());
}

// The first sample not before timeNs (or, with `strictly`, after it); decodes one chunk at most.
std::uint64_t StreamRecord::partition(std::int64_t timeNs, bool strictly) const {
    auto before = [&](std::int64_t t) { return t < timeNs || (strictly && t == timeNs); };
    // The first chunk whose last sample is not before the time.
    const auto it =
        std::partition_point(chunks_.begin(), chunks_.end(),
                             [&](const ChunkSummary& c) { return before(c.lastTimeNs); });
    if (it == chunks_.end()) return samples_;
    // A time at or before the chunk's first sample, as in a gap between sweeps, is answered from
    // the summary without decoding.
    if (!before(it->firstTimeNs)) return it->firstSample;
    return searchChunk(static_cast<std::size_t>(it - chunks_.begin()), timeNs, strictly);
}

std::uint64_t StreamRecord::firstAtOrAfter(std::int64_t timeNs) const {
    return partition(timeNs, false);
}

// Until when the chunk's last sample shows its level: to the next chunk's first time in the same
// sweep, else for the hold of one clock. A last sample at 5,000,000 ns in a sweep of 2 ms clocks
// holds to 7,000,000.
std::int64_t StreamRecord::holdEnd(std::size_t chunk) const {
    const ChunkSummary& c = chunks_[chunk];
    if (chunk + 1 < chunks_.size() && chunks_[chunk + 1].sweep == c.sweep)
        return chunks_[chunk + 1].firstTimeNs;
    return addSaturated(c.lastTimeNs, lastHoldNs(c.sweep));
}

// The number of the sample whose level shows at the time, or samples_ when there is none: before
// the first sample, or after a hold has ended. Of several samples at one time the last is meant,
// hence the strict search.
std::uint64_t StreamRecord::shownAt(std::int64_t timeNs) const {
    const std::uint64_t after = partition(timeNs, true);
    if (after == 0) return samples_;
    const std::uint64_t candidate = after - 1;
    const std::size_t c = chunkOf(candidate);
    const std::vector<RecordSample>& d = decoded(c);
    const std::size_t i = static_cast<std::size_t>(candidate - chunks_[c].firstSample);
    // A sample exactly at the time shows even when its hold is zero, as at the end of an edge
    // sweep. Otherwise the hold must reach past the time, because its end is not part of it.
    if (d[i].timeNs == timeNs) return candidate;
    const std::int64_t end = i + 1 < d.size() ? d[i + 1].timeNs : holdEnd(c);
    return end > timeNs ? candidate : samples_;
}

std::int64_t StreamRecord::startNs() const {
    return chunks_.empty() ? 0 : chunks_.front().firstTimeNs;
}

std::int64_t StreamRecord::endNs() const {
    return chunks_.empty() ? 0 : holdEnd(chunks_.size() - 1);
}

// One past the sweep's last sample. It equals the sweep's own first sample when the sweep has
// none.
std::uint64_t StreamRecord::sweepEnd(std::size_t n) const {
    return n + 1 < sweeps_.size() ? sweeps_[n + 1].firstSample : samples_;
}

// Sweeps of edges, and those without a clock period, have no clock to hold for and give 0, as does
// an unknown sweep. The period is widened before the multiplication: 5000 ms is 5,000,000,000 ns,
// which 32 bits cannot hold.
std::int64_t StreamRecord::lastHoldNs(std::uint32_t sweep) const {
    if (sweep >= sweeps_.size()) return 0;
    const SweepSettings& s = sweeps_[sweep].settings;
    if (s.kind == SweepKind::Edges || s.clockPeriodMs <= 0) return 0;
    return std::int64_t{s.clockPeriodMs} * 1'000'000;
}

// Minimum, maximum and mean come from the summaries; samples are decoded only for the percentile
// of a measured sweep. A sweep without samples leaves the interval figures at their defaults,
// since the loop meets no chunk of its number.
SweepTiming StreamRecord::timing(std::size_t n) const {
    const Sweep& s = sweeps_[n];
    SweepTiming t;
    t.requestedNs = std::int64_t{s.settings.clockPeriodMs} * 1'000'000;
    t.lateTicks = s.lateTicks;
    t.mergedTicks = s.mergedTicks;
    t.measured = s.settings.ticksMeasured;
    std::int64_t sum = 0;
    const std::uint64_t first = s.firstSample;
    for (std::size_t c = first < samples_ ? chunkOf(first) : chunks_.size();
         c < chunks_.size() && chunks_[c].sweep == n; ++c) {
        const ChunkSummary& k = chunks_[c];
        if (k.intervals == 0) continue;
        t.minNs = t.intervals ? std::min(t.minNs, k.shortestIntervalNs) : k.shortestIntervalNs;
        t.maxNs = t.intervals ? std::max(t.maxNs, k.longestIntervalNs) : k.longestIntervalNs;
        t.intervals += k.intervals;
        sum += k.intervalSumNs;
    }
    if (t.intervals) t.meanNs = sum / static_cast<std::int64_t>(t.intervals);
    if (t.measured && t.intervals > 0) {
        // The p99 needs every interval: a sampled sweep is at most 65535 clocks, a few dozen
        // chunks to decode.
        NearestRankPercentile p99(static_cast<std::size_t>(t.intervals), 99);
        // Kept from chunk to chunk, so that the interval across a chunk boundary is counted too.
        std::optional<std::int64_t> previous;
        for (std::size_t c = chunkOf(first); c < chunks_.size() && chunks_[c].sweep == n; ++c)
            for (const RecordSample& sample : decoded(c)) {
                if (previous) p99.add(sample.timeNs - *previous);
                previous = sample.timeNs;
            }
        t.p99Ns = p99.value();
    }
    const auto requested = static_cast<double>(t.requestedNs);
    // The intervals are on the grid when none is shorter than half the requested period or longer
    // than one and a half: for 10 ms, 5 to 15 ms. With no interval or no requested period there is
    // nothing to contradict it.
    const bool onGrid = t.intervals == 0 || t.requestedNs <= 0 ||
                        (2.0 * static_cast<double>(t.minNs) >= requested &&
                         2.0 * static_cast<double>(t.maxNs) <= 3.0 * requested);
    t.asRequested = t.measured && t.lateTicks == 0 && onGrid;
    return t;
}

// The levels of samples [from, to) together. At most the two end chunks are decoded; those between
// come from the pyramid. An empty range gives an empty span.
LevelSpan StreamRecord::over(std::uint64_t from, std::uint64_t to) const {
    LevelSpan span;
    to = std::min(to, samples_);
    if (from >= to) return span;
    const std::size_t cFrom = chunkOf(from);
    const std::size_t cTo = chunkOf(to - 1);
    auto part = [&](std::size_t c) {
        const ChunkSummary& k = chunks_[c];
        const std::uint64_t lo = std::max(from, k.firstSample);
        const std::uint64_t hi = std::min<std::uint64_t>(to, k.firstSample + k.count);
        // A chunk of one level gives it for any part.
        if ((lo == k.firstSample && hi == k.firstSample + k.count) ||
            (k.levels.any == k.levels.all && k.firstUnknown == k.levels.unknown &&
             k.lastUnknown == k.levels.unknown && k.levels.unknown == 0)) {
            span.add(k.levels);
            return;
        }
        const std::vector<RecordSample>& d = decoded(c);
        for (std::uint64_t i = lo; i < hi; ++i) {
            const RecordSample& s = d[static_cast<std::size_t>(i - k.firstSample)];
            span.add(s.status, s.unknown);
        }
    };
    part(cFrom);
    // Must return here: with one chunk the middle range would start after its end, and
    // overChunks() subtracts the two as unsigned numbers.
    if (cTo == cFrom) return span;
    part(cTo);
    span.add(overChunks(cFrom + 1, cTo));
    return span;
}

// The levels of whole chunks [lo, hi), from the pyramid.
LevelSpan StreamRecord::overChunks(std::size_t fromChunk, std::size_t toChunk) const {
    LevelSpan span;
    auto combine = [&](auto&& self, std::size_t level, std::size_t lo, std::size_t hi) -> void {
        auto entry = [&](std::size_t i) {
            span.add(level == 0 ? chunks_[i].levels : pyramid_[level - 1][i]);
        };
        if (level >= pyramid_.size() || hi - lo < 2 * kFanout) {
            for (std::size_t i = lo; i < hi; ++i) entry(i);
            return;
        }
        // The uneven ends are read at this level and the middle one level up. For entries 5 to 99,
        // upLo is 1 and upHi is 6: entries 5 to 15 and 96 to 99 are read here, and groups 1 to 5
        // stand for the other 80. At least 32 entries ensure that upLo does not pass upHi.
        const std::size_t upLo = (lo + kFanout - 1) / kFanout;
        const std::size_t upHi = std::min(hi / kFanout, pyramid_[level].size());
        for (std::size_t i = lo; i < upLo * kFanout; ++i) entry(i);
        for (std::size_t i = upHi * kFanout; i < hi; ++i) entry(i);
        self(self, level + 1, upLo, upHi);
    };
    combine(combine, 0, fromChunk, toChunk);
    return span;
}

void StreamRecord::columns(double startNs, double nsPerColumn,
                           std::vector<ColumnLevels>& out) const {
    // Computed from the column's number rather than by repeated adding, so rounding errors do not
    // build up. A column's end is the same expression as the next one's start, so neighbours meet
    // without gap or overlap.
    auto columnStart = [&](std::size_t c) {
        return viewTimeNs(std::floor(startNs + nsPerColumn * static_cast<double>(c)));
    };
    // The first chunk whose last sample is not before t.
    auto chunkFrom = [&](std::int64_t t) {
        return static_cast<std::size_t>(
            std::partition_point(chunks_.begin(), chunks_.end(),
                                 [&](const ChunkSummary& k) { return k.lastTimeNs < t; }) -
            chunks_.begin());
    };
    std::size_t kb = chunkFrom(columnStart(0));
    for (std::size_t c = 0; c < out.size(); ++c) {
        ColumnLevels& column = out[c];
        column = ColumnLevels{};
        const std::int64_t a = columnStart(c);
        const std::int64_t b = columnStart(c + 1);
        const std::size_t ka = kb;
        // The chunk found for a column's end serves as the next column's start, so one search a
        // column is enough. When columns are narrower than 1 ns, two starts can round down to the
        // same time, and the column is then a single instant.
        kb = b > a ? chunkFrom(b) : ka;
        if (ka < chunks_.size() && kb > ka)
            wideColumn(ka, kb, a, b, column);
        else
            narrowColumn(a, b, column);
    }
}

// A column within one chunk, or with no sample at or after its start: sample by sample.
void StreamRecord::narrowColumn(std::int64_t a, std::int64_t b, ColumnLevels& column) const {
    // `next` is the first sample inside the column or after it, and `from` steps back by one when
    // the sample before still shows at its start. A sample exactly at a leaves no room for the one
    // before.
    const std::uint64_t next = firstAtOrAfter(a);
    std::uint64_t from = next;
    if (next > 0 && (next >= samples_ || at(next).timeNs > a)) {
        // The sample before shows here when its hold reaches past the column's start.
        const std::size_t k = chunkOf(next - 1);
        const ChunkSummary& chunk = chunks_[k];
        const std::int64_t end =
            next - 1 == chunk.firstSample + chunk.count - 1 ? holdEnd(k) : at(next).timeNs;
        if (end > a) from = next - 1;
    }
    // A column of no width has no sample of its own, so just the held one can remain in [from,
    // end).
    const std::uint64_t end = b <= a ? next : std::max(next, firstAtOrAfter(b));
    if (from >= end) return;
    column.shown = true;
    column.levels = over(from, end);
    // A sweep starts here only if the column has a sample of its own; a level held from before
    // does not count. The last sample's sweep is compared with that of the sample before the
    // column, so a start anywhere inside is noticed.
    if (next < end) {
        const std::uint32_t last = at(end - 1).sweep;
        const bool started = next > 0 ? at(next - 1).sweep != last : true;
        if (started) {
            column.sweepStart = true;
            column.trigger = last < sweeps_.size() && sweeps_[last].settings.triggered;
        }
    }
}

// A column that reaches past the end of chunk ka (the first with a sample at or after a) into
// chunk kb: the chunks between are whole in it, and of the two it cuts, only the part inside
// counts. A part is read sample by sample only when its chunk could add a level the column
// does not already show; otherwise the chunk's own levels are the part's (a chunk of one level)
// or change nothing. Exactly what narrowColumn gives, without decoding most chunks.
void StreamRecord::wideColumn(std::size_t ka, std::size_t kb, std::int64_t a, std::int64_t b,
                              ColumnLevels& column) const {
    const ChunkSummary& first = chunks_[ka];
    // Whole chunks go in first, because the more levels are already gathered, the less often a cut
    // chunk can add one and has to be decoded.
    LevelSpan levels = overChunks(ka + 1, kb);
    auto adds = [&](const LevelSpan& s) {
        LevelSpan u = levels;
        u.add(s);
        return u.any != levels.any || u.all != levels.all || u.unknown != levels.unknown;
    };
    // True when the chunk's summary can stand for its part: it has one known level throughout, or
    // even the whole of it adds nothing to the levels so far, and then no part of it can.
    auto known = [&](const ChunkSummary& k) {
        return (k.levels.any == k.levels.all && k.levels.unknown == 0) || !adds(k.levels);
    };
    // Sample `next`, the first at or after a, is chunk ka's first or one inside it.
    const bool nextIsFirst = first.firstTimeNs >= a;
    if (nextIsFirst) {
        levels.add(first.levels);
        // The last sample before holds into the column.
        if (ka > 0 && first.firstTimeNs > a && holdEnd(ka - 1) > a)
            levels.add(chunks_[ka - 1].lastStatus, chunks_[ka - 1].lastUnknown);
    } else if (known(first)) {
        levels.add(first.levels);  // the held sample before `next` is ka's too
    } else {
        const std::uint64_t next = firstAtOrAfter(a);
        // Steps back to the sample held at a unless one lies exactly there. That sample is in this
        // chunk too, since the chunk began before a.
        levels.add(over(at(next).timeNs > a ? next - 1 : next, first.firstSample + first.count));
    }
    // Chunk kb's samples before b.
    const bool cutsLast = kb < chunks_.size() && chunks_[kb].firstTimeNs < b;
    if (cutsLast) {
        const ChunkSummary& last = chunks_[kb];
        levels.add(known(last) ? last.levels : over(last.firstSample, firstAtOrAfter(b)));
    }
    column.shown = true;
    column.levels = levels;
    const std::uint32_t lastSweep = cutsLast ? chunks_[kb].sweep : chunks_[kb - 1].sweep;
    // The sample before `next` is in chunk ka - 1 when `next` is ka's first, and otherwise in ka
    // itself. As a chunk has a single sweep, comparing chunk numbers of sweeps replaces reading
    // the samples.
    const bool started =
        nextIsFirst ? ka == 0 || chunks_[ka - 1].sweep != lastSweep : first.sweep != lastSweep;
    if (started) {
        column.sweepStart = true;
        column.trigger = lastSweep < sweeps_.size() && sweeps_[lastSweep].settings.triggered;
    }
}

// Walks from the sample showing at a to the last one at or before b, feeding the tracker whole
// groups or chunks where they fit and single samples where a cursor cuts. The cursors may come in
// either order. A sample exactly at b can add an edge but no time.
InputMeasurements StreamRecord::measureBetween(std::int64_t a, std::int64_t b) const {
    if (b < a) std::swap(a, b);
    Tracker tracker(a, b);
    // If nothing shows at a, as between two sweeps, counting begins with the next sample; if there
    // is none, the result stays empty.
    std::uint64_t i = shownAt(a);
    if (i >= samples_) i = firstAtOrAfter(a);
    if (i >= samples_) return tracker.result();
    if (i > 0) tracker.before(at(i - 1));
    for (std::size_t c = chunkOf(i); c < chunks_.size() && chunks_[c].firstTimeNs <= b;) {
        const ChunkSummary& k = chunks_[c];
        // A summary can be used only from its first sample on and when both its ends lie between
        // the cursors; otherwise it would bring in edges or time from outside.
        if (i == k.firstSample && k.firstTimeNs >= a && k.lastTimeNs <= b) {
            // The largest group from here that lies wholly between the cursors.
            const ChunkSummary* whole = &k;
            std::size_t span = 1;
            for (std::size_t level = 0, size = kFanout; level < groups_.size();
                 ++level, size *= kFanout) {
                // A group starts at a multiple of its size: from chunk 32, the group of 16 is
                // possible but that of 256 is not. Larger groups contain the smaller ones, so the
                // first that fails ends the search.
                if (c % size != 0 || c / size >= groups_[level].size()) break;
                const ChunkSummary& g = groups_[level][c / size];
                if (g.lastTimeNs > b || g.spills) break;
                whole = &g;
                span = size;
            }
            // The hold is that of the last chunk in the group, and the tracker clips it at b. Then
            // c and i move on to the first chunk and sample after the group.
            tracker.chunk(*whole, holdEnd(c + span - 1));
            c += span;
            i = chunks_[c - 1].firstSample + chunks_[c - 1].count;
            continue;
        }
        {
            const std::vector<RecordSample>& d = decoded(c);
            for (std::size_t j = static_cast<std::size_t>(i - k.firstSample);
                 j < d.size() && d[j].timeNs <= b; ++j)
                tracker.sample(d[j], j + 1 < d.size() ? d[j + 1].timeNs : holdEnd(c));
        }
        i = k.firstSample + k.count;
        ++c;
    }
    return tracker.result();
}

std::optional<std::int64_t> StreamRecord::nearestChange(std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const {
    // Bits that are not line levels are masked out, as they would otherwise count as changes when
    // samples are compared.
    const std::uint8_t mask = inputs & kLineLevelMask;
    auto changes = [&](std::size_t c) { return (changeBits_[c] & mask) != 0; };
    // Sample j of chunk c changes from the one before it in its sweep.
    auto changesAt = [&](std::size_t c, std::size_t j) {
        const std::vector<RecordSample>& d = decoded(c);
        const ChunkSummary& k = chunks_[c];
        RecordSample before;
        if (j > 0) {
            before = d[j - 1];
        } else {
            // The first sample of a sweep has nothing before it to differ from and is no change.
            // Otherwise the sample before comes from the previous chunk's summary, so that chunk
            // need not be decoded.
            if (c == 0 || chunks_[c - 1].sweep != k.sweep) return false;
            const ChunkSummary& p = chunks_[c - 1];
            before = RecordSample{p.lastTimeNs, p.sweep, p.lastStatus, 0, p.lastUnknown, 0};
        }
        return (((before.status ^ d[j].status) | (before.unknown ^ d[j].unknown)) & mask) != 0;
    };
    // Forward this is the first sample after the time; backward it is the first not before it, and
    // the search goes down from the one below. Either way a change exactly at the time is passed
    // over, so repeated jumps move on.
    const std::uint64_t start = partition(timeNs, forward);
    if (forward) {
        for (std::size_t c = start < samples_ ? chunkOf(start) : chunks_.size(); c < chunks_.size();
             ++c) {
            if (!changes(c)) continue;
            const std::size_t from = static_cast<std::size_t>(
                std::max(start, chunks_[c].firstSample) - chunks_[c].firstSample);
            // The chunk's bit may stem from a sample outside the searched range. The loop can then
            // end without a find, and the next chunk is tried.
            for (std::size_t j = from; j < chunks_[c].count; ++j)
                if (changesAt(c, j)) return decoded(c)[j].timeNs;
        }
    } else {
        if (start == 0) return std::nullopt;
        for (std::size_t c = chunkOf(start - 1) + 1; c-- > 0;) {
            if (!changes(c)) continue;
            // In the chunk where the search begins just the samples below `start` count; in
            // earlier chunks the minimum gives the whole chunk.
            const std::size_t to = static_cast<std::size_t>(
                std::min<std::uint64_t>(start - chunks_[c].firstSample, chunks_[c].count));
            for (std::size_t j = to; j-- > 0;)
                if (changesAt(c, j)) return decoded(c)[j].timeNs;
        }
    }
    return std::nullopt;
}

// Like nearestChange(), but it looks at each sample's own flags, so no sample before is needed and
// the first of a sweep can be found. `inputs` is matched against the flag bits. Chunks without a
// wanted bit are skipped undecoded, and a glitch exactly at the time is passed over in both
// directions.
std::optional<std::int64_t> StreamRecord::nearestGlitch(std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const {
    if (forward) {
        const std::uint64_t start = partition(timeNs, true);
        for (std::size_t c = start < samples_ ? chunkOf(start) : chunks_.size(); c < chunks_.size();
             ++c) {
            if ((glitchBits_[c] & inputs) == 0) continue;
            const std::vector<RecordSample>& d = decoded(c);
            for (std::size_t j = static_cast<std::size_t>(std::max(start, chunks_[c].firstSample) -
                                                          chunks_[c].firstSample);
                 j < d.size(); ++j)
                if ((d[j].flags & inputs) != 0) return d[j].timeNs;
        }
    } else {
        const std::uint64_t start = partition(timeNs, false);
        if (start == 0) return std::nullopt;
        for (std::size_t c = chunkOf(start - 1) + 1; c-- > 0;) {
            if ((glitchBits_[c] & inputs) == 0) continue;
            const std::vector<RecordSample>& d = decoded(c);
            for (std::size_t j = static_cast<std::size_t>(
                     std::min<std::uint64_t>(start - chunks_[c].firstSample, d.size()));
                 j-- > 0;)
                if ((d[j].flags & inputs) != 0) return d[j].timeNs;
        }
    }
    return std::nullopt;
}

// Adds up the summaries, so it decodes nothing.
std::array<std::uint64_t, 4> StreamRecord::glitchCounts() const {
    std::array<std::uint64_t, 4> counts{};
    for (const ChunkSummary& c : chunks_)
        for (std::size_t k = 0; k < 4; ++k) counts[k] += c.inputs[k].glitches;
    return counts;
}

// A sample marked on two inputs counts twice, since the inputs are counted apart.
std::uint64_t StreamRecord::glitchCount() const {
    std::uint64_t n = 0;
    for (const std::uint64_t count : glitchCounts()) n += count;
    return n;
}

// Builds a CaptureRecord from samples [from, to), cut to the record, and starts a new sweep in it
// where the file's sweep changes. The copy holds its samples in memory, so a span that is too long
// ends in a Failure asking for a shorter one.
CaptureRecord StreamRecord::copy(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, samples_);
    from = std::min(from, to);
    try {
        CaptureRecord record(static_cast<std::size_t>(std::max<std::uint64_t>(to - from, 1)));
        record.setTimeGrainNs(timeGrainNs_);
        std::vector<RecordSample> part;
        std::optional<std::uint32_t> sweep;
        // Copied 1024 * 64 = 65536 samples at a time, which bounds the temporary buffer whatever
        // the length of the span.
        for (std::uint64_t i = from; i < to; i += kChunkSamples * 64) {
            samples(i, std::min<std::uint64_t>(to, i + kChunkSamples * 64), part);
            for (const RecordSample& s : part) {
                // The optional is empty at first and so differs from any number: the first sample
                // also begins a sweep.
                if (s.sweep != sweep) {
                    sweep = s.sweep;
                    record.setBackend(backendOf(s.sweep));
                    SweepSettings settings = sweeps_[s.sweep].settings;
                    // A sweep begun before the span did not start on its trigger here.
                    if (sweeps_[s.sweep].firstSample !=
                        i + static_cast<std::uint64_t>(&s - part.data()))
                        settings.triggered = false;
                    record.beginSweep(settings);
                }
                record.append(s.timeNs, s.status, TickPace::Unknown, s.flags, s.unknown);
            }
        }
        return record;
    } catch (const std::bad_alloc&) {
        throw Failure(
            "EOutOfMemory",
            translate("StreamFile", "Отрезок записи не помещается в памяти: выберите покороче"));
    }
}

// The span is cut to the file, and sweeps_ gets the sweeps that have samples in it. A `from` past
// the end gives an empty span, which returns early, as there is no chunk to look up.
FileSpan::FileSpan(const StreamRecord& file, std::uint64_t from, std::uint64_t to)
    : file_(file), to_(std::min(to, file.size())) {
    from_ = std::min(from, to_);
    if (from_ == to_) return;
    const std::vector<ChunkSummary>& chunks = file.chunks();
    std::optional<std::uint32_t> last;
    for (std::size_t c = file.chunkOf(from_); c < chunks.size() && chunks[c].firstSample < to_;
         ++c) {
        // Chunks of one sweep follow each other, so comparing with the last number is enough to
        // list it once.
        if (chunks[c].sweep == last) continue;
        last = chunks[c].sweep;
        sweeps_.push_back(sweepInSpan(file.sweep(*last), from_));
    }
}

bool FileSpan::anyGlitch() const {
    const std::vector<ChunkSummary>& chunks = file_.chunks();
    std::vector<RecordSample> part;
    for (std::size_t c = from_ < to_ ? file_.chunkOf(from_) : chunks.size();
         c < chunks.size() && chunks[c].firstSample < to_; ++c) {
        const ChunkSummary& k = chunks[c];
        if ((k.glitchBits & kAllGlitchMarks) == 0) continue;
        // For a chunk wholly inside the span the summary's bits are proof. A chunk that the span
        // cuts may have its glitch outside, so its samples have to be looked at.
        if (k.firstSample >= from_ && k.firstSample + k.count <= to_) return true;
        // A chunk the span cuts: its own samples tell.
        file_.samples(std::max(from_, k.firstSample), std::min(to_, k.firstSample + k.count), part);
        for (const RecordSample& s : part)
            if ((s.flags & kAllGlitchMarks) != 0) return true;
    }
    return false;
}

// Visits the samples in order, numbered from 0 within the span. Gives false when `control` asks to
// stop, which can be after some samples have been visited. An empty span never enters the loop, so
// nothing is divided by a total of zero.
bool FileSpan::forEach(const WriteControl& control, const Visit& visit) const {
    const double total = static_cast<double>(size());
    std::vector<RecordSample> part;
    std::optional<std::uint32_t> fileSweep;
    std::uint64_t sweep = 0;
    for (std::uint64_t i = from_; i < to_; i += kFileProgressEvery) {
        if (!control.report(static_cast<double>(i - from_) / total)) return false;
        file_.samples(i, std::min<std::uint64_t>(to_, i + kFileProgressEvery), part);
        std::uint64_t seq = i - from_;
        for (const RecordSample& s : part) {
            // Sweeps are renumbered from 0 in the order they appear: samples of file sweeps 4, 4,
            // 5 are visited as 0, 0, 1. The number is kept outside the loop over parts, so a sweep
            // that runs across two parts stays one.
            if (fileSweep && s.sweep != *fileSweep) ++sweep;
            fileSweep = s.sweep;
            visit(seq++, sweep, s);
        }
    }
    return true;
}

}  // namespace kv::stream
