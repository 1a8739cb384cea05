// Saving the record as a value change dump and as a table, and opening dumps back.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "core/clock.h"
#include "core/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

using kv::test::TempDir;
constexpr std::uint8_t kDcd = 0x80, kDsr = 0x20, kCts = 0x10, kRi = 0x40;

struct StringSink final : TextSink {
    std::string text;
    void write(std::string_view chunk) override { text.append(chunk); }
};

std::string vcdOf(const CaptureRecord& record) {
    StringSink sink;
    EXPECT_TRUE(writeVcd(record, sink));
    return sink.text;
}

// Two sweeps on the simulation: a free one of four samples, then a triggered one whose second
// sample falls inside the same microsecond as its first.
CaptureRecord twoSweeps() {
    CaptureRecord r;
    r.setBackend({"sim", "Симуляция (петля)"});
    const std::int64_t t0 = 5'000 * kNsPerMs;
    SweepSettings free;
    free.clockPeriodMs = 1;
    free.clockCount = 4;
    free.port = 2;
    free.wallStartNs = FakeClock::kWallAtZeroNs + t0;
    r.beginSweep(free);
    r.append(t0, kDcd);
    r.append(t0 + 1'000'400, kDcd);
    r.append(t0 + 2'000'000, kDcd | kCts);
    r.append(t0 + 2'999'600, 0);
    SweepSettings triggered = free;
    triggered.clockCount = 1;
    triggered.triggerOn = true;
    triggered.triggerSource = TriggerSource::Input2;
    triggered.triggerEdge = TriggerEdge::Falling;
    triggered.wallStartNs = FakeClock::kWallAtZeroNs + t0 + 10 * kNsPerMs;
    triggered.triggered = true;
    r.beginSweep(triggered);
    r.append(t0 + 10 * kNsPerMs, kRi);
    r.append(t0 + 10 * kNsPerMs + 200, 0);
    r.append(t0 + 11 * kNsPerMs, 0);
    return r;
}

