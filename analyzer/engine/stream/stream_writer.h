#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyzer/engine/stream/stream_format.h"

namespace kv::stream {

// Where a record file goes: a seam, so that tests can fill the disk at any byte. Every call
// throws kv::Failure with the system's reason in the program's words.
class StreamFile {
  public:
    virtual ~StreamFile() = default;
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    virtual void sync() = 0;
    // Cuts the file back to `size` bytes after a write that failed part way.
    virtual void truncate(std::uint64_t size) = 0;
};

// A new file at `path` (an existing regular file is replaced); a folder, a device, a FIFO or a
// folder that is not there is refused.
std::unique_ptr<StreamFile> createStreamFile(const std::string& path);

// Writes a record file block by block on the calling thread: the samples of each chunk are
// summarized as they come and the chunk is written once it is full (kChunkSamples, or
// kChunkSeconds of its samples' time, or a new sweep). A failed write (a full disk) cuts the
// file back to its last whole block and throws; the writer then takes nothing more, and the
// file opens with everything before.
class StreamWriter {
  public:
    StreamWriter(std::unique_ptr<StreamFile> file, std::int64_t timeGrainNs);
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;
    ~StreamWriter();

    void beginSweep(const SweepSettings& settings, const RecordBackend& backend);
    // What the newest sweep knows about itself now (an edge capture learns its resolution).
    void amendSweep(const SweepSettings& settings, const RecordBackend& backend);
    void append(const StreamSample& sample);
    // Writes the open chunk, however short.
    void writeChunk();
    void sync();
    // The open chunk, the index and the end: the file is whole. Nothing is taken after.
    void close();

    std::uint64_t samples() const { return samples_; }
    std::uint64_t bytes() const { return size_; }
    bool failed() const { return failed_; }
    // True when a chunk is open and when it was started (the caller's clock).
    bool chunkOpen() const { return !pending_.empty(); }

  private:
    struct SweepEntry {
        std::uint64_t firstSample = 0;
        std::string text;
    };
    void writeBlock(BlockKind kind, std::span<const std::uint8_t> payload);
    void writeSweep(std::uint32_t number);
    void guard() const;

    std::unique_ptr<StreamFile> file_;
    std::uint64_t size_ = 0;
    std::uint64_t samples_ = 0;
    bool failed_ = false;
    bool closed_ = false;
    std::vector<SweepEntry> sweeps_;
    std::vector<std::uint64_t> chunkOffsets_;
    SummaryBuilder builder_;
    std::vector<RecordSample> pending_;
    std::optional<RecordSample> last_;  // the last sample written, of the current sweep
    std::vector<std::uint8_t> block_, packed_, scratch_;
};

}  // namespace kv::stream
