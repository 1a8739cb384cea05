// Where a save goes: a file replaced whole, a link followed, a device or FIFO written in place,
// and the targets a save refuses.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/engine/record/file_output.h"
#include "core/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

using kv::test::TempDir;

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Every entry under the folder, as "name: what it is", sorted: leftovers show up too.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        struct stat st;
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode))
            lines.push_back(name + ": link to " + fs::read_symlink(e.path()).string());
        else if (S_ISREG(st.st_mode))
            lines.push_back(
                name + ": file " + mode +
                (st.st_uid != ::geteuid() || st.st_gid != ::getegid()
                     ? " of " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid)
                     : std::string()) +
                " «" + contentsOf(e.path()) + "»");
        else if (S_ISDIR(st.st_mode))
            lines.push_back(name + ": folder");
        else if (S_ISFIFO(st.st_mode))
            lines.push_back(name + ": fifo");
        else
            lines.push_back(name + ": other");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool save(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, [&](TextSink& file) {
        file.write(text);
        return true;
    });
}

// Bytes of every value, more than a pipe or a terminal holds at once.
std::string manyBytes() {
    std::string bytes(300'000, '\0');
    unsigned noise = 1;
    for (char& c : bytes) {
        noise = noise * 1103515245u + 12345u;
        c = static_cast<char>(noise >> 16);
    }
    return bytes;
}

// Reads exactly `size` bytes, or what comes until the end, or until nothing came for a while.
std::string readAll(int fd, std::size_t size) {
    std::string got;
    char buffer[4096];
    while (got.size() < size) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10'000) == 0) break;
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - got.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class UmaskOf {
  public:
    explicit UmaskOf(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskOf() { ::umask(old_); }

  private:
    mode_t old_;
};

}  // namespace

// A regular file, or what a chain of links ends at, is replaced whole: the links stay links,
// an old file keeps its mode (and, where the process may set it, its owner), a new one gets
// 0666 less the umask, and no temporary file is left anywhere.
TEST(OutputTarget, ReplacesTheFileALinkChainEndsAt) {
    const UmaskOf mask(022);
    // Only root may give a file to someone else.
    const bool root = ::geteuid() == 0;
    const std::string foreign = root ? " of 4242:4343" : "";
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        const char* saved;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"a new name", [](const TempDir&) {}, "out.vcd", {"out.vcd: file 0644 «new»"}},
        {"a file of mode 0640",
         [&](const TempDir& d) {
             put(d.at("out.vcd"), "old", 0640);
             if (root) {
                 ASSERT_EQ(::chown(d.at("out.vcd").c_str(), 4242, 4343), 0);
             }
         },
         "out.vcd",
         {"out.vcd: file 0640" + foreign + " «new»"}},
        {"a link",
         [](const TempDir& d) {
             put(d.at("real.vcd"), "old", 0600);
             fs::create_symlink("real.vcd", d.at("link.vcd"));
         },
         "link.vcd",
         {"link.vcd: link to real.vcd", "real.vcd: file 0600 «new»"}},
        {"a chain of links, one relative to a folder of its own",
         [](const TempDir& d) {
             fs::create_directory(d.at("sub"));
             put(d.at("sub/real.vcd"), "old", 0600);
             fs::create_symlink("real.vcd", d.at("sub/hop"));
             fs::create_symlink("sub/hop", d.at("link.vcd"));
         },
         "link.vcd",
         {"link.vcd: link to sub/hop", "sub/hop: link to real.vcd", "sub/real.vcd: file 0600 «new»",
          "sub: folder"}},
        {"a dangling link",
         [](const TempDir& d) { fs::create_symlink("made.vcd", d.at("link.vcd")); },
         "link.vcd",
         {"link.vcd: link to made.vcd", "made.vcd: file 0644 «new»"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        c.make(d);
        // One still reading the old file keeps reading it: replaced, not rewritten.
        const int old = ::open(d.at(c.saved).c_str(), O_RDONLY);
        ASSERT_TRUE(save(d.at(c.saved), "new"));
        EXPECT_EQ(listing(d.path), c.after);
        if (old >= 0) {
            EXPECT_EQ(readAll(old, 100), "old");
            ::close(old);
        }
    }
}

// A save that fails, is cancelled, or is opened and never written leaves the file the target
// names as it was, byte for byte, and nothing beside it: also when the file lies elsewhere.
TEST(OutputTarget, AFailedSaveLeavesEverythingAsItWas) {
    const std::vector<std::function<void(OutputTarget&)>> ends = {
        [](OutputTarget& t) {
            EXPECT_EQ(kv::test::failureOf([&] {
                          t.write([](TextSink& file) -> bool {
                              file.write("half");
                              throw Failure("на диске нет места");
                          });
                      }),
                      "на диске нет места");
        },
        [](OutputTarget& t) {
            EXPECT_FALSE(t.write([](TextSink& file) {
                file.write("half");
                return false;
            }));
        },
        [](OutputTarget&) {},
    };
    for (std::size_t end = 0; end < ends.size(); ++end) {
        for (const char* saved : {"sub/real.vcd", "link.vcd"}) {
            SCOPED_TRACE(std::to_string(end) + " " + saved);
            TempDir d;
            fs::create_directory(d.at("sub"));
            put(d.at("sub/real.vcd"), std::string("old\0\r\n", 6), 0640);
            fs::create_symlink("sub/real.vcd", d.at("link.vcd"));
            const auto before = listing(d.path);
            {
                OutputTarget target(d.at(saved));
                ends[end](target);
            }
            EXPECT_EQ(listing(d.path), before);
            EXPECT_EQ(contentsOf(d.at("sub/real.vcd")), std::string("old\0\r\n", 6));
        }
    }
}

// A FIFO is written in place: the reader gets every byte, and it stays a FIFO.
TEST(OutputTarget, WritesAFifoInPlace) {
    TempDir d;
    const std::string fifo = d.at("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = manyBytes();

    // A reader that is there already (opened for both ways, so its opening does not wait).
    const int reader = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(reader, 0);
    std::string got;
    std::thread reading([&] { got = readAll(reader, bytes.size()); });
    EXPECT_TRUE(save(fifo, bytes));
    reading.join();
    ::close(reader);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);

    // No reader yet: a window's save refuses at once; the command line waits for one to come.
    EXPECT_EQ(kv::test::failureOf([&] { save(fifo, "x"); }),
              "Не удалось записать файл «" + fifo + "»: из канала никто не читает");
    OutputTarget waiting(fifo, OutputTarget::FifoReader::Wait);
    std::thread writing([&] {
        waiting.write([&](TextSink& file) {
            file.write(bytes);
            return true;
        });
    });
    const int late = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(late, 0);
    got = readAll(late, bytes.size() + 1);  // up to the end the writer's close makes
    writing.join();
    ::close(late);
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(listing(d.path), std::vector<std::string>{"fifo: fifo"});
}

// A character device is written in place: a pseudo-terminal of the test's own, whose master
// gets every byte the save wrote to its slave.
TEST(OutputTarget, WritesACharacterDeviceInPlace) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    // Held open, and raw, so that the line discipline passes every byte as it is.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    termios raw;
    ASSERT_EQ(::tcgetattr(held, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(held, TCSANOW, &raw), 0);
    struct stat before, after;
    ASSERT_EQ(::stat(slave.c_str(), &before), 0);

    const std::string bytes = manyBytes();
    std::string got;
    std::thread reading([&] { got = readAll(master, bytes.size()); });
    EXPECT_TRUE(save(slave, bytes));
    reading.join();
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
    ASSERT_EQ(::stat(slave.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    ::close(held);
    ::close(master);
}

// A unix socket gets the text through a connection of its own.
TEST(OutputTarget, WritesToAUnixSocketThroughAConnection) {
    TempDir d;
    const std::string path = d.at("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const std::string bytes = manyBytes();
    std::string got;
    std::thread reading([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        got = readAll(peer, bytes.size() + 1);
        ::close(peer);
    });
    EXPECT_TRUE(save(path, bytes));
    reading.join();
    ::close(listener);
    EXPECT_TRUE(got == bytes);
}

// What a save will not write is refused as the target is opened, in the program's words, and
// nothing is made, changed or left open.
TEST(OutputTarget, RefusesWhatItCannotWriteAsItOpens) {
    struct Case {
        std::function<void(const TempDir&)> make;
        const char* saved;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {[](const TempDir& d) { fs::create_directory(d.at("folder.vcd")); }, "folder.vcd",
         "это папка, а не файл"},
        {[](const TempDir& d) {
             fs::create_directory(d.at("folder"));
             fs::create_symlink("folder", d.at("link.vcd"));
         },
         "link.vcd", "это папка, а не файл"},
        {[](const TempDir& d) {
             fs::create_symlink("b", d.at("a"));
             fs::create_symlink("a", d.at("b"));
         },
         "a", "слишком много ссылок подряд: ссылка, видимо, ведёт сама на себя"},
        // As `--out adir/` names it: a folder with something in it, or none yet.
        {[](const TempDir& d) {
             fs::create_directory(d.at("adir"));
             put(d.at("adir/x"), "old", 0644);
         },
         "adir/", "это папка, а не файл"},
        {[](const TempDir&) {}, "adir/", "нет такого файла или папки"},
        {[](const TempDir& d) { put(d.at("file"), "old", 0644); }, "file/x.vcd",
         "часть пути не является папкой"},
        {[](const TempDir&) {}, "no/such/x.vcd", "нет такого файла или папки"},
        {[](const TempDir& d) {
             // A socket nobody listens on any more: its file stays behind.
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             d.at("socket").copy(address.sun_path, sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         },
         "socket", "сокет не принимает соединений"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        TempDir d;
        c.make(d);
        const auto before = listing(d.path);
        const std::size_t open = openDescriptors();
        EXPECT_EQ(kv::test::failureOf([&] { OutputTarget target(d.at(c.saved)); }),
                  "Не удалось записать файл «" + d.at(c.saved) + "»: " + c.reason);
        EXPECT_EQ(listing(d.path), before);
        EXPECT_EQ(openDescriptors(), open);
    }
}
