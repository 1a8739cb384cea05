#pragma once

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

// A time in ns as whole microseconds, rounded to the nearest.
constexpr std::int64_t roundedMicroseconds(std::int64_t ns) {
    return ns >= 0 ? (ns + 500) / 1000 : -((-ns + 500) / 1000);
}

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

// Writes a file whole or not at all: the text goes to a new file beside the target, which
// replaces the target only once everything is on disk. `produce` writes the text into the sink
// it is given; it returns false to give up (cancelled), and then, as on any failure, the target
// is left as it was. Failures throw kv::Failure with the reason in the program's words.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(TextSink& file)>& produce);

// What went wrong with a file, in the program's words, from errno: "нет доступа".
std::string fileErrorReason(int error);

}  // namespace kv
