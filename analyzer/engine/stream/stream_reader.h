#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_output.h"
#include "analyzer/engine/record/sample_source.h"
#include "analyzer/engine/record_view/level_summary.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/timed_samples.h"
#include "analyzer/engine/record_view/view_source.h"
#include "analyzer/engine/stream/stream_format.h"
#include "core/line_events.h"

namespace kv::stream {

// Whether path is a regular file that begins as a record file does (its contents not checked).
bool isRecordFile(const std::string& path);

// A record file opened for reading. Opening reads the index (or, in a file that was cut short,
// every block's head and summary), never the samples: those are read a chunk at a time when
// asked for, and the last chunks read are kept. Samples are numbered from 0 in the file; the
// times are the record's (monotonic ns). Everything asked between two times comes from the
// chunks' summaries, decoding at most the two chunks at the ends.
// One thread at a time: reading keeps a cache.
class StreamRecord {
  public:
    // Throws kv::Failure naming the file when it is no record file or cannot be read; a file
    // cut short (a capture killed, the power gone) opens up to its last whole chunk.
    static std::unique_ptr<StreamRecord> open(const std::string& path);
    // The same, reporting the share read and stopping when told (nullptr then): a file cut
    // short is read block by block.
    static std::unique_ptr<StreamRecord> open(const std::string& path, const WriteControl& control);
    ~StreamRecord();
    StreamRecord(const StreamRecord&) = delete;
    StreamRecord& operator=(const StreamRecord&) = delete;

    // --- the file ------------------------------------------------------------------------
    const std::string& path() const { return path_; }
    // True when the capture did not close the file: it holds what was written up to its last
    // whole block, and `bytesLeftOver` bytes after it were not used.
    bool cutShort() const { return cutShort_; }
    std::uint64_t bytesLeftOver() const { return leftOver_; }
    std::int64_t timeGrainNs() const { return timeGrainNs_; }

    // --- samples -------------------------------------------------------------------------
    std::uint64_t size() const { return samples_; }
    bool empty() const { return samples_ == 0; }
    RecordSample at(std::uint64_t index) const;
    // Samples [from, to) into `out`.
    void samples(std::uint64_t from, std::uint64_t to, std::vector<RecordSample>& out) const;
    // The first sample at or after timeNs (size() when none), and the one whose level shows at
    // timeNs (size() when none does), as the viewer's functions of the same names.
    std::uint64_t firstAtOrAfter(std::int64_t timeNs) const;
    std::uint64_t shownAt(std::int64_t timeNs) const;
    // The first sample's time and the end of the last one's hold.
    std::int64_t startNs() const;
    std::int64_t endNs() const;
    // The file as the viewer draws and measures it (every answer through this reader).
    const ViewSource& view() const { return *view_; }

    // --- sweeps --------------------------------------------------------------------------
    std::size_t sweepCount() const { return sweeps_.size(); }
    // Its settings, hardware index and tick counts; firstSample is the file's numbering.
    const Sweep& sweep(std::size_t n) const { return sweeps_[n]; }
    const RecordBackend& backendOf(std::size_t n) const { return backends_[sweeps_[n].backend]; }
    const std::vector<RecordBackend>& backends() const { return backends_; }
    // One past its last sample.
    std::uint64_t sweepEnd(std::size_t n) const;
    // Its timing figures: count, mean and extremes from the chunks' summaries, the p99 from
    // its samples.
    SweepTiming timing(std::size_t n) const;
    // How long the last sample of a sweep holds its level (RecordSamples::lastHoldNs).
    std::int64_t lastHoldNs(std::uint32_t sweep) const;

    // --- summaries -----------------------------------------------------------------------
    const std::vector<ChunkSummary>& chunks() const { return chunks_; }
    // The chunk that holds a sample.
    std::size_t chunkOf(std::uint64_t sample) const;
    // The levels of samples [from, to): whole chunks from the summary pyramid.
    LevelSpan over(std::uint64_t from, std::uint64_t to) const;
    // The viewer's columns, exactly as LevelSummary::columns gives them for the same samples.
    void columns(double startNs, double nsPerColumn, std::vector<ColumnLevels>& out) const;
    // The measurements between two times, exactly as measureBetween gives them.
    InputMeasurements measureBetween(std::int64_t a, std::int64_t b) const;
    // The nearest change strictly after (forward) or before timeNs of the inputs in `inputs`
    // (status bits), as nearestChangeNs finds one.
    std::optional<std::int64_t> nearestChange(std::int64_t timeNs, bool forward,
                                              std::uint8_t inputs = kLineLevelMask) const;
    // The nearest sample strictly after or before timeNs with a glitch mark of the inputs in
    // `inputs` (bit 0 for input 1 .. bit 3 for input 4).
    std::optional<std::int64_t> nearestGlitch(std::int64_t timeNs, bool forward,
                                              std::uint8_t inputs = kAllGlitchMarks) const;
    // The glitch marks of every input over the whole file, and of each (input 1 first).
    std::uint64_t glitchCount() const;
    std::array<std::uint64_t, 4> glitchCounts() const;