// The levels of a record at a time: those of its last sample at or before it.
std::uint8_t levelsAt(const CaptureRecord& r, std::int64_t ns) {
    std::uint8_t levels = 0;
    for (std::uint64_t i = r.firstSample(); i < r.endSample() && r.at(i).timeNs <= ns; ++i)
        levels = r.at(i).status & 0xF0;
    return levels;
}

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(VcdFile, WritesTheHandCheckedDump) {
    const std::string expected =
        "$date\n\t2024-01-01 00:00:05 UTC\n$end\n"
        "$version\n\tKvillar " KVILLAR_VERSION
        "\n$end\n"
        "$comment kvillar-record samples=7 sweeps=2 end=11000 $end\n"
        "$comment kvillar-sweep at=0 clock_ms=1 clocks=4 trigger=off source=input4 edge=rising "
        "port=2 start_ns=1704067205000000000 triggered=0 backend=sim "
        "description=%D0%A1%D0%B8%D0%BC%D1%83%D0%BB%D1%8F%D1%86%D0%B8%D1%8F%20(%D0%BF%D0%B5%D1%82"
        "%D0%BB%D1%8F) $end\n"
        "$comment kvillar-sweep at=10000 clock_ms=1 clocks=1 trigger=on source=input2 "
        "edge=falling port=2 start_ns=1704067205010000000 triggered=1 backend=sim "
        "description=%D0%A1%D0%B8%D0%BC%D1%83%D0%BB%D1%8F%D1%86%D0%B8%D1%8F%20(%D0%BF%D0%B5%D1%82"
        "%D0%BB%D1%8F) $end\n"
        "$timescale 1 us $end\n"
        "$scope module kvillar $end\n"
        "$var wire 1 ! DCD $end\n"
        "$var wire 1 \" DSR $end\n"
        "$var wire 1 # CTS $end\n"
        "$var wire 1 $ RI $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#0\n"
        "$dumpvars\n1!\n0\"\n0#\n0$\n$end\n"
        "#2000\n1#\n"
        "#3000\n0!\n0#\n"
        "#10000\n1$\n"
        "#10001\n0$\n"  // a microsecond on, so the short pulse is kept
        "#11000\n";
    const std::string dump = vcdOf(twoSweeps());
    EXPECT_EQ(dump, expected);
    // Loaders take ASCII only, and nothing but time stamps and values after the definitions.
    EXPECT_EQ(std::count_if(dump.begin(), dump.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              0);
}

TEST(VcdFile, ReadsItsOwnDumpBackWithTheSweeps) {
    const VcdContents back = parseVcd(vcdOf(twoSweeps()), "t.vcd");
    const CaptureRecord& r = back.record;
    std::vector<std::pair<std::int64_t, int>> samples;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i)
        samples.emplace_back(r.at(i).timeNs / 1000, r.at(i).status);
    EXPECT_EQ(
        samples,
        (std::vector<std::pair<std::int64_t, int>>{
            {0, kDcd}, {2000, kDcd | kCts}, {3000, 0}, {10000, kRi}, {10001, 0}, {11000, 0}}));
    ASSERT_EQ(r.endSweep(), 2u);
    EXPECT_EQ(r.sweepEnd(0), 3u);
    const Sweep& second = r.sweep(1);
    EXPECT_EQ(second.settings.clockPeriodMs, 1);
    EXPECT_EQ(second.settings.clockCount, 1);
    EXPECT_TRUE(second.settings.triggerOn);
    EXPECT_EQ(second.settings.triggerSource, TriggerSource::Input2);
    EXPECT_EQ(second.settings.triggerEdge, TriggerEdge::Falling);
    EXPECT_EQ(second.settings.port, 2);
    EXPECT_EQ(second.settings.wallStartNs, FakeClock::kWallAtZeroNs + 5'010 * kNsPerMs);
    EXPECT_EQ(second.triggerSample(), 3u);
    EXPECT_FALSE(r.sweep(0).triggerSample());
    EXPECT_EQ(r.backendOf(second), (RecordBackend{"sim", "Симуляция (петля)"}));
    EXPECT_FALSE(r.timing(1).measured);  // the samples are changes, not ticks
    EXPECT_EQ(back.inputNames, (std::array<std::string, 4>{"DCD", "DSR", "CTS", "RI"}));
    EXPECT_EQ(signalsNote(back), "");
    EXPECT_EQ(recordSummary(r),
              "Квиллар: такт 1 мс, тактов 4, порт Com2, оборудование sim "
              "(Симуляция (петля)), развёрток 2");
}

// Each sweep states the scheduling its time was kept with; it comes back from the file, the
// reason of an ordinary one with it, and a sweep that never knew says nothing.
TEST(VcdFile, EachSweepsSchedulingIsSavedAndComesBack) {
    CaptureRecord r = twoSweeps();
    SweepSettings third;
    third.clockPeriodMs = 1;
    third.scheduling = Scheduling::normal("нет права на SCHED_FIFO; RealtimeKit не установлен");
    r.beginSweep(third);
    r.append(r.at(r.endSample() - 1).timeNs + kNsPerMs, 0);
    SweepSettings fourth = third;
    fourth.scheduling = Scheduling::realtime(10);
    r.beginSweep(fourth);
    r.append(r.at(r.endSample() - 1).timeNs + kNsPerMs, 0);
    const std::string dump = vcdOf(r);
    EXPECT_NE(dump.find(" sched=other sched_reason=%D0%BD"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" sched=fifo:10 $end"), std::string::npos);
    const CaptureRecord back = parseVcd(dump, "t.vcd").record;
    ASSERT_EQ(back.endSweep(), 4u);
    EXPECT_EQ(back.sweep(0).settings.scheduling, Scheduling{});
    EXPECT_EQ(back.sweep(2).settings.scheduling, third.scheduling);
    EXPECT_EQ(back.sweep(3).settings.scheduling, Scheduling::realtime(10));
    EXPECT_EQ(
        schedulingNote(back.sweep(2).settings),
        "Планирование: обычный приоритет: нет права на SCHED_FIFO; RealtimeKit не установлен");
    EXPECT_EQ(schedulingNote(back.sweep(3).settings), "Планирование: реальное время, приоритет 10");
    EXPECT_EQ(schedulingNote(back.sweep(0).settings), "");
}

// The subset other programs write: their own codes and names, a time unit of 10 ns, x and z as
// levels not known, vectors, more signals than inputs, dumps switched off and on; the record
// ends at the last time stamp.
TEST(VcdFile, ReadsTheCommonSubsetOtherProgramsWrite) {
    const std::string text = R"($date Mon Jan  1 00:00:00 2024 $end
$version Another tool 1.2 $end
$timescale 10ns $end
$scope module top $end
$scope module probe $end
$var wire 1 a0 D0 $end
$var wire 8 bus data [7:0] $end
$var wire 1 a1 D1 $end
$var reg 1 a2 D2 $end
$var wire 1 a3 D3 $end
$var wire 1 a4 D4 $end
$upscope $end
$upscope $end
$enddefinitions $end
$comment anything at all $end
#0
$dumpvars
xa0
0a1
za2
b1 a3
0a4
b00001111 bus
$end
#5
1a0
b00000000 bus
#7
1a4
#12
0a0
1a2
$dumpoff
xa1
$end
#20
)";
    const VcdContents back = parseVcd(text, "other.vcd");
    EXPECT_EQ(back.inputNames, (std::array<std::string, 4>{"D0", "D1", "D2", "D3"}));
    EXPECT_EQ(back.notShown, (std::vector<std::string>{"data[7:0] (8 бит)", "D4"}));
    EXPECT_EQ(signalsNote(back),
              " (входы 1–4: D0, D1, D2, D3); не показаны: data[7:0] (8 бит), D4");
    struct Seen {
        std::int64_t ns;
        int status, unknown;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> samples;
    for (std::uint64_t i = 0; i < back.record.endSample(); ++i)
        samples.push_back(
            {back.record.at(i).timeNs, back.record.at(i).status, back.record.at(i).unknown});
    // #7 changes only a signal left out: no sample; #20 closes the dump.
    EXPECT_EQ(samples, (std::vector<Seen>{{0, kRi, kDcd | kCts},
                                          {50, kDcd | kRi, kCts},
                                          {120, kCts | kRi, kDsr},
                                          {200, kCts | kRi, kDsr}}));
    // The last time stamp is the end: nothing made up after it.
    const RecordSamples view(back.record);
    EXPECT_EQ(holdEndNs(view, 3), 200);
    EXPECT_EQ(shownAt(view, 200), 3u);
    EXPECT_EQ(shownAt(view, 201), view.size());
}

// Levels not known (another program's x and z) are saved as x, never as a level, and come back
// not known on the same samples.
TEST(VcdFile, LevelsNotKnownAreSavedAsXAndComeBack) {
    const std::string text =
        "$timescale 1 us $end\n$var wire 1 ! DCD $end\n"
        "$var wire 1 \" DSR $end\n$enddefinitions $end\n"
        "#0\nx!\n1\"\n#5\n1!\nz\"\n#7\n0\"\n#9\nx!\n#12\n";
    const CaptureRecord opened = parseVcd(text, "other.vcd").record;
    const std::string saved = vcdOf(opened);
    EXPECT_NE(saved.find("#0\n$dumpvars\nx!\n1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("#9\nx!\n"), std::string::npos) << saved;
    const CaptureRecord back = parseVcd(saved, "saved.vcd").record;
    ASSERT_EQ(back.size(), opened.size());
    for (std::uint64_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.at(i).timeNs, opened.at(i).timeNs);
        EXPECT_EQ(back.at(i).unknown, opened.at(i).unknown);
        EXPECT_EQ(back.at(i).status & ~back.at(i).unknown,
                  opened.at(i).status & ~opened.at(i).unknown);
    }
    EXPECT_EQ(vcdOf(back), saved) << "saved again, it is the same file";
}

// Signals named like the inputs, in any case, are those inputs; the others take the inputs left
// free in the file's order, and only what does not fit is left out.
TEST(VcdFile, SignalsNamedLikeTheInputsAreThoseInputsAndTheOthersAreKept) {
    const std::string text =
        "$timescale 1 ms $end\n$var wire 1 r ri $end\n$var wire 1 x other $end\n"
        "$var wire 1 c cts $end\n$var wire 1 y more $end\n$var wire 1 z last $end\n"
        "$var wire 1 d DCD $end\n$var real 64 v volts $end\n$enddefinitions $end\n"
        "#0\n1r\n1x\n0c\n0y\n1z\n0d\nr0 v\n#1\n1d\n1c\nr3.3 v\n#2\n";
    const VcdContents back = parseVcd(text, "named.vcd");
    EXPECT_EQ(back.inputNames, (std::array<std::string, 4>{"DCD", "other", "cts", "ri"}));
    EXPECT_EQ(back.notShown, (std::vector<std::string>{"volts (вещественный)", "more", "last"}));
    EXPECT_EQ(back.record.at(0).status, kRi | kDsr);
    EXPECT_EQ(back.record.at(1).status, kRi | kDsr | kDcd | kCts);
    EXPECT_EQ(back.record.at(1).timeNs, kNsPerMs);
    EXPECT_EQ(back.record.at(2).timeNs, 2 * kNsPerMs);
}

TEST(VcdFile, BadFilesSayWhatIsWrongAndWhere) {
    const std::string defs = "$timescale 1 us $end\n$var wire 1 ! A $end\n$enddefinitions $end\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Файл «f.vcd» пуст"},
        {"\n\nname,time\n1,2\n",
         "Файл «f.vcd» — не VCD (дамп изменений значений): строка 3 начинается с «name,time»"},
        {"$date\n 2024\n",
         "Файл «f.vcd» обрывается на строке 3: команда $date из строки 1 не "
         "закончена ($end)"},
        {"$timescale 1 us $end\n$var wire 1 ! A $end\n",
         "Файл «f.vcd» обрывается на строке 3: описание сигналов не закончено ($enddefinitions)"},
        {"$var wire 1 ! A $end\nwire\n",
         "Файл «f.vcd», строка 2: «wire» среди описаний, где ждут команду $…"},
        {"$timescale 3 us $end\n", "Файл «f.vcd», строка 1: непонятный масштаб времени «3us»"},
        {"$var wire 1 ! $end\n",
         "Файл «f.vcd», строка 1: в описании сигнала ($var) не хватает полей"},
        {"$var wire 8 ! bus $end\n$enddefinitions $end\n#0\nb0 !\n",
         "В файле «f.vcd» нет однобитных сигналов"},
        {defs, "Файл «f.vcd» обрывается на строке 4: в файле нет ни одного значения сигналов"},
        {defs + "#0\n1!\n#10\n0!\n#5\n", "Файл «f.vcd», строка 8: время #5 раньше предыдущего #10"},
        {defs + "#0\n1!\n#1a\n", "Файл «f.vcd», строка 6: неверное время «#1a»"},
        {defs + "#\n", "Файл «f.vcd», строка 4: неверное время «#»"},
        {defs + "#0\n1%\n", "Файл «f.vcd», строка 5: сигнал «%» не описан"},
        {defs + "#0\n1\n", "Файл «f.vcd», строка 5: у значения «1» нет сигнала"},
        {defs + "#0\nq!\n", "Файл «f.vcd», строка 5: непонятная запись «q!»"},
        {defs + "#0\n$end\n", "Файл «f.vcd», строка 5: лишний $end"},
        {defs + "#0\n$dumpvars\n1!\n#10\n",
         "Файл «f.vcd», строка 7: команда $dumpvars из строки 5 не закончена ($end)"},
        {defs + "#0\n$dumpvars\n1!\n",
         "Файл «f.vcd» обрывается на строке 7: команда $dumpvars "
         "из строки 5 не закончена ($end)"},
        {defs + "#0\n$comment kvillar-sweep clock_ms=1 $end\n1!\n#10\n",
         "Файл «f.vcd» обрывается на строке 8: нет конца записи Квиллара (kvillar-end)"},
        {"$comment kvillar-record samples=3 sweeps=1 end=20 $end\n" + defs + "#0\n1!\n#10\n",
         "Файл «f.vcd» обрывается на строке 8: запись Квиллара кончается на #20, а в файле "
         "последнее время #10"},
        {defs + "#0\n1!\n$comment kvillar-end samples=1 $end\n#5\n",
         "Файл «f.vcd», строка 7: «#5» после конца записи"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kv::test::failureOf([&] { parseVcd(c.text, "f.vcd"); }), c.message);
    }
}

