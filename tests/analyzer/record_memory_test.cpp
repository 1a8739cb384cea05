// Memory running out while a file is read is a failure that names the file, never a record cut
// short. Its own program: it makes the process's large allocations fail.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "analyzer/engine/record/vcd_file.h"
#include "tests/support/failure_of.h"

namespace {
// While set, every allocation of this size or more fails, as under memory pressure.
std::atomic<std::size_t> failFrom{0};
}  // namespace

// Not inlined, so that the compiler pairs them with each other rather than with malloc and free.
[[gnu::noinline]] void* operator new(std::size_t size) {
    const std::size_t limit = failFrom.load();
    if (limit != 0 && size >= limit) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The arrays too: a sanitizer's runtime gives them allocators of their own.
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Pressure {
    explicit Pressure(std::size_t from) { failFrom = from; }
    ~Pressure() { failFrom = 0; }
};

}  // namespace

TEST(RecordMemory, RunningOutWhileReadingNamesTheFileAndGivesNoRecord) {
    char name[] = "/tmp/kvillar-memory-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(name);
    const std::string path = (dir / "dump.vcd").string();
    const std::string text =
        "$timescale 1 us $end\n$var wire 1 ! DCD $end\n$enddefinitions $end\n#0\n1!\n#5\n0!\n#9\n";
    std::ofstream(path) << text;
    ASSERT_EQ(kv::readVcd(path).record.size(), 3u) << "it opens with memory enough";
    {
        // The record's samples are one allocation of 16 MB.
        Pressure pressure(1 << 20);
        EXPECT_EQ(kv::test::failureOf([&] { kv::readVcd(path); }),
                  "Не удалось открыть файл «" + path + "»: не хватило памяти");
        EXPECT_EQ(kv::test::failureOf([&] { kv::parseVcd(text, "text.vcd"); }),
                  "Не удалось открыть файл «text.vcd»: не хватило памяти");
    }
    std::filesystem::remove_all(dir);
}
