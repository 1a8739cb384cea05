#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/sample_source.h"
#include "analyzer/engine/record/time_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/stream/stream_writer.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "core/clock.h"
#include "core/percentile.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"
#include "tests/ui_analyzer/analyzer_windows.h"

namespace {

// What a writer writes, as text.
std::string textOf(const std::function<void(kv::TextSink&)>& write) {
    struct Sink final : kv::TextSink {
        std::string text;
        void write(std::string_view chunk) override { text.append(chunk); }
    } sink;
    write(sink);
    return sink.text;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using kv::kNsPerMs;
using kv::kNsPerUs;

constexpr std::uint64_t kSweepSamples = 65'535;
constexpr int kSweeps = 3;

// Three sweeps of a 1 ms clock whose intervals wander by a few microseconds (one in a hundred
// 40 us late), input 1 a 6 ms square wave: written as a capture writes its record file.
struct WrittenFile {
    std::string path;
    std::vector<std::int64_t> times;  // every sample's
};

WrittenFile writeFile(const kv::test::TempDir& dir, const std::string& name) {
    WrittenFile f{dir.at(name), {}};
    kv::stream::StreamWriter writer(kv::stream::createStreamFile(f.path), kv::kRegisterReadGrainNs);
    kv::SweepSettings settings;
    settings.clockPeriodMs = 1;
    settings.clockCount = 65535;
    settings.port = 2;
    std::int64_t t = 5'000'000'000;
    for (std::uint64_t i = 0; i < kSweepSamples * kSweeps; ++i) {
        if (i % kSweepSamples == 0) writer.beginSweep(settings, {"sim", "симуляция"});
        t += kNsPerMs + static_cast<std::int64_t>(i % 7) * kNsPerUs +
             (i % 100 == 0 ? 40 * kNsPerUs : 0);
        kv::stream::StreamSample s;
        s.timeNs = t;
        s.status = (i / 3) % 2 == 0 ? kv::uart::kMsrDcd : 0;
        writer.append(s);
        f.times.push_back(t);
    }
    writer.close();
    return f;
}

struct RecordFileView : ::testing::Test {
    AnalyzerWindows w;
    kv::RecordWindow viewer{w.form1.engine().record()};
    kv::RecordLanes* lanes = viewer.controls().Lanes;
    kv::test::TempDir dir{"record-file-view"};

    RecordFileView() {
        w.form1.setRecordWindow(&viewer);
        viewer.resize(900, 600);
    }
    ~RecordFileView() override { viewer.hide(); }
};

// "Открыть запись…" reads a record file in the background as it reads a dump, then shows it
// from the file itself: drawn, measured and its sweep's figures (p99 too) from the file.
TEST_F(RecordFileView, ARecordFileOpensInTheBackgroundAndIsShownFromTheFile) {
    const WrittenFile file = writeFile(dir, "запись.kvr");
    std::vector<kv::FileChoice> asked;
    viewer.setFileChooser([&](kv::FileChoice choice, QWidget*) {
        asked.push_back(choice);
        return QString::fromStdString(file.path);
    });
    viewer.show();
    w.form1.controls().OpenRecordItem->trigger();
    EXPECT_EQ(asked, std::vector<kv::FileChoice>{kv::FileChoice::OpenRecord});
    EXPECT_TRUE(viewer.opening()) << "the trigger returns before the file is read";
    EXPECT_TRUE(viewer.controls().OpenProgress->isVisible());
    EXPECT_TRUE(viewer.controls().OpenCancelButton->isVisible());
    ASSERT_TRUE(kv::test::pumpUntil([&] { return !viewer.opening(); }, std::chrono::seconds(30)));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    ASSERT_TRUE(viewer.showingFile());
    const kv::stream::StreamRecord* shown = viewer.session().shownFile();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), file.times.size());
    EXPECT_EQ(lanes->samples(), &shown->view());
    EXPECT_EQ(viewer.controls().SourceLabel->text(), QStringLiteral("Файл: запись.kvr"));
    EXPECT_TRUE(viewer.controls().DroppedLabel->isHidden());
    EXPECT_FALSE(viewer.controls().OpenProgress->isVisible());

    // The whole file fits the view; the sweep in its middle is the second, and its figures
    // are those of its own intervals.
    ASSERT_EQ(viewer.shownSweep(), std::optional<std::uint64_t>(1));
    std::vector<std::int64_t> gaps;
    for (std::uint64_t i = kSweepSamples + 1; i < 2 * kSweepSamples; ++i)
        gaps.push_back(file.times[i] - file.times[i - 1]);
    std::int64_t sum = 0;
    for (std::int64_t g : gaps) sum += g;
    const std::int64_t mean = sum / static_cast<std::int64_t>(gaps.size());
    const std::int64_t longest = *std::max_element(gaps.begin(), gaps.end());
    const std::int64_t p99 = kv::nearestRankPercentile(gaps, 99);
    EXPECT_GT(p99, mean);
    auto ms = [](std::int64_t ns) { return kv::durationText(static_cast<double>(ns)); };
    EXPECT_EQ(viewer.controls().IntervalLabel->text().toStdString(),
              "Интервал: среднее " + ms(mean) + ", p99 " + ms(p99) + ", макс. " + ms(longest));