// Every kept sample of a run with jittered ticks, sweeps and dropped samples comes back at the
// same level at the same time.
TEST(VcdFile, RoundTripGivesTheSameLevelsAtTheSameTimes) {
    CaptureRecord r(3000);
    r.setBackend({"driver", "Драйвер /dev/ttyUSB0"});
    std::int64_t t = 123'456'789'000;
    std::uint32_t noise = 1;
    for (int sweep = 0; sweep < 7; ++sweep) {
        SweepSettings s;
        s.clockPeriodMs = 1 + sweep;
        s.clockCount = 600;
        s.port = static_cast<std::uint16_t>(1 + sweep % 4);
        s.triggered = sweep % 2 == 1;
        r.beginSweep(s);
        for (int i = 0; i < 600; ++i) {
            noise = noise * 1103515245u + 12345u;
            t += s.clockPeriodMs * kNsPerMs + static_cast<std::int64_t>(noise % 200'000);
            r.append(t, static_cast<std::uint8_t>((noise >> 8) & 0xF0));
        }
        t += 37 * kNsPerMs;
    }
    const CaptureRecord back = parseVcd(vcdOf(r), "r.vcd").record;
    const std::int64_t t0 = r.at(r.firstSample()).timeNs;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i) {
        const std::int64_t at = (r.at(i).timeNs - t0 + 500) / 1000 * 1000;
        ASSERT_EQ(levelsAt(back, at), r.at(i).status) << "sample " << i;
    }
    EXPECT_EQ(back.at(back.endSample() - 1).timeNs,
              (r.at(r.endSample() - 1).timeNs - t0 + 500) / 1000 * 1000);
    EXPECT_EQ(back.endSweep(), r.endSweep() - r.firstSweep());
    for (std::uint64_t n = 0; n < back.endSweep(); ++n) {
        const Sweep& was = r.sweep(r.firstSweep() + n);
        EXPECT_EQ(back.sweep(n).settings.clockPeriodMs, was.settings.clockPeriodMs);
        EXPECT_EQ(back.sweep(n).settings.port, was.settings.port);
        // The first kept sweep lost its first samples, and with them its trigger sample.
        EXPECT_EQ(back.sweep(n).settings.triggered,
                  was.settings.triggered && was.firstSample >= r.firstSample());
    }
}

