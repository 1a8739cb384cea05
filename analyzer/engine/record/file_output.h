#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "analyzer/engine/record/capture_record.h"

namespace kv {

// How a writer reports and is stopped, so that a window can run it on a thread of its own.
struct WriteControl {
    // Called now and then with the share done, 0..1, on the writing thread.
    std::function<void(double done)> progress;
    // Set from any thread to stop; the writer then leaves nothing behind.
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
    // Reports the share done; false when the writer is to stop.
    bool report(double done) const {
        if (progress) progress(done);
        return !cancelled();
    }
};

// How many samples a writer goes between looks at its progress and cancel flag.
inline constexpr std::size_t kFileProgressEvery = 1 << 16;

// A time in ns as a whole number of units of unitNs, rounded to the nearest (halves away from
// zero), for every int64_t.
constexpr std::int64_t roundedUnits(std::int64_t ns, std::int64_t unitNs) {
    const std::int64_t rest = ns % unitNs;
    return ns / unitNs + (2 * rest >= unitNs ? 1 : 2 * rest <= -unitNs ? -1 : 0);
}

// The same in whole microseconds.
constexpr std::int64_t roundedMicroseconds(std::int64_t ns) {
    return roundedUnits(ns, 1'000);
}

// A sample's time from the record's first sample, in ns, as the files give it. A time further
// from the first than kRecordTimeLimitNs (which no dump could be opened with) fails with
// "Запись нельзя сохранить: …", before anything is written.
std::int64_t nsFromFirst(std::int64_t timeNs, std::int64_t firstNs);
[[noreturn]] void failTimesTooFarApart();

// Calls visit(seq, sample) for each kept sample, oldest first, and reports the progress every
// kFileProgressEvery samples; false as soon as the writer is to stop.
template <class Visit>
bool forEachKeptSample(const CaptureRecord& record, const WriteControl& control, Visit&& visit) {
    std::uint64_t seq = record.firstSample();
    const double total = static_cast<double>(record.size());
    for (const auto& run : record.spans()) {
        for (const RecordSample& s : run) {
            const std::uint64_t done = seq - record.firstSample();
            if (done % kFileProgressEvery == 0 &&
                !control.report(static_cast<double>(done) / total))
                return false;
            visit(seq, s);
            ++seq;
        }
    }
    return true;
}

// An empty record has nothing to save: fails with "Запись пуста: сохранять нечего".
void requireSamples(const CaptureRecord& record);
[[noreturn]] void failNothingToSave();

// Text output with a buffer of its own, to a sink that takes whole chunks.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view chunk) = 0;
};

// Into a stream, e.g. std::cout for a program that writes to its standard output.
class StreamSink final : public TextSink {
  public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void write(std::string_view chunk) override;

  private:
    std::ostream& out_;
};

class BufferedText {
  public:
    explicit BufferedText(TextSink& sink) : sink_(sink) { buffer_.reserve(kChunk + 256); }
    ~BufferedText() = default;

    void put(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kChunk) flush();
    }
    void put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kChunk) flush();
    }
    void putNumber(std::uint64_t value);
    // value / 10^decimals with exactly `decimals` digits after the decimal separator.
    void putFixed(std::uint64_t value, int decimals, char separator = '.');
    void flush();

  private:
    static constexpr std::size_t kChunk = 1 << 16;
    TextSink& sink_;
    std::string buffer_;
};

// Where a save goes, opened before anything is written, so that a target that cannot be
// written is refused before a capture starts rather than after it. A save keeps the kind of
// what it replaces:
// - a regular file, or a name not there yet, is replaced whole or not at all: the text goes to
//   a new file in the same folder, which replaces the target only once everything is on disk;
//   the old file's permissions (and its owner, where the process may set it) stay;
// - a symbolic link is followed to the end of its chain, and the file it names is replaced so
//   (a dangling link makes that file); the link stays a link;
// - a character device or a FIFO is written in place, a unix socket through a connection to
//   it: renamed over, such a target would stop being what it was;
// - a folder and a disk device are refused.
// Failures throw kv::Failure naming the file and the reason in the program's words.
class OutputTarget {
  public:
    // What to do with a FIFO that nobody reads yet: wait for a reader when writing (as a
    // shell's ">" does), or refuse it at once (a window must not hang on it).
    enum class FifoReader { Wait, Refuse };

    explicit OutputTarget(std::string path, FifoReader fifo = FifoReader::Refuse);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Writes the text once. `produce` writes it into the sink it is given; it returns false to
    // give up (cancelled), and then, as on any failure, a regular target is left as it was and
    // no temporary file stays behind.
    bool write(const std::function<bool(TextSink& file)>& produce);

    const std::string& path() const { return path_; }

  private:
    enum class Kind { Replace, Stream, Socket };

    void openTarget(FifoReader fifo);
    void release();
    void prepareReplacement(bool exists);
    void openStream(bool fifo, FifoReader reader);
    void connectSocket();
    void commit();
    [[noreturn]] void fail(int error) const;

    std::string path_;       // as given, for the messages
    std::string replaced_;   // the regular file a Replace target puts the new one in place of
    std::string temporary_;  // the new file beside it, until it is renamed into place
    Kind kind_ = Kind::Replace;
    int fd_ = -1;
    bool openWhenWriting_ = false;  // a FIFO still waiting for its reader
    bool written_ = false;
};

// The text into a file as OutputTarget writes it, for a save that is chosen and done at once.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(TextSink& file)>& produce);

// What went wrong with a file, in the program's words, from errno: "нет доступа".
std::string fileErrorReason(int error);
// What a file of this kind (st_mode) is, in the program's words, when it is no regular file:
// "это канал (FIFO), а не файл"; empty for a regular file.
std::string notAFileReason(mode_t mode);

}  // namespace kv
