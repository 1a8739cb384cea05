#include <gtest/gtest.h>
#include <sys/mount.h>

#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/engine/stream/stream_recorder.h"
#include "core/failure.h"
#include "stream_fixture.h"

namespace kv::stream {
namespace {

using testing::generatedCapture;
using testing::TempFolder;

// A file cut anywhere in its last chunk, its index or its end (a capture killed, the power
// gone) opens with every whole chunk before the cut and says it was cut short.
TEST(StreamDamage, AFileCutAtAnyByteOpensWithItsWholeChunks) {
    TempFolder folder;
    const std::string whole = folder.file("целая.kvr"), cut = folder.file("обрезанная.kvr");
    testing::writeFile(whole, generatedCapture(2, 3'000));
    const std::vector<char> bytes = testing::bytesOf(whole);
    const auto full = StreamRecord::open(whole);
    ASSERT_FALSE(full->cutShort());
    const ChunkSummary& last = full->chunks().back();
    const std::uint64_t beforeLast = last.firstSample;
    std::vector<RecordSample> want;
    full->samples(0, full->size(), want);
    // From the whole file down to the last chunk's start, a byte shorter each time.
    testing::putBytes(cut, bytes, bytes.size());
    for (std::size_t n = bytes.size() - 1; n >= last.offset; --n) {
        SCOPED_TRACE(::testing::Message() << "cut at " << n << " of " << bytes.size());
        ASSERT_EQ(::truncate(cut.c_str(), static_cast<off_t>(n)), 0);
        std::unique_ptr<StreamRecord> file;
        ASSERT_NO_THROW(file = StreamRecord::open(cut));
        EXPECT_TRUE(file->cutShort());
        // Up to the last chunk's end it is missing; once it is whole, only the index is.
        const std::uint64_t expected =
            file->chunks().size() == full->chunks().size() ? full->size() : beforeLast;
        ASSERT_EQ(file->size(), expected);
        if (n % 97 == 0 && file->size() > 0) {
            std::vector<RecordSample> got;
            file->samples(0, file->size(), got);
            EXPECT_EQ(got.back().timeNs, want[got.size() - 1].timeNs);
            file->measureBetween(full->startNs(), full->endNs());
        }
    }
    // In a file cut short, a byte changed inside a chunk stops the file there, never makes it
    // unreadable.
    std::vector<char> damaged = bytes;
    damaged[static_cast<std::size_t>(full->chunks()[1].offset) + 40] ^= 0x55;
    testing::putBytes(cut, damaged, damaged.size() - 1);
    const auto file = StreamRecord::open(cut);
    EXPECT_EQ(file->size(), full->chunks()[1].firstSample);
    EXPECT_TRUE(file->cutShort());
    // A file cut within its header is no record.
    testing::putBytes(cut, bytes, 20);
    EXPECT_THROW(StreamRecord::open(cut), Failure);
}

// The disk fills at a given byte: the write fails as write(2) fails then.
class FullDisk final : public StreamFile {
  public:
    FullDisk(std::vector<std::uint8_t>& bytes, std::size_t room) : bytes_(bytes), room_(room) {}
    void write(std::span<const std::uint8_t> data) override {
        const std::size_t fits = std::min(data.size(), room_ - std::min(room_, bytes_.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(fits));
        if (fits < data.size())
            throw Failure("EWriteError", "Не удалось записать файл: на диске нет места");
    }
    void read(std::uint64_t offset, std::span<std::uint8_t> into) override {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(),
                    into.begin());
    }
    void sync() override {}
    void truncate(std::uint64_t size) override { bytes_.resize(size); }

  private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t room_;
};

// A file cut short is read block by block: the open reports its share as it goes, to the end,
// and gives nothing when told to stop; a FIFO named like a record file is refused unopened.
TEST(StreamDamage, OpeningACutFileReportsItsShareAndStopsWhenTold) {
    TempFolder folder;
    const std::string path = folder.file("оборван.kvr");
    testing::writeFile(path, generatedCapture(3, 800'000, 65'535));
    const std::uint64_t whole = StreamRecord::open(path)->size();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 30);
    std::vector<double> shares;
    WriteControl control;
    control.progress = [&](double share) { shares.push_back(share); };
    const auto cut = StreamRecord::open(path, control);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->cutShort());
    EXPECT_EQ(cut->size(), whole);  // only the index and the end were lost
    ASSERT_GT(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);

    std::atomic<bool> stop{false};
    control.cancel = &stop;
    control.progress = [&](double share) {
        if (share > 0.3) stop = true;
    };
    EXPECT_EQ(StreamRecord::open(path, control), nullptr);

    const std::string fifo = folder.file("канал.kvr");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(isRecordFile(fifo));
    EXPECT_THROW(StreamRecord::open(fifo), Failure);  // at once: no writer is waited for
    EXPECT_TRUE(isRecordFile(path));
    EXPECT_FALSE(isRecordFile(folder.file("нет.kvr")));
}

TEST(StreamDamage, AFullDiskStopsTheWriterAndLeavesWhatWasWrittenReadable) {
    TempFolder folder;
    const std::string path = folder.file("полный диск.kvr");
    const auto steps = generatedCapture(4, 4'000);
    testing::writeFile(path, steps);
    const std::size_t size = testing::bytesOf(path).size();
    for (std::size_t room :
         {std::size_t{40}, std::size_t{200}, std::size_t{1'000}, size / 3, size / 2, size - 1}) {
        SCOPED_TRACE(::testing::Message() << room << " bytes of room");
        std::vector<std::uint8_t> bytes;
        std::string failure;
        try {
            StreamWriter writer(std::make_unique<FullDisk>(bytes, room), kRegisterReadGrainNs);
            try {
                testing::writeSteps(writer, steps);
                writer.close();
            } catch (const Failure& f) {
                failure = f.what();
                EXPECT_TRUE(writer.failed());
                EXPECT_THROW(writer.append({}), Failure);  // and takes nothing more
            }
        } catch (const Failure& f) {
            failure = f.what();  // not even the header fitted
        }
        EXPECT_NE(failure.find("нет места"), std::string::npos);
        if (bytes.size() < kHeaderSize) continue;
        testing::putBytes(path, std::vector<char>(bytes.begin(), bytes.end()), bytes.size());
        std::unique_ptr<StreamRecord> file;
        ASSERT_NO_THROW(file = StreamRecord::open(path));
        EXPECT_TRUE(file->cutShort());
        EXPECT_EQ(file->bytesLeftOver(), 0u);  // the failed block was cut off again
        EXPECT_LE(file->size(), 4'000u);       // all of them when only the end did not fit
    }
}

// The same on a real file system that fills: a small tmpfs of the test's own.
TEST(StreamDamage, ARecorderOnAFullFileSystemSaysSoAndTheFileOpens) {
    TempFolder folder;
    const std::string mountPoint = folder.file("диск");
    std::filesystem::create_directory(mountPoint);
    if (::mount("kvillar-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string path = mountPoint + "/запись.kvr";
    {
        StreamRecorder recorder(
            std::make_unique<StreamWriter>(createStreamFile(path), kRegisterReadGrainNs));
        const auto steps = generatedCapture(9, 120'000);
        for (const testing::Step& s : steps) {
            if (s.sweep)
                recorder.beginSweep(s.settings, s.backend);
            else
                while (!recorder.append(s.sample) && !recorder.failed())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (recorder.failed()) break;
        }
        try {
            recorder.close();
            FAIL() << "120,000 noisy samples fitted in 64 KB";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("запись.kvr"), std::string::npos);
        }
        EXPECT_TRUE(recorder.failed());
        EXPECT_FALSE(recorder.failure().empty());
    }
    const auto file = StreamRecord::open(path);
    EXPECT_TRUE(file->cutShort());
    EXPECT_GT(file->size(), 0u);
    std::vector<RecordSample> all;
    file->samples(0, file->size(), all);
    EXPECT_EQ(all.size(), file->size());
}

}  // namespace
}  // namespace kv::stream