TEST(VcdFile, SavingLeavesNothingHalfWritten) {
    TempDir dir;
    const fs::path target = dir.path / "capture.vcd";
    std::ofstream(target) << "the old file";
    const CaptureRecord r = twoSweeps();

    // A failure half way: the old file stays, no temporary file is left.
    EXPECT_EQ(kv::test::failureOf([&] {
                  writeFileAtomically(target, [](TextSink& file) -> bool {
                      file.write("half");
                      throw Failure("на диске нет места");
                  });
              }),
              "на диске нет места");
    EXPECT_EQ(contentsOf(target), "the old file");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"capture.vcd"}));

    // Cancelled from the progress report: the same.
    std::atomic<bool> cancel{false};
    WriteControl control;
    control.cancel = &cancel;
    control.progress = [&](double) { cancel = true; };
    EXPECT_FALSE(writeVcd(r, target.string(), control));
    EXPECT_EQ(contentsOf(target), "the old file");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"capture.vcd"}));

    // Written: progress runs up to the end, and the file is the dump.
    std::vector<double> done;
    control.cancel = nullptr;
    control.progress = [&](double d) { done.push_back(d); };
    EXPECT_TRUE(writeVcd(r, target.string(), control));
    EXPECT_EQ(contentsOf(target), vcdOf(r));
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.front(), 0.0);
    EXPECT_EQ(done.back(), 1.0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"capture.vcd"}));

    EXPECT_EQ(kv::test::failureOf([&] { writeVcd(r, (dir.path / "no/such/dir.vcd").string()); }),
              "Не удалось записать файл «" + (dir.path / "no/such/dir.vcd").string() +
                  "»: нет такого файла или папки");
    EXPECT_EQ(kv::test::failureOf([&] { writeVcd(CaptureRecord(), target.string()); }),
              "Запись пуста: сохранять нечего");
}

TEST(VcdFile, OpeningAFileThatFailsKeepsTheRecord) {
    TempDir dir;
    const fs::path bad = dir.path / "bad.vcd", good = dir.path / "good.vcd";
    std::ofstream(bad) << "$timescale 1 us $end\n$var wire 1 ! A $end\n";
    ASSERT_TRUE(writeVcd(twoSweeps(), good.string()));
    CaptureRecord record;
    record.append(42, kDsr);
    EXPECT_NE(kv::test::failureOf([&] { openVcd(bad.string(), record); }), "");
    EXPECT_EQ(kv::test::failureOf([&] { openVcd((dir.path / "none.vcd").string(), record); }),
              "Не удалось открыть файл «" + (dir.path / "none.vcd").string() +
                  "»: нет такого файла или папки");
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record.at(0).timeNs, 42);

    openVcd(good.string(), record);
    EXPECT_EQ(record.size(), 6u);
    EXPECT_EQ(record.capacity(), kRecordCapacity);
}