    // The cursors measure between any two times of the file: input 1's edges counted here.
    const std::uint64_t a = 1000, b = 150'000;
    lanes->setCursor(0, file.times[a]);
    lanes->setCursor(1, file.times[b]);
    int edges = 0;
    for (std::uint64_t i = a + 1; i <= b; ++i)
        if (i % kSweepSamples != 0 && i % 3 == 0) ++edges;
    EXPECT_EQ(viewer.controls().MeasureTable->item(0, 0)->text(), QString::number(edges));

    viewer.showLiveRecord();
    EXPECT_FALSE(viewer.showingFile());
    EXPECT_EQ(viewer.session().shownFile(), nullptr);
}

// "Сохранить запись…" of a record file shown writes it from the file, a few chunks at a time,
// as the same samples in memory are written.
TEST_F(RecordFileView, SavingARecordFileShownWritesItFromTheFile) {
    const WrittenFile file = writeFile(dir, "запись.kvr");
    viewer.openFile(QString::fromStdString(file.path));
    ASSERT_TRUE(viewer.showingFile());
    const std::string dump = dir.at("запись.vcd"), table = dir.at("запись.csv");
    std::vector<kv::FileAnswer> answers{
        {QString::fromStdString(dump), kv::RecordFileKind::Vcd},
        {QString::fromStdString(table), kv::RecordFileKind::SpreadsheetCsv}};
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) {
        kv::FileAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    const kv::CaptureRecord inMemory =
        viewer.session().shownFile()->copy(0, viewer.session().shownFile()->size());
    for (int i = 0; i < 2; ++i) {
        w.form1.controls().SaveRecordItem->trigger();
        EXPECT_TRUE(viewer.saving());
        viewer.waitForSave();
    }
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
    const std::string wantDump = textOf([&](kv::TextSink& s) { kv::writeVcd(inMemory, s); });
    const std::string wantTable =
        textOf([&](kv::TextSink& s) { kv::writeCsv(inMemory, s, {}, kv::CsvStyle::Spreadsheet); });
    EXPECT_EQ(contentsOf(dump), wantDump);
    EXPECT_EQ(contentsOf(table), wantTable);
}

// "Сохранить участок…" over a file shown writes the span between the cursors from the file, the
// same bytes as the same span of the samples held in memory.
TEST_F(RecordFileView, SavingASpanOfARecordFileWritesItFromTheFile) {
    const WrittenFile file = writeFile(dir, "запись.kvr");
    viewer.openFile(QString::fromStdString(file.path));
    ASSERT_TRUE(viewer.showingFile());
    const kv::stream::StreamRecord& shown = *viewer.session().shownFile();
    const kv::CaptureRecord inMemory = shown.copy(0, shown.size());
    const std::uint64_t from = shown.size() / 3, to = 2 * shown.size() / 3;
    viewer.controls().Lanes->setCursor(0, shown.at(from).timeNs);
    viewer.controls().Lanes->setCursor(1, shown.at(to - 1).timeNs);
    const std::string dump = dir.at("участок.vcd");
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) {
        return kv::FileAnswer{QString::fromStdString(dump), kv::RecordFileKind::Vcd};
    });
    w.form1.controls().SaveSpanItem->trigger();
    viewer.waitForSave();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
    const kv::RecordSpanSource span(inMemory, inMemory.firstSample() + from,
                                    inMemory.firstSample() + to);
    EXPECT_EQ(contentsOf(dump), textOf([&](kv::TextSink& s) { kv::writeVcd(span, s); }));
}

// A file whose capture was killed opens up to its last whole chunk, and the viewer says so.
TEST_F(RecordFileView, AFileCutShortOpensAndSaysItWasCutShort) {
    const WrittenFile file = writeFile(dir, "оборван.kvr");
    // The index and the end gone, and half of the last chunk with them.
    const auto chunks = kv::stream::StreamRecord::open(file.path)->chunks();
    std::filesystem::resize_file(file.path, chunks.back().offset + 100);
    viewer.openFile(QString::fromStdString(file.path));  // as the program's file argument
    ASSERT_TRUE(viewer.showingFile());
    const kv::stream::StreamRecord* shown = viewer.session().shownFile();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), file.times.size() - chunks.back().count);
    ASSERT_FALSE(viewer.controls().DroppedLabel->isHidden());
    EXPECT_EQ(viewer.controls().DroppedLabel->text(),
              QStringLiteral("Файл оборван: запись не была закрыта; показано всё до последнего "
                             "целого блока (отсчётов: %1)")
                  .arg(shown->size()));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

}  // namespace
