/*
 * Turns samples into a file of checksummed blocks. A sample waits in pending_ while builder_
 * summarizes it; writeChunk() packs the batch and hands it to writeBlock(), which sweeps, the
 * index and the end go through too. size_ moves on only after a whole block, so it is both the
 * next block's offset and the place to cut back to. A failed block write or sync sets failed_, and
 * guard() then refuses further work. close() comes last, as it adds the index and the end block.
 */
#include "analyzer/engine/stream/stream_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "analyzer/engine/record/file_output.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv::stream {

namespace {

class PosixStreamFile final : public StreamFile {
  public:
    PosixStreamFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixStreamFile() override { ::close(fd_); }

    // write() may take only part of the bytes: if it takes 60 of 100, the next call gets the
    // remaining 40. A call that takes nothing is told as a full disk, since repeating it could
    // loop forever.
    void write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : ENOSPC);
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
    }
    // pread() leaves the file position alone, so blocks written after a read still go to the end.
    // Meeting the end of the file before the span is full is an error, not a short result.
    void read(std::uint64_t offset, std::span<std::uint8_t> into) override {
        while (!into.empty()) {
            const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : EIO);
            into = into.subspan(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
    }
    void sync() override {
        if (::fdatasync(fd_) != 0) fail(errno);
    }
    void truncate(std::uint64_t size) override {
        // ftruncate() does not move the position; without lseek() a later write would leave a gap
        // of zeros after the cut.
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
            ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
            fail(errno);
    }

  private:
    [[noreturn]] void fail(int error) const {
        throw Failure("EWriteError",
                      "Не удалось записать файл «" + path_ + "»: " + fileErrorReason(error));
    }
    int fd_;
    std::string path_;
};

}  // namespace

std::unique_ptr<StreamFile> createStreamFile(const std::string& path) {
    struct stat st {};
    // A path that does not exist fails stat() and goes on to open(), which creates the file or
    // gives the reason.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Failure("EWriteError",
                      "Файл записи «" + path + "» нельзя записать: это не обычный файл");
    // Read access is needed as well: StreamWriter::close() reads the chunk summaries back.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Failure("EWriteError",
                      "Не удалось создать файл «" + path + "»: " + fileErrorReason(errno));
    return std::make_unique<PosixStreamFile>(fd, path);
}

StreamWriter::StreamWriter(std::unique_ptr<StreamFile> file, std::int64_t timeGrainNs)
    : file_(std::move(file)) {
    pending_.reserve(kChunkSamples);
    Bytes header;
    for (char c : kMagic) header.put(static_cast<std::uint8_t>(c));
    header.put(kVersion);
    header.put(static_cast<std::uint32_t>(kHeaderSize));
    header.put(timeGrainNs);
    header.put(std::uint32_t{0});
    // Covers the fields put before it, so it has to stay the last one.
    header.put(crc32Of(header.data));
    file_->write(header.data);
    size_ = header.data.size();
}

StreamWriter::~StreamWriter() = default;

void StreamWriter::guard() const {
    if (failed_ || closed_)
        throw Failure("EWriteError", translate("StreamFile", "Запись в файл уже остановлена"));
}