TEST(CsvFile, WritesOneRowASampleWithTheSameColumnsWhateverTheRecordHolds) {
    StringSink sink;
    ASSERT_TRUE(writeCsv(twoSweeps(), sink));
    EXPECT_EQ(sink.text,
              "Время (мс),Отсчёт,Развёртка,Вх. 1 (DCD),Вх. 2 (DSR),Вх. 3 (CTS),Вх. 4 (RI),"
              "Сбой 1 (DCD),Сбой 2 (DSR),Сбой 3 (CTS),Сбой 4 (RI)\r\n"
              "0.000,0,0,1,0,0,0,0,0,0,0\r\n"
              "1.000,1,0,1,0,0,0,0,0,0,0\r\n"
              "2.000,2,0,1,0,1,0,0,0,0,0\r\n"
              "3.000,3,0,0,0,0,0,0,0,0,0\r\n"
              "10.000,4,1,0,0,0,1,0,0,0,0\r\n"
              "10.000,5,1,0,0,0,0,0,0,0,0\r\n"
              "11.000,6,1,0,0,0,0,0,0,0,0\r\n");
}

TEST(CsvFile, TheSpreadsheetTableHasSemicolonsDecimalCommasAndAByteOrderMark) {
    CaptureRecord r;
    r.append(0, 0);
    r.append(1'234'567, 0x80, TickPace::Unknown, 0x08);
    StringSink sink;
    ASSERT_TRUE(writeCsv(r, sink, {}, CsvStyle::Spreadsheet));
    EXPECT_EQ(sink.text,
              "\xEF\xBB\xBF"
              "Время (мс);Отсчёт;Развёртка;Вх. 1 (DCD);Вх. 2 (DSR);Вх. 3 (CTS);Вх. 4 (RI);"
              "Сбой 1 (DCD);Сбой 2 (DSR);Сбой 3 (CTS);Сбой 4 (RI)\r\n"
              "0,000;0;0;0;0;0;0;0;0;0;0\r\n"
              "1,235;1;0;1;0;0;0;0;0;0;1\r\n");
    // No header cell needs quoting in either table.
    for (const char* cell : kCsvHeaderCells)
        EXPECT_EQ(std::string(cell).find_first_of(",;\""), std::string::npos) << cell;
}

// A real reader of dumps: GTKWave's converter takes Kvillar's file without a word, and its
// converted file, dumped back, has the same levels at the same times.
TEST(VcdFile, GtkwaveConvertsKvillarsFilesWithoutAWarning) {
    auto onPath = [](const char* tool) {
        std::istringstream dirs(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
        for (std::string d; std::getline(dirs, d, ':');)
            if (::access((fs::path(d) / tool).c_str(), X_OK) == 0) return true;
        return false;
    };
    if (!onPath("vcd2fst") || !onPath("fst2vcd"))
        GTEST_SKIP() << "vcd2fst/fst2vcd not found (Debian package gtkwave; scripts/deps.sh "
                        "installs it): the check against a real reader did not run";
    TempDir dir;
    const CaptureRecord r = twoSweeps();
    const fs::path vcd = dir.path / "k.vcd", fst = dir.path / "k.fst", again = dir.path / "a.vcd",
                   said = dir.path / "said.txt";
    ASSERT_TRUE(writeVcd(r, vcd.string()));
    const std::string convert =
        "vcd2fst " + vcd.string() + " " + fst.string() + " >" + said.string() + " 2>&1";
    const int status = std::system(convert.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contentsOf(said), "");
    ASSERT_EQ(std::system(("fst2vcd " + fst.string() + " >" + again.string()).c_str()), 0);
    const CaptureRecord back = readVcd(again.string()).record;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i) {
        if (i == 5) continue;  // moved a microsecond on, so as not to hide the pulse before it
        const std::int64_t at = (r.at(i).timeNs - r.at(0).timeNs + 500) / 1000 * 1000;
        EXPECT_EQ(levelsAt(back, at), r.at(i).status) << "sample " << i;
    }
    EXPECT_EQ(levelsAt(back, 10'001'000), 0);
}

// ---- glitch marks --------------------------------------------------------------------------

namespace {

// One sweep at 1 ms: DSR pulsed unseen before sample 2, DCD and RI before samples 3 and 4.
CaptureRecord glitchy() {
    CaptureRecord r;
    r.setBackend({"sim", "Симуляция"});
    SweepSettings s;
    s.clockPeriodMs = 1;
    s.clockCount = 5;
    r.beginSweep(s);
    r.append(0, 0);
    r.append(1 * kNsPerMs, kCts);
    r.append(2 * kNsPerMs, kCts, TickPace::Unknown, 0x02);
    r.append(3 * kNsPerMs, kCts, TickPace::Unknown, 0x01);
    r.append(4 * kNsPerMs, 0, TickPace::Unknown, 0x08);
    r.append(5 * kNsPerMs, 0);
    return r;
}

std::vector<std::uint8_t> flagsOf(const CaptureRecord& r) {
    std::vector<std::uint8_t> flags;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i) flags.push_back(r.at(i).flags);
    return flags;
}

