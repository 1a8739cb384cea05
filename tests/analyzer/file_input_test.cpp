// Opening record files: what is no file to read is refused at once, a file is read a buffer at a
// time and never in part, and a dump longer than the record keeps its beginning.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "analyzer/engine/record/file_input.h"
#include "analyzer/engine/record/vcd_file.h"
#include "core/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/moment_dump.h"
#include "tests/support/temp_dir.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

using kv::test::TempDir;

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using kv::test::dumpOfMoments;

}  // namespace

// A folder, a FIFO, a socket, a device, a link loop, a file not there and a file past the size
// limit: each refused as the file is opened, before a byte is read, in the program's words.
// The FIFO has no writer: waiting for one would hang the window that opens it.
TEST(InputFile, RefusesWhatIsNoRecordFileBeforeReadingIt) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"folder.vcd", [](const TempDir& d) { fs::create_directory(d.at("folder.vcd")); },
         "это папка, а не файл"},
        {"fifo.vcd",
         [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.at("fifo.vcd").c_str(), 0600), 0); },
         "это канал (FIFO), а не файл"},
        {"socket.vcd",
         [](const TempDir& d) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             d.at("socket.vcd").copy(address.sun_path, sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         },
         "это сокет, а не файл"},
        {"a.vcd",
         [](const TempDir& d) {
             fs::create_symlink("b.vcd", d.at("a.vcd"));
             fs::create_symlink("a.vcd", d.at("b.vcd"));
         },
         "слишком много ссылок подряд: ссылка, видимо, ведёт сама на себя"},
        {"none.vcd", [](const TempDir&) {}, "нет такого файла или папки"},
        {"big.vcd",
         [](const TempDir& d) {
             // Sparse: as large as it says, without the disk space.
             const int fd = ::open(d.at("big.vcd").c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kLargestRecordFile + 1)), 0);
             ::close(fd);
         },
         "файл больше 256 МБ (256,1 МБ), такие записи не открываются"},
        {"huge.vcd",
         [](const TempDir& d) {
             const int fd = ::open(d.at("huge.vcd").c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
             ::close(fd);
         },
         "файл больше 256 МБ (2048 МБ), такие записи не открываются"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        c.make(d);
        const std::string path = d.at(c.name);
        auto opening = std::async(std::launch::async,
                                  [&] { return kv::test::failureOf([&] { readVcd(path); }); });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let it go: a writer that comes and goes.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the open waited";
        }
        EXPECT_EQ(opening.get(), "Не удалось открыть файл «" + path + "»: " + c.reason);
    }
}

// A device node is refused without being opened: opening a serial port would change its lines.
TEST(InputFile, RefusesADeviceWithoutOpeningIt) {
    TempDir d;
    // The null device's numbers, made in the test's own folder.
    if (::mknod(d.at("device.vcd").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no right to make a device node here";
    EXPECT_EQ(kv::test::failureOf([&] { InputFile file(d.at("device.vcd")); }),
              "Не удалось открыть файл «" + d.at("device.vcd") + "»: это устройство, а не файл");
}

// A read that fails names the file and gives no record, never the part read before.
TEST(InputFile, AReadThatFailsGivesNoRecord) {
    // Reading the process's own memory from address 0 fails (EIO): a regular file that cannot be
    // read, with nothing to set up.
    EXPECT_EQ(kv::test::failureOf([] { readVcd("/proc/self/mem"); }),
              "Не удалось прочитать файл «/proc/self/mem»: ошибка ввода-вывода");
}

// A file is read a buffer at a time: words that straddle the buffers, a byte order mark, the
// progress reported and a cancel honoured.
TEST(InputFile, ReadsADumpAsItsTextReadsIt) {
    TempDir d;
    const std::string text = "\xEF\xBB\xBF" + dumpOfMoments(200'000);  // a few MB: many buffers
    put(d.at("long.vcd"), text);
    const CaptureRecord fromText = parseVcd(text, "long.vcd").record;
    InputFile file(d.at("long.vcd"));
    EXPECT_EQ(file.size(), text.size());
    std::vector<double> shares;
    WriteControl control;
    control.progress = [&](double share) { shares.push_back(share); };
    const std::optional<VcdContents> fromFile = readVcd(file, control);
    ASSERT_TRUE(fromFile);
    const CaptureRecord& r = fromFile->record;
    ASSERT_EQ(r.size(), fromText.size());
    ASSERT_EQ(r.size(), 200'001u);
    for (std::uint64_t i = 0; i < r.size(); ++i) {
        ASSERT_EQ(r.at(i).timeNs, fromText.at(i).timeNs) << i;
        ASSERT_EQ(r.at(i).status, fromText.at(i).status) << i;
    }
    ASSERT_GT(shares.size(), 10u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);

    std::atomic<bool> cancel{false};
    control.cancel = &cancel;
    control.progress = [&](double share) { cancel = share > 0.5; };
    InputFile again(d.at("long.vcd"));
    EXPECT_FALSE(readVcd(again, control)) << "cancelled half way: nothing";
}

// A word longer than a reader could mean is refused rather than gathered without bound.
TEST(InputFile, AnEndlessWordIsRefused) {
    TempDir d;
    put(d.at("word.vcd"), "$comment " + std::string(5 << 20, 'a') + " $end\n");
    EXPECT_EQ(kv::test::failureOf([&] { readVcd(d.at("word.vcd")); }),
              "Файл «" + d.at("word.vcd") + "», строка 1: слово длиннее 4 МБ");
}

// More moments than the record holds: the beginning is kept, and the moments left out are
// counted from the first of them.
TEST(VcdFile, ADumpLongerThanTheRecordKeepsItsBeginning) {
    const std::size_t moments = kRecordCapacity + 5;
    const VcdContents c = parseVcd(dumpOfMoments(moments), "long.vcd");
    ASSERT_EQ(c.record.size(), kRecordCapacity);
    EXPECT_EQ(c.record.dropped(), 0u);
    EXPECT_EQ(c.record.at(0).timeNs, 0) << "the file's beginning";
    EXPECT_EQ(c.record.at(kRecordCapacity - 1).timeNs,
              static_cast<std::int64_t>(kRecordCapacity - 1) * 1000);
    EXPECT_EQ(c.momentsLeftOut, 6u) << "five changes and the end";
    EXPECT_EQ(c.leftOutFromStamp, kRecordCapacity);
    EXPECT_EQ(c.leftOutFromNs, static_cast<std::int64_t>(kRecordCapacity) * 1000);
    const VcdContents whole = parseVcd(dumpOfMoments(1000), "short.vcd");
    EXPECT_EQ(whole.momentsLeftOut, 0u);
}