    // Samples [from, to) as a capture record (with their sweeps), to be saved by the dump and
    // table writers. Throws kv::Failure when they do not fit in memory.
    CaptureRecord copy(std::uint64_t from, std::uint64_t to) const;

  private:
    StreamRecord() = default;
    bool readIndex();
    void scanBlocks();
    void addSweep(std::uint64_t firstSample, const std::string& text);
    void finish();
    const std::vector<RecordSample>& decoded(std::size_t chunk) const;
    std::int64_t holdEnd(std::size_t chunk) const;
    std::uint64_t searchChunk(std::size_t c, std::int64_t timeNs, bool strictly) const;
    std::uint64_t partition(std::int64_t timeNs, bool strictly) const;
    LevelSpan overChunks(std::size_t fromChunk, std::size_t toChunk) const;
    void narrowColumn(std::int64_t a, std::int64_t b, ColumnLevels& column) const;
    void wideColumn(std::size_t ka, std::size_t kb, std::int64_t a, std::int64_t b,
                    ColumnLevels& column) const;
    void readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
    [[noreturn]] void damaged() const;

    std::string path_;
    const WriteControl* control_ = nullptr;  // while it opens
    bool cancelled_ = false;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::int64_t timeGrainNs_ = kRegisterReadGrainNs;
    bool cutShort_ = false;
    std::uint64_t leftOver_ = 0;
    std::uint64_t samples_ = 0;
    std::vector<Sweep> sweeps_;
    std::vector<RecordBackend> backends_;
    std::vector<ChunkSummary> chunks_;
    // Each chunk's glitch marks (flag bits) and its inputs that change (status bits).
    std::vector<std::uint8_t> glitchBits_, changeBits_;
    std::vector<std::vector<LevelSpan>> pyramid_;  // [0]: groups of 16 chunks, then 256 ...
    // The chunks' summaries added up in the same groups, for the measurements.
    std::vector<std::vector<ChunkSummary>> groups_;
    mutable std::list<std::pair<std::size_t, std::vector<RecordSample>>> cache_;
    mutable std::unordered_map<
        std::size_t, std::list<std::pair<std::size_t, std::vector<RecordSample>>>::iterator>
        cached_;
    // The chunk of the sample at() gave last, while it is in the cache.
    mutable const std::vector<RecordSample>* last_ = nullptr;
    mutable std::size_t lastChunk_ = 0;
    mutable std::vector<std::uint8_t> block_;  // kept between reads
    std::unique_ptr<Unpacker> unpacker_ = std::make_unique<Unpacker>();
    std::unique_ptr<ViewSource> view_;
};

// Samples [from, to) of a record file as the dump and table writers take them, read a few
// chunks at a time: numbered from 0, their sweeps from 0, as in a copy() of them (a sweep begun
// before the span did not start on its trigger here), so that what is written is what the same
// samples in memory give. Reads through the file's reader: on its thread.
class FileSpan final : public SampleSource {
  public:
    FileSpan(const StreamRecord& file, std::uint64_t from, std::uint64_t to);
    std::uint64_t size() const override { return to_ - from_; }
    std::int64_t timeGrainNs() const override { return file_.timeGrainNs(); }
    RecordSample first() const override { return file_.at(from_); }
    bool anyGlitch() const override;
    const Sweep& sweep(std::uint64_t n) const override { return sweeps_[n]; }
    const RecordBackend& backendOf(const Sweep& sweep) const override {
        return file_.backends()[sweep.backend];
    }
    bool forEach(const WriteControl& control, const Visit& visit) const override;

  private:
    const StreamRecord& file_;
    std::uint64_t from_ = 0, to_ = 0;
    std::vector<Sweep> sweeps_;  // those with samples in the span, in order
};

}  // namespace kv::stream