std::string changesAfterDefinitions(const std::string& vcd) {
    const std::string mark = "$enddefinitions $end\n";
    const std::size_t at = vcd.find(mark);
    return at == std::string::npos ? "" : vcd.substr(at + mark.size());
}

}  // namespace

TEST(VcdFile, GlitchesAreAWirePerInputHighOverTheIntervalTheyHappenedIn) {
    const std::string vcd = vcdOf(glitchy());
    for (const char* wire : {"$var wire 1 % DCD_glitch $end", "$var wire 1 & DSR_glitch $end",
                             "$var wire 1 ' CTS_glitch $end", "$var wire 1 ( RI_glitch $end"})
        EXPECT_NE(vcd.find(wire), std::string::npos) << wire;
    std::string changes = changesAfterDefinitions(vcd);
    changes = changes.substr(changes.find("$dumpvars"));
    EXPECT_EQ(changes,
              "$dumpvars\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\n$end\n"
              "#1000\n1#\n1&\n"  // DSR's mark: high from the sample before it
              "#2000\n1%\n0&\n"  // then DCD's
              "#3000\n0%\n1(\n"
              "#4000\n0#\n0(\n"
              "#5000\n");
    EXPECT_EQ(vcdOf(twoSweeps()).find("_glitch"), std::string::npos)
        << "no glitch wires for a record without glitches";
}

TEST(VcdFile, GlitchMarksComeBackFromTheFileOnTheirSamples) {
    CaptureRecord r = glitchy();
    r.append(6 * kNsPerMs, 0, TickPace::Unknown, 0x02);  // marks on consecutive samples
    r.append(7 * kNsPerMs, 0, TickPace::Unknown, 0x02);
    r.append(8 * kNsPerMs, 0);
    const CaptureRecord back = parseVcd(vcdOf(r), "g.vcd").record;
    ASSERT_EQ(back.size(), r.size());
    EXPECT_EQ(flagsOf(back), flagsOf(r));
    EXPECT_EQ(parseVcd(vcdOf(r), "g.vcd").inputNames,
              (std::array<std::string, 4>{"DCD", "DSR", "CTS", "RI"}))
        << "the glitch wires are no inputs";
    EXPECT_TRUE(parseVcd(vcdOf(r), "g.vcd").notShown.empty());
}

TEST(VcdFile, GtkwaveTakesTheGlitchWiresWithoutAWordAndKeepsThem) {
    if (std::system("command -v vcd2fst >/dev/null && command -v fst2vcd >/dev/null") != 0)
        GTEST_SKIP() << "vcd2fst/fst2vcd not found (Debian package gtkwave)";
    TempDir dir;
    const CaptureRecord r = glitchy();
    const fs::path vcd = dir.path / "g.vcd", fst = dir.path / "g.fst", again = dir.path / "a.vcd",
                   said = dir.path / "said.txt";
    ASSERT_TRUE(writeVcd(r, vcd.string()));
    ASSERT_EQ(std::system(
                  ("vcd2fst " + vcd.string() + " " + fst.string() + " >" + said.string() + " 2>&1")
                      .c_str()),
              0);
    EXPECT_EQ(contentsOf(said), "");
    ASSERT_EQ(std::system(("fst2vcd " + fst.string() + " >" + again.string()).c_str()), 0);
    const CaptureRecord back = readVcd(again.string()).record;
    std::vector<std::pair<std::int64_t, std::uint8_t>> marks;
    for (std::uint64_t i = back.firstSample(); i < back.endSample(); ++i)
        if (back.at(i).flags) marks.emplace_back(back.at(i).timeNs, back.at(i).flags);
    EXPECT_EQ(marks, (std::vector<std::pair<std::int64_t, std::uint8_t>>{
                         {2 * kNsPerMs, 0x02}, {3 * kNsPerMs, 0x01}, {4 * kNsPerMs, 0x08}}));
}

TEST(CsvFile, EachInputsGlitchColumnIsOneWhereItChangedUnseen) {
    CaptureRecord r = glitchy();
    r.append(6 * kNsPerMs, 0, TickPace::Unknown, 0x0A);
    StringSink sink;
    ASSERT_TRUE(writeCsv(r, sink));
    EXPECT_NE(sink.text.find("\r\n1.000,1,0,0,0,1,0,0,0,0,0\r\n2.000,2,0,0,0,1,0,0,1,0,0\r\n"
                             "3.000,3,0,0,0,1,0,1,0,0,0\r\n4.000,4,0,0,0,0,0,0,0,0,1\r\n"),
              std::string::npos);
    EXPECT_NE(sink.text.find("\r\n6.000,6,0,0,0,0,0,0,1,0,1\r\n"), std::string::npos);
}

