#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/level_summary.h"

// The record file that is written as the capture runs (".kvr"). Its layout is in the README
// ("The record file"); in short: a header, then blocks, each with its kind, length and a CRC,
// so that a file cut anywhere opens up to its last whole block:
//   S  a sweep's settings (again when they change: the newer one counts),
//   C  a chunk of samples of one sweep: its summary, then the samples compressed,
//   I  on a clean close, every chunk's place and summary, so that opening reads one block,
//   E  the last block: where the index is; without it the file was cut short.
namespace kv::stream {

inline constexpr std::string_view kFileSuffix = ".kvr";
inline constexpr std::array<char, 8> kMagic{'K', 'V', 'I', 'L', 'L', 'R', 'E', 'C'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;

enum class BlockKind : char { Sweep = 'S', Chunk = 'C', Index = 'I', End = 'E' };
// Every block: "KVB" and its kind, the payload's length, the payload, a CRC-32 of all before it.
inline constexpr std::size_t kBlockHead = 8;
inline constexpr std::size_t kBlockTail = 4;
// A block longer than this is no block of ours (a damaged length): the file ends before it.
inline constexpr std::uint32_t kLongestPayload = 1u << 30;

// A chunk closes at this many samples, at a new sweep, or after kChunkSeconds.
inline constexpr std::uint32_t kChunkSamples = 1024;
inline constexpr double kChunkSeconds = 1.0;

// What one input did within a chunk, so that measurements over whole chunks need no samples.
// Times are the record's (ns). Holds count from a sample to the next one of the chunk; the last
// sample's hold is the reader's to add, from the next chunk's first time. A "reset" is a sample
// whose level of this input is not known: no pulse or period runs across it.
struct InputSummary {
    std::uint32_t edges = 0;     // level changes (known to known) at samples of the chunk
    std::uint32_t rises = 0;     // of them, rising
    std::uint32_t changes = 0;   // samples whose level or knowledge differs from the one before
    std::uint32_t glitches = 0;  // samples marked with a glitch of this input
    std::int64_t highNs = 0;
    std::int64_t shownNs = 0;
    bool reset = false;
    // The first edge and rise when no reset comes before them: they close what the chunk
    // before left open.
    std::optional<std::int64_t> firstEdgeNs;
    bool firstEdgeRising = false;
    std::optional<std::int64_t> firstRiseNs;
    // The last edge and rise after the last reset: what the next chunk closes.
    std::optional<std::int64_t> lastEdgeNs, lastRiseNs;
    // Pulses and periods wholly within the chunk.
    std::optional<std::int64_t> shortestHighNs, longestHighNs, shortestLowNs, longestLowNs;
    std::int64_t periodSumNs = 0;
    std::uint32_t periods = 0;
};

// A chunk as the index knows it.
struct ChunkSummary {
    std::uint64_t offset = 0;       // of its block in the file
    std::uint64_t firstSample = 0;  // sample number of its first sample
    std::uint32_t count = 0;
    std::uint32_t sweep = 0;  // the file's number of its sweep (one sweep a chunk)
    std::int64_t firstTimeNs = 0;
    std::int64_t lastTimeNs = 0;
    std::uint8_t firstStatus = 0, firstUnknown = 0, lastStatus = 0, lastUnknown = 0;
    std::uint8_t glitchBits = 0;  // the flags of every sample together
    LevelSpan levels;
    // The sweep's tick counts as of the chunk's last sample.
    std::uint32_t lateTicks = 0, mergedTicks = 0, unpacedTicks = 0;
    // Intervals from each sample to the next of the sweep that end in the chunk.
    std::uint32_t intervals = 0;
    std::int64_t intervalSumNs = 0, shortestIntervalNs = 0, longestIntervalNs = 0;
    std::array<InputSummary, 4> inputs;
    // In memory only, for summaries of several chunks together (the reader's pyramid): the
    // sweep of the first sample (`sweep` is the last one's), and whether a hold inside runs
    // past the last sample (a sweep that ends just before the next begins), which a
    // measurement must then clip chunk by chunk.
    std::uint32_t firstSweep = 0;
    bool spills = false;
};

// The summary of chunks [a..] followed by chunks [b..], as if they were one: `a` becomes it.
// `aHoldEnd` is until when a's last sample holds its level (b's first time in the same sweep,
// else the end of the sweep's last clock).
void appendSummary(ChunkSummary& a, const ChunkSummary& b, std::int64_t aHoldEnd);

// One sample as the file keeps it, and the sweep's tick counts it came with.
struct StreamSample {
    std::int64_t timeNs = 0;
    std::uint8_t status = 0;
    std::uint8_t flags = 0;
    std::uint8_t unknown = 0;
    std::uint32_t lateTicks = 0, mergedTicks = 0, unpacedTicks = 0;
};

// Builds a chunk's summary as its samples come. `before` is the last sample of the chunk
// before when that is of the same sweep: the first sample's edge is measured against it.
class SummaryBuilder {
  public:
    void start(std::uint64_t firstSample, std::uint32_t sweep,
               const std::optional<RecordSample>& before);
    void add(const StreamSample& s);
    const ChunkSummary& summary() const { return summary_; }
    std::uint32_t count() const { return summary_.count; }

  private:
    ChunkSummary summary_;
    std::optional<RecordSample> previous_;
    bool previousInChunk_ = false;
    std::array<std::optional<std::int64_t>, 4> lastEdge_{}, lastRise_{};
};

// Little-endian fields, as every number of the file is written.
class Bytes {
  public:
    std::vector<std::uint8_t> data;
    template <class T>
    void put(T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void putText(std::string_view text);
    void putOptional(const std::optional<std::int64_t>& value);
};

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    template <class T>
    T get() {
        std::uint64_t v = 0;
        need(sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{data_[at_ + i]} << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(v);
    }
    std::string getText();
    std::optional<std::int64_t> getOptional();
    std::span<const std::uint8_t> rest() const { return data_.subspan(at_); }
    bool ok() const { return ok_; }

  private:
    void need(std::size_t n);
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// A summary's size in the file: the index is these, each after its chunk's offset.
inline constexpr std::size_t kSummaryBytes = 80 + 4 * 117;
void putSummary(Bytes& out, const ChunkSummary& s);
// False when the bytes do not hold a whole summary.
bool getSummary(Reader& in, ChunkSummary& s);

// A sweep as the file states it: its settings and hardware as words "key=value", the keys of
// the dump's sweep comments.
std::string sweepText(const SweepSettings& settings, const RecordBackend& backend);
void readSweepText(std::string_view text, SweepSettings& settings, RecordBackend& backend);

// The samples of a chunk, packed (times as differences, then the status, flag and unknown
// bytes) and compressed; and back. Unpacking fails (false) on anything but what packing gave.
void packSamples(std::span<const RecordSample> samples, std::vector<std::uint8_t>& packed,
                 std::vector<std::uint8_t>& scratch);
class Unpacker {
  public:
    Unpacker();
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;
    bool unpack(std::span<const std::uint8_t> packed, const ChunkSummary& summary,
                std::vector<RecordSample>& out);

  private:
    struct State;  // the inflater and its buffer, kept between chunks
    std::unique_ptr<State> state_;
};

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace kv::stream