void StreamWriter::writeBlock(BlockKind kind, std::span<const std::uint8_t> payload) {
    guard();
    const auto length = static_cast<std::uint32_t>(payload.size());
    block_.resize(kBlockHead + payload.size());
    block_[0] = 'K';
    block_[1] = 'V';
    block_[2] = 'B';
    block_[3] = static_cast<std::uint8_t>(kind);
    // Lowest byte first on any machine: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (std::size_t i = 0; i < 4; ++i)
        block_[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(payload.begin(), payload.end(), block_.begin() + kBlockHead);
    // Taken over head and payload before its own four bytes are appended, so a damaged kind or
    // length shows too.
    const std::uint32_t crc = crc32Of(block_);
    for (int i = 0; i < 4; ++i) block_.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    try {
        file_->write(block_);
    } catch (...) {
        failed_ = true;
        // What reached the disk of this block is cut off again; should that fail too, the
        // reader still stops at the block that does not check.
        try {
            file_->truncate(size_);
        } catch (...) {
        }
        throw;
    }
    size_ += block_.size();
}

void StreamWriter::writeSweep(std::uint32_t number) {
    Bytes payload;
    payload.put(number);
    payload.put(sweeps_[number].firstSample);
    payload.putText(sweeps_[number].text);
    writeBlock(BlockKind::Sweep, payload.data);
}

void StreamWriter::beginSweep(const SweepSettings& settings, const RecordBackend& backend) {
    guard();
    // The open samples belong to the sweep before, and a chunk carries a single sweep number, so
    // they go out first.
    writeChunk();
    sweeps_.push_back({samples_, sweepText(settings, backend)});
    // The new sweep's first chunk must not be started from a sample of the sweep before.
    last_.reset();
    writeSweep(static_cast<std::uint32_t>(sweeps_.size() - 1));
}

void StreamWriter::amendSweep(const SweepSettings& settings, const RecordBackend& backend) {
    guard();
    if (sweeps_.empty()) return;
    std::string text = sweepText(settings, backend);
    // An unchanged text writes nothing and leaves the open chunk open.
    if (text == sweeps_.back().text) return;
    writeChunk();
    sweeps_.back().text = std::move(text);
    // The same number is written again with the new text; the index will hold just the newest
    // text.
    writeSweep(static_cast<std::uint32_t>(sweeps_.size() - 1));
}

void StreamWriter::append(const StreamSample& s) {
    guard();
    if (sweeps_.empty()) beginSweep({}, {});
    // Tested before the sample is added: one that reaches the time limit, or finds kChunkSamples
    // waiting, goes into the next chunk, so pending_ never outgrows its reserve.
    if (!pending_.empty() &&
        (pending_.size() >= kChunkSamples ||
         static_cast<double>(s.timeNs - pending_.front().timeNs) >= kChunkSeconds * 1e9))
        writeChunk();
    const auto sweep = static_cast<std::uint32_t>(sweeps_.size() - 1);
    if (pending_.empty()) builder_.start(samples_, sweep, last_);
    builder_.add(s);
    pending_.push_back({s.timeNs, sweep, s.status, s.flags, s.unknown, 0});
    ++samples_;
}

void StreamWriter::writeChunk() {
    if (pending_.empty()) return;
    guard();
    packSamples(pending_, packed_, scratch_);
    Bytes payload;
    putSummary(payload, builder_.summary());
    payload.put(static_cast<std::uint32_t>(packed_.size()));
    payload.data.insert(payload.data.end(), packed_.begin(), packed_.end());
    // Noted before writeBlock() moves size_, but listed only after it returns, so the index names
    // whole chunks only.
    const std::uint64_t at = size_;
    writeBlock(BlockKind::Chunk, payload.data);
    chunkOffsets_.push_back(at);
    last_ = pending_.back();
    pending_.clear();
}

void StreamWriter::sync() {
    guard();
    try {
        file_->sync();
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void StreamWriter::close() {
    if (closed_) return;
    guard();
    writeChunk();
    // The index: every sweep and every chunk's place and summary, read back from the file so
    // that a long capture keeps no summaries in memory.
    Bytes index;
    index.put(static_cast<std::uint32_t>(sweeps_.size()));
    for (std::size_t n = 0; n < sweeps_.size(); ++n) {
        index.put(sweeps_[n].firstSample);
        index.putText(sweeps_[n].text);
    }
    index.put(static_cast<std::uint64_t>(chunkOffsets_.size()));
    std::vector<std::uint8_t> head(kBlockHead + kSummaryBytes);
    for (std::uint64_t offset : chunkOffsets_) {
        // A small chunk near the end may leave fewer bytes than a full head and summary, so the
        // read stops at size_.
        const std::size_t n = std::min<std::uint64_t>(head.size(), size_ - offset);
        file_->read(offset, std::span(head.data(), n));
        Reader in(std::span<const std::uint8_t>(head.data() + kBlockHead, n - kBlockHead));
        ChunkSummary s;
        getSummary(in, s);
        index.put(offset);
        putSummary(index, s);
    }
    const std::uint64_t indexAt = size_;
    writeBlock(BlockKind::Index, index.data);
    Bytes end;
    end.put(indexAt);
    end.put(samples_);
    end.put(static_cast<std::uint64_t>(chunkOffsets_.size()));
    writeBlock(BlockKind::End, end.data);
    // closed_ is set only once this succeeds: after a failure a second close() throws instead of
    // returning as if done.
    sync();
    closed_ = true;
}

}  // namespace kv::stream