// What earlier versions wrote (the sweeps in comments among the values, a closing comment)
// still opens with its sweeps.
TEST(VcdFile, OpensTheDumpsOfEarlierVersionsWithTheirSweeps) {
    const std::string text =
        "$date\n\t2025-12-17 19:33:25 UTC\n$end\n"
        "$version\n\tKvillar 0.1\n$end\n"
        "$comment\n\tКвиллар: такт 1 мс, тактов 4, порт Com2\n$end\n"
        "$timescale 1 us $end\n$scope module kvillar $end\n"
        "$var wire 1 ! DCD $end\n$var wire 1 \" DSR $end\n"
        "$var wire 1 # CTS $end\n$var wire 1 $ RI $end\n"
        "$var wire 1 % DCD_glitch $end\n$var wire 1 & DSR_glitch $end\n"
        "$var wire 1 ' CTS_glitch $end\n$var wire 1 ( RI_glitch $end\n"
        "$upscope $end\n$enddefinitions $end\n#0\n"
        "$comment kvillar-sweep clock_ms=1 clocks=4 trigger=off source=input4 "
        "edge=rising port=2 start_ns=1766000005000000000 triggered=0 "
        "backend=sim description=Симуляция%20(петля) $end\n"
        "$dumpvars\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\n$end\n"
        "#1000\n1&\n#2000\n1#\n1%\n0&\n#3000\n0!\n0#\n0%\n#10000\n"
        "$comment kvillar-sweep clock_ms=1 clocks=1 trigger=on "
        "source=input2 edge=falling port=2 start_ns=1766000005010000000 "
        "triggered=1 backend=sim description=Симуляция%20(петля) $end\n"
        "1$\n#10001\n0$\n#11000\n$comment kvillar-end samples=7 $end\n";
    const CaptureRecord r = parseVcd(text, "old.vcd").record;
    ASSERT_EQ(r.endSweep(), 2u);
    EXPECT_EQ(r.sweepEnd(0), 4u);
    EXPECT_EQ(r.at(4).timeNs, 10 * kNsPerMs);
    EXPECT_EQ(r.sweep(1).triggerSample(), 4u);
    EXPECT_EQ(r.sweep(1).settings.triggerSource, TriggerSource::Input2);
    EXPECT_EQ(r.backendOf(r.sweep(1)), (RecordBackend{"sim", "Симуляция (петля)"}));
    EXPECT_EQ(flagsOf(r), (std::vector<std::uint8_t>{0, 0, 0x02, 0x01, 0, 0, 0}));
    // Cut before its closing comment, it says so.
    EXPECT_EQ(kv::test::failureOf(
                  [&] { parseVcd(text.substr(0, text.find("$comment kvillar-end")), "old.vcd"); }),
              "Файл «old.vcd» обрывается на строке 50: нет конца записи Квиллара (kvillar-end)");
}

// ---- times as a dump gives them ------------------------------------------------------------

namespace {

// The times of a record's samples from its first, in ns.
std::vector<std::int64_t> timesOf(const CaptureRecord& r) {
    std::vector<std::int64_t> times;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i)
        times.push_back(r.at(i).timeNs - r.at(r.firstSample()).timeNs);
    return times;
}

std::string timescaleOf(const std::string& vcd) {
    const std::size_t at = vcd.find("$timescale ");
    return at == std::string::npos ? "" : vcd.substr(at, vcd.find(" $end", at) - at);
}

}  // namespace

// Another program's dump opened and saved again keeps its times to the ns, in the coarsest unit
// that holds them: pulses 5 ns apart stay 5 ns apart, the hold after the last change stays, and a
// second save is the first one again.
TEST(VcdFile, ADumpOpenedAndSavedAgainKeepsItsTimesExactly) {
    const std::string defs = "$var wire 1 ! A $end\n$var wire 1 \" B $end\n$enddefinitions $end\n";
    const struct {
        const char* scale;
        const char* values;
        std::vector<std::int64_t> times;
        const char* saved;
    } cases[] = {
        {"1 ns", "#0\n0!\n0\"\n#5\n1!\n#10\n0!\n#12\n", {0, 5, 10, 12}, "$timescale 1 ns"},
        {"10 ns", "#0\n0!\n0\"\n#3\n1\"\n#7\n0\"\n#8\n", {0, 30, 70, 80}, "$timescale 10 ns"},
        {"100 ns", "#0\n0!\n0\"\n#1\n1!\n#25\n0!\n", {0, 100, 2500}, "$timescale 100 ns"},
        {"100 ps", "#0\n0!\n0\"\n#50\n1!\n#70\n0!\n", {0, 5, 7}, "$timescale 1 ns"},
        {"1 ms", "#0\n0!\n0\"\n#2\n1!\n#3\n", {0, 2 * kNsPerMs, 3 * kNsPerMs}, "$timescale 1 us"},
        // Time stamps from 7: the saved dump counts from its first sample.
        {"1 ns", "#7\n0!\n0\"\n#8\n1!\n#9\n0!\n", {0, 1, 2}, "$timescale 1 ns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + ": " + c.values);
        const std::string text = std::string("$timescale ") + c.scale + " $end\n" + defs + c.values;
        const CaptureRecord opened = parseVcd(text, "other.vcd").record;
        ASSERT_EQ(timesOf(opened), c.times);
        const std::string saved = vcdOf(opened);
        EXPECT_EQ(timescaleOf(saved), c.saved);
        const CaptureRecord back = parseVcd(saved, "saved.vcd").record;
        EXPECT_EQ(timesOf(back), c.times);
        for (std::uint64_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back.at(i).status, opened.at(i).status) << i;
        EXPECT_EQ(vcdOf(back), saved) << "saved again, it is the same file";
    }
}

// A record's times must lie within 2^62 ns (146 years) of its first: a dump with times further
// is refused as it opens, with the time and its line, since no record could be saved with them;
// one right at the limit opens, saves and opens again.
TEST(VcdFile, TimesPastWhatAFileCanHoldAreRefusedOnOpening) {
    const std::string defs = "$var wire 1 ! A $end\n$enddefinitions $end\n#0\n1!\n";
    const std::string atLimit = "$timescale 1 ns $end\n" + defs + "#4611686018427387904\n0!\n";
    const CaptureRecord opened = parseVcd(atLimit, "limit.vcd").record;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.at(1).timeNs, kRecordTimeLimitNs);
    const CaptureRecord back = parseVcd(vcdOf(opened), "saved.vcd").record;
    EXPECT_EQ(timesOf(back), timesOf(opened));

    const struct {
        const char* scale;
        const char* time;
    } refused[] =
        {
            {"1 ns", "4611686018427387905"}, {"1 ns", "18446744073709551615"},
            {"1 s", "4611686019"},           {"100 s", "46116861"},
            {"1 us", "9223372036854775"},  // the largest the old check let through
        };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.time);
        const std::string text =
            std::string("$timescale ") + c.scale + " $end\n" + defs + "#" + c.time + "\n0!\n";
        EXPECT_EQ(kv::test::failureOf([&] { parseVcd(text, "far.vcd"); }),
                  std::string("Файл «far.vcd», строка 6: время #") + c.time +
                      " слишком велико: больше 146 лет");
    }
}

// What the analyzer could hold but no file can is refused before a byte is written, the table
// as the dump; a time near the ends of 64 bits is no overflow.
TEST(VcdFile, ARecordWhoseTimesLieTooFarApartIsNotSaved) {
    const std::string refusal =
        "Запись нельзя сохранить: её отсчёты отстоят друг от друга больше чем на 146 лет";
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {0, INT64_MAX},
        {INT64_MIN, INT64_MAX},
        {-kRecordTimeLimitNs, kRecordTimeLimitNs},
        {INT64_MAX, INT64_MIN},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second));
        CaptureRecord r;
        r.append(first, kDcd);
        r.append(second, 0);
        StringSink vcd;
        EXPECT_EQ(kv::test::failureOf([&] { writeVcd(r, vcd); }), refusal);
        EXPECT_EQ(vcd.text, "");
        StringSink csv;
        EXPECT_EQ(kv::test::failureOf([&] { writeCsv(r, csv); }), refusal);
    }
    // Right at the limit, to the ns (as a record opened from a dump): saved and read back.
    CaptureRecord r;
    r.setTimeGrainNs(1);
    r.append(INT64_MAX - kRecordTimeLimitNs, kDcd);
    r.append(INT64_MAX, 0);
    EXPECT_EQ(timesOf(parseVcd(vcdOf(r), "far.vcd").record), timesOf(r));
}

// A $date too late for ns since 1970 in 64 bits leaves the start unknown, as any other form of
// date does; it does not wrap round to another century.
TEST(VcdFile, ADateTooLateForNanosecondsLeavesTheStartUnknown) {
    const struct {
        const char* date;
        std::int64_t wallNs;
    } cases[] = {
        {"2024-01-01 00:00:05 UTC", FakeClock::kWallAtZeroNs + 5'000 * kNsPerMs},
        {"2262-04-11 23:47:16 UTC", 9'223'372'036'000'000'000},
        {"2263-01-01 00:00:00 UTC", 0},
        {"9999-12-31 23:59:59 UTC", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const std::string text = std::string("$date ") + c.date +
                                 " $end\n$var wire 1 ! A $end\n$enddefinitions $end\n#0\n1!\n";
        const CaptureRecord r = parseVcd(text, "dated.vcd").record;
        EXPECT_EQ(r.sweep(r.firstSweep()).settings.wallStartNs, c.wallNs);
    }
}

TEST(RecordText, RoundingAndResolutionHoldForEveryTime) {
    const std::pair<std::int64_t, std::int64_t> rounded[] = {
        {0, 0},
        {499, 0},
        {500, 1},
        {1'499, 1},
        {-1'500, -2},
        {-1'499, -1},
        {INT64_MAX, 9'223'372'036'854'776},
        {INT64_MIN, -9'223'372'036'854'776},
    };
    for (auto [ns, us] : rounded) {
        volatile std::int64_t at = ns;  // worked out as the program runs, where UBSan looks
        EXPECT_EQ(roundedMicroseconds(at), us) << ns;
    }
    SweepSettings sampled;
    sampled.clockPeriodMs = 0;
    EXPECT_EQ(resolutionText(sampled), "Разрешение: неизвестно");
    SweepSettings edges;
    edges.kind = SweepKind::Edges;
    edges.resolutionNs = INT64_MAX;
    EXPECT_EQ(resolutionText(edges), "Разрешение по фронтам: ≈ 9223372036854776 мкс");
}

// A sweep of a dump whose samples lie as far apart as a file allows: its figures are worked out
// without overflow, and it is no sweep sampled at its clock.
TEST(VcdFile, ASweepAsLongAsAFileAllowsHasItsFigures) {
    const std::string text =
        "$comment kvillar-sweep at=0 clock_ms=1 clocks=2 $end\n$timescale 1 ns $end\n"
        "$var wire 1 ! DCD $end\n$enddefinitions $end\n#0\n1!\n#4611686018427387904\n0!\n";
    const CaptureRecord r = parseVcd(text, "long.vcd").record;
    const SweepTiming t = r.timing(r.firstSweep());
    EXPECT_EQ(t.maxNs, kRecordTimeLimitNs);
    EXPECT_EQ(t.requestedNs, kNsPerMs);
    EXPECT_FALSE(t.asRequested);
}
