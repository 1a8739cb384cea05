/*
 * Holds the record file to the in-memory capture record of the same samples: whatever the file
 * answers from its chunks and summaries must equal what the viewer's arithmetic or a plain loop
 * gets from the samples. In most tests generatedCapture makes one list of steps, recordOf replays
 * it into a CaptureRecord, writeFile replays it into a file, and StreamRecord::open reads that
 * file back. The recorder and feed tests write through StreamRecorder's bounded queue instead, and
 * close it before they read its counts or open the file. Seeds are fixed, so a failing case comes
 * back on the next run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/failure.h"
#include "core/line_events.h"

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/record_view/level_summary.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "analyzer/engine/stream/record_feed.h"
#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/engine/stream/stream_recorder.h"
#include "stream_fixture.h"

namespace kv::stream {
namespace {

using testing::generatedCapture;
using testing::recordOf;
using testing::Step;
using testing::TempFolder;

// A column of the file's picture against the same column drawn from the samples in memory.
::testing::AssertionResult sameColumn(const ColumnLevels& got, const ColumnLevels& want) {
    if (got.shown == want.shown && got.levels.any == want.levels.any &&
        got.levels.all == want.levels.all && got.levels.unknown == want.levels.unknown &&
        got.sweepStart == want.sweepStart && got.trigger == want.trigger)
        return ::testing::AssertionSuccess();
    // The masks go through int so that they print as numbers, even where they are byte-sized and
    // would otherwise print as characters.
    const auto describe = [](const ColumnLevels& c) {
        return ::testing::Message()
               << "shown " << c.shown << " any " << int{c.levels.any} << " all "
               << int{c.levels.all} << " unknown " << int{c.levels.unknown} << " sweepStart "
               << c.sweepStart << " trigger " << c.trigger;
    };
    return ::testing::AssertionFailure() << "got " << describe(got) << ", want " << describe(want);
}

// A record file of 10,000 samples in four sweeps beside the capture record of the same
// samples, which the viewer's own arithmetic reads: the brute-force count to hold the file to.
class StreamFileTest : public ::testing::Test {
  protected:
    // Both sides are built from the same steps, and writeFile closes the file before it is opened
    // here. With the default 2,500 samples a sweep, the sweeps start at samples 0, 2500, 5000 and
    // 7500, and several tests below rely on those places.
    void SetUp() override {
        steps = generatedCapture(7, 10'000);
        record = recordOf(steps);
        path = folder.file("запись.kvr");
        testing::writeFile(path, steps);
        file = StreamRecord::open(path);
    }

    // Declared first and so destroyed last: the open file goes before the folder it lies in is
    // removed.
    TempFolder folder;
    std::vector<testing::Step> steps;
    CaptureRecord record;
    std::string path;
    // Null until SetUp has written the file and opened it.
    std::unique_ptr<StreamRecord> file;
};

// Reads the whole file in one call and compares it with the record sample by sample. A failed
// ASSERT leaves only this function, so the calling test still goes on to its next line.
void expectSameSamples(const CaptureRecord& record, const StreamRecord& file) {
    ASSERT_EQ(file.size(), record.size());
    std::vector<RecordSample> all;
    file.samples(0, file.size(), all);
    // Checked before the loop, which indexes the copied samples by the record's size.
    ASSERT_EQ(all.size(), record.size());
    for (std::uint64_t i = 0; i < record.size(); ++i) {
        const RecordSample& want = record.at(i);
        ASSERT_EQ(all[i].timeNs, want.timeNs) << i;
        ASSERT_EQ(all[i].status, want.status) << i;
        ASSERT_EQ(all[i].flags, want.flags) << i;
        ASSERT_EQ(all[i].unknown, want.unknown) << i;
        ASSERT_EQ(all[i].sweep, want.sweep) << i;
    }
}

TEST_F(StreamFileTest, KeepsEverySampleAndSweepAndClosesWhole) {
    EXPECT_FALSE(file->cutShort());
    expectSameSamples(record, *file);
    // The record has dropped nothing, so its sweeps are numbered from 0 and endSweep() is also
    // their count. The same n therefore names the same sweep on both sides.
    ASSERT_EQ(file->sweepCount(), record.endSweep());
    for (std::size_t n = 0; n < file->sweepCount(); ++n) {
        const SweepSettings& want = record.sweep(n).settings;
        const SweepSettings& got = file->sweep(n).settings;
        EXPECT_EQ(got.clockPeriodMs, want.clockPeriodMs);
        EXPECT_EQ(got.clockCount, want.clockCount);
        EXPECT_EQ(got.triggerOn, want.triggerOn);
        EXPECT_EQ(got.triggered, want.triggered);
        EXPECT_EQ(got.port, want.port);
        EXPECT_EQ(got.wallStartNs, want.wallStartNs);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.resolutionNs, want.resolutionNs);
        EXPECT_EQ(got.resolutionNote, want.resolutionNote);
        EXPECT_EQ(got.riTrailingOnly, want.riTrailingOnly);
        EXPECT_EQ(got.scheduling, want.scheduling);
        EXPECT_EQ(file->backendOf(n), record.backendOf(record.sweep(n)));
        EXPECT_EQ(file->sweep(n).firstSample, record.sweep(n).firstSample);
        EXPECT_EQ(file->sweepEnd(n), record.sweepEnd(n));
        // The tick counts the sampling side gave with the sweep's last sample.
        EXPECT_EQ(file->sweep(n).lateTicks, steps[record.sweepEnd(n) + n].sample.lateTicks);
        const SweepTiming a = record.timing(n), b = file->timing(n);
        EXPECT_EQ(b.intervals, a.intervals);
        EXPECT_EQ(b.meanNs, a.meanNs);
        EXPECT_EQ(b.minNs, a.minNs);
        EXPECT_EQ(b.maxNs, a.maxNs);
        EXPECT_EQ(b.p99Ns, a.p99Ns);
    }
    EXPECT_GT(file->chunks().size(), 8u);  // the sweeps and the chunk limit cut it up
    // Marks are counted by bit, not by sample: a sample with two bits set would add two to the
    // total and one to each of two inputs. Bits 0 to 3 of the flags stand for the four inputs.
    std::uint64_t glitches = 0;
    std::array<std::uint64_t, 4> perInput{};
    for (std::uint64_t i = 0; i < record.size(); ++i) {
        glitches += std::popcount(record.at(i).flags);
        for (std::size_t k = 0; k < 4; ++k) perInput[k] += (record.at(i).flags >> k) & 1u;
    }
    EXPECT_EQ(file->glitchCount(), glitches);
    EXPECT_EQ(file->view().glitchCounts(), perInput);
    // The file's copy of a span is the record's.
    const CaptureRecord part = file->copy(1200, 5200);
    // The end of the span is not part of it: 1200 to 5200 gives 4,000 samples, the last of them
    // sample 5199.
    ASSERT_EQ(part.size(), 4000u);
    EXPECT_EQ(part.at(0).timeNs, record.at(1200).timeNs);
    EXPECT_EQ(part.at(3999).status, record.at(5199).status);
    // Samples 1200 to 5199 touch sweeps 0, 1 and 2, the last with just its first 200 samples.
    EXPECT_EQ(part.endSweep(), 3u);
}

// Counts and times must agree exactly; the mean period alone gets a tolerance. The two cursors are
// there only to name the case in a failure.
void expectSameMeasurements(const InputMeasurements& want, const InputMeasurements& got,
                            std::int64_t a, std::int64_t b) {
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(::testing::Message() << "input " << k + 1 << " between " << a << " and " << b);
        EXPECT_EQ(got[k].edges, want[k].edges);
        EXPECT_EQ(got[k].risingEdges, want[k].risingEdges);
        EXPECT_EQ(got[k].shownNs, want[k].shownNs);
        EXPECT_EQ(got[k].highNs, want[k].highNs);
        EXPECT_EQ(got[k].shortestHighNs, want[k].shortestHighNs);
        EXPECT_EQ(got[k].longestHighNs, want[k].longestHighNs);
        EXPECT_EQ(got[k].shortestLowNs, want[k].shortestLowNs);
        EXPECT_EQ(got[k].longestLowNs, want[k].longestLowNs);
        // Has to stop the function when one side has no period, since both are dereferenced below.
        ASSERT_EQ(got[k].periodNs.has_value(), want[k].periodNs.has_value());
        if (want[k].periodNs) {
            // The tolerance is relative, one part in a million: a period of 2,000,000 ns may be
            // off by 2 ns.
            EXPECT_NEAR(*got[k].periodNs, *want[k].periodNs, 1e-6 * *want[k].periodNs);
        }
    }
}

TEST_F(StreamFileTest, MeasuresExactlyAsTheSamplesCountAnywhere) {
    const RecordSamples samples(record);
    std::mt19937 random(3);
    // Starts 5 ms before the first sample, and the span runs to 20 ms past the last, so that
    // cursors outside the samples are measured too.
    const std::int64_t t0 = record.at(0).timeNs - 5'000'000;
    const std::int64_t span = record.at(record.size() - 1).timeNs + 20'000'000 - t0;
    // The first cursor may be the later one, here and among the random pairs, and the two may
    // coincide. The file has to treat such pairs as the viewer does.
    std::vector<std::pair<std::int64_t, std::int64_t>> cursors{
        {t0, t0 + span},  // everything
        {record.at(0).timeNs, record.at(record.size() - 1).timeNs},
        {record.at(1023).timeNs, record.at(2048).timeNs},  // on chunk ends
        {record.at(1024).timeNs, record.at(1024).timeNs},
        {record.at(2499).timeNs + 1, record.at(2500).timeNs - 1},  // between sweeps
        {record.at(4200).timeNs, record.at(4100).timeNs},          // reversed, over unknowns
    };
    for (int i = 0; i < 300; ++i) {
        const std::int64_t a =
            t0 + static_cast<std::int64_t>(random() % static_cast<unsigned>(span));
        const std::int64_t b =
            t0 + static_cast<std::int64_t>(random() % static_cast<unsigned>(span));
        cursors.emplace_back(a, b);
    }
    for (const auto& [a, b] : cursors)
        expectSameMeasurements(kv::measureBetween(samples, a, b), file->measureBetween(a, b), a, b);
}

// Long enough for summaries of 16 and 256 chunks together, with sweeps ending inside them.
TEST(StreamFile, MeasuresExactlyFromTheSummariesOfManyChunks) {
    TempFolder folder;
    const std::string path = folder.file("долгая.kvr");
    // Seven sweeps, six of 45,000 samples and a last one of 30,000.
    const auto steps = generatedCapture(13, 300'000, 45'000);
    const CaptureRecord record = recordOf(steps);
    testing::writeFile(path, steps);
    const auto file = StreamRecord::open(path);
    // Guards the test itself: with fewer chunks it would pass without ever reaching a summary of
    // 256 of them.
    ASSERT_GT(file->chunks().size(), 256u);
    const RecordSamples samples(record);
    std::mt19937 random(5);
    const std::int64_t t0 = record.at(0).timeNs - 5'000'000;
    const std::int64_t t1 = record.at(record.size() - 1).timeNs + 20'000'000;
    // The capture lasts minutes, while a single 32-bit draw covers about 4.3 s in nanoseconds, so
    // the times come from a 64-bit distribution.
    std::uniform_int_distribution<std::int64_t> at(t0, t1);
    std::vector<std::pair<std::int64_t, std::int64_t>> cursors{{t0, t1}};
    for (int i = 0; i < 40; ++i) cursors.emplace_back(at(random), at(random));
    for (const auto& [a, b] : cursors)
        expectSameMeasurements(kv::measureBetween(samples, a, b), file->measureBetween(a, b), a, b);
}

TEST_F(StreamFileTest, DrawsTheColumnsTheViewerDraws) {
    const RecordSamples samples(record);
    LevelSummary summary;
    // The summary has to take in the samples before it is asked for columns or for the levels over
    // a range.
    summary.update(samples);
    const double start = static_cast<double>(record.at(0).timeNs) - 3e6;
    const double whole = static_cast<double>(record.at(record.size() - 1).timeNs) + 2e7 - start;
    // Each view is a start and a column's width, both in nanoseconds. The last has columns of
    // about 142,857 ns, so their edges fall between whole nanoseconds; 640 of them cover some 91
    // ms from sample 2490, and the sweep that starts at sample 2500 comes about 21 ms in.
    for (const auto& [from, perColumn] : std::vector<std::pair<double, double>>{
             {start, whole / 800},                                       // everything
             {start + whole / 3, 333'333.3},                             // a few samples a column
             {start + whole / 2, 40'000.0},                              // many columns a sample
             {static_cast<double>(record.at(2490).timeNs), 1e6 / 7}}) {  // a sweep's start
        std::vector<ColumnLevels> want(640), got(640);
        summary.columns(samples, from, perColumn, want);
        file->view().columns(from, perColumn, got);  // as the viewer asks
        for (std::size_t c = 0; c < want.size(); ++c) {
            SCOPED_TRACE(::testing::Message() << "column " << c << " from " << from);
            EXPECT_TRUE(sameColumn(got[c], want[c]));
        }
    }
    // The range from 100 to 9000 reaches from the first sweep into the last, over every seam
    // between them.
    EXPECT_EQ(file->over(100, 9000).any, summary.over(samples, 100, 9000).any);
    EXPECT_EQ(file->over(100, 9000).all, summary.over(samples, 100, 9000).all);
}

// Gathers all chunks into one string, so texts compare equal however differently the two writers
// split their output.
struct StringSink final : TextSink {
    std::string text;
    void write(std::string_view chunk) override { text.append(chunk); }
};

// A span of the file is written as a dump and as both tables read from the file a few chunks at
// a time, byte for byte as the same samples in memory are: over sweep seams, a triggered sweep
// whole or cut, levels not known and glitch marks, down to one sample.
TEST_F(StreamFileTest, ExportsASpanByteForByteAsTheSameSamplesInMemory) {
    // The triggered sweep is samples 5000 to 7499: the third span takes it whole, the fourth cuts
    // off its first sample. The fifth surrounds samples 4101 to 4129, where one input is not
    // known, and the last is a single sample.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> spans{
        {0, 10'000}, {1200, 5200}, {5000, 9000}, {5001, 9000}, {4100, 4140}, {9999, 10'000}};
    for (const auto& [from, to] : spans) {
        SCOPED_TRACE(::testing::Message() << "samples " << from << " to " << to);
        const CaptureRecord inMemory = file->copy(from, to);
        const FileSpan span(*file, from, to);
        ASSERT_EQ(span.size(), inMemory.size());
        StringSink want, got;
        ASSERT_TRUE(writeVcd(inMemory, want));
        ASSERT_TRUE(writeVcd(span, got));
        EXPECT_EQ(got.text, want.text);
        // Each style starts with fresh sinks, so one table's text cannot run into the next.
        for (CsvStyle style : {CsvStyle::Machine, CsvStyle::Spreadsheet}) {
            StringSink wantTable, gotTable;
            ASSERT_TRUE(writeCsv(inMemory, wantTable, {}, style));
            ASSERT_TRUE(writeCsv(span, gotTable, {}, style));
            EXPECT_EQ(gotTable.text, wantTable.text);
        }
    }
    // The dump from the whole file has glitch wires and x levels: the test sees both.
    StringSink whole;
    ASSERT_TRUE(writeVcd(FileSpan(*file, 0, file->size()), whole));
    EXPECT_NE(whole.text.find("DCD_glitch"), std::string::npos);
    // In a VCD dump a change of a one-bit wire is a line that begins with the new value, so a line
    // beginning with x is a level going unknown.
    EXPECT_NE(whole.text.find("\nx"), std::string::npos);
}

// Zoomed out so far that a column spans whole chunks: drawn from their summaries, yet exactly
// the viewer's columns, over chunks of one level, chunks that chatter, levels not known and
// sweep starts at every place a column's edge can fall.
TEST(StreamFile, DrawsWideColumnsExactlyFromTheChunksSummaries) {
    TempFolder folder;
    const std::string path = folder.file("широкая.kvr");
    auto steps = generatedCapture(17, 200'000, 30'000);
    // Stretches where every input holds still, so that some chunks are of one level.
    std::size_t i = 0;
    for (Step& s : steps) {
        // Only samples are counted in i, so the stretches below are measured in samples and sweep
        // starts do not shift them.
        if (s.sweep) continue;
        // Of each 12,000 samples the first 7,000 hold still and the rest keep their generated
        // levels. Samples 0 to 6999 are at 0x30, samples 12000 to 18999 at 0xC0, and so on in
        // turn. The unknown bits are cleared as well, since they would break up a steady stretch.
        if (i % 12'000 < 7'000) {
            s.sample.status = (i / 12'000) % 2 == 0 ? 0x30 : 0xC0;
            s.sample.unknown = 0;
        }
        ++i;
    }
    const CaptureRecord record = recordOf(steps);
    testing::writeFile(path, steps);
    const auto file = StreamRecord::open(path);
    const RecordSamples samples(record);
    LevelSummary summary;
    summary.update(samples);
    const double start = static_cast<double>(record.at(0).timeNs) - 3e6;
    const double whole = static_cast<double>(record.at(record.size() - 1).timeNs) + 2e7 - start;
    std::mt19937 random(11);
    // Both views start before the first sample. In the second, 97 columns cover the whole record
    // and the other 403 lie past its end, where the file must still agree with the viewer.
    std::vector<std::pair<double, double>> views{{start, whole / 1000}, {start, whole / 97}};
    // Widths from 0.6 to 40 s: at a 1 ms clock that is about 600 to 40,000 samples a column, at 5
    // ms about 120 to 8,000. Six random starts for each width move the column edges against the
    // chunks and sweeps.
    for (double perColumn : {0.6e9, 1.1e9, 2.5e9, 9e9, 40e9})
        for (int k = 0; k < 6; ++k)
            views.emplace_back(start + std::uniform_real_distribution<double>(0, whole)(random),
                               perColumn);
    for (const auto& [from, perColumn] : views) {
        std::vector<ColumnLevels> want(500), got(500);
        summary.columns(samples, from, perColumn, want);
        file->columns(from, perColumn, got);
        for (std::size_t c = 0; c < want.size(); ++c) {
            SCOPED_TRACE(::testing::Message()
                         << "column " << c << " from " << from << " by " << perColumn);
            // Stops at the first wrong column, as one error in a summary could otherwise fill the
            // output with hundreds.
            ASSERT_TRUE(sameColumn(got[c], want[c]));
        }
    }
}

TEST_F(StreamFileTest, FindsTheNearestEdgeAndGlitchAcrossTheFile) {
    const RecordSamples samples(record);
    // The first marked sample after t, or the last one before it; a mark exactly at t counts in
    // neither direction. Looking backward, each hit replaces the one before, so the latest is left
    // at the end. No hit gives nullopt.
    auto glitchNear = [&](std::int64_t t, bool forward) -> std::optional<std::int64_t> {
        std::optional<std::int64_t> found;
        for (std::uint64_t i = 0; i < record.size(); ++i) {
            const RecordSample& s = record.at(i);
            if (s.flags == 0) continue;
            if (forward && s.timeNs > t) return s.timeNs;
            if (!forward && s.timeNs < t) found = s.timeNs;
        }
        return found;
    };
    // One input alone: the samples where its level changes, by brute force.
    auto changeNear = [&](int input, std::int64_t t, bool forward) -> std::optional<std::int64_t> {
        const std::uint8_t mask = kLineInputBits[static_cast<std::size_t>(input)];
        std::optional<std::int64_t> found;
        // Begins at 1 because each sample is compared with the one before it.
        for (std::uint64_t i = 1; i < record.size(); ++i) {
            const RecordSample &p = record.at(i - 1), &s = record.at(i);
            // A difference across a sweep seam is no edge. Within a sweep, a level becoming known
            // or unknown counts like a change of level: unknown going from 0 to 0x40 with the
            // status unchanged still gives 0x40 here.
            if (p.sweep != s.sweep ||
                (((p.status ^ s.status) | (p.unknown ^ s.unknown)) & mask) == 0)
                continue;
            if (forward && s.timeNs > t) return s.timeNs;
            if (!forward && s.timeNs < t) found = s.timeNs;
        }
        return found;
    };
    std::mt19937 random(11);
    const std::int64_t t0 = record.at(0).timeNs - 1'000'000;
    const auto span = static_cast<unsigned>(record.at(record.size() - 1).timeNs - t0 + 2'000'000);
    for (int i = 0; i < 60; ++i) {
        // The first four times are exactly those of samples 1023, 2047, 3071 and 4095, where an
        // answer equal to t itself would be wrong.
        const std::int64_t t = i < 4 ? record.at(static_cast<std::uint64_t>(i) * 1024 + 1023).timeNs
                                     : t0 + static_cast<std::int64_t>(random() % span);
        for (bool forward : {true, false}) {
            SCOPED_TRACE(::testing::Message() << t << (forward ? " forward" : " backward"));
            // Without a mask a change of any input counts, and the viewer's own search is the
            // measure. With one input's bit, the loop above is.
            EXPECT_EQ(file->nearestChange(t, forward), nearestChangeNs(samples, t, forward));
            for (int input = 0; input < 4; ++input)
                EXPECT_EQ(file->nearestChange(t, forward,
                                              kLineInputBits[static_cast<std::size_t>(input)]),
                          changeNear(input, t, forward));
            EXPECT_EQ(file->nearestGlitch(t, forward), glitchNear(t, forward));
        }
    }
}

TEST(StreamRecorder, WritesOffTheSamplingThreadWhatTheSamplingSideGave) {
    TempFolder folder;
    const std::string path = folder.file("поток.kvr");
    const auto steps = generatedCapture(5, 6'000);
    {
        StreamRecorder recorder(
            std::make_unique<StreamWriter>(createStreamFile(path), kRegisterReadGrainNs), 256);
        for (const testing::Step& s : steps) {
            if (s.sweep) {
                recorder.beginSweep(s.settings, s.backend);
                continue;
            }
            // The queue holds 256: the sampling side never waits, so here the test does.
            while (!recorder.append(s.sample))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Comes before the counts are read, because samples may still be waiting in the queue
        // until then.
        recorder.close();
        // Samples alone are counted, not the three sweep starts. A sample that was refused and
        // offered again counts once.
        EXPECT_EQ(recorder.written(), 6'000u);
        EXPECT_GT(recorder.lost(), 0u);  // counted each time the queue was full
        EXPECT_FALSE(recorder.failed());
    }
    // Opened only after the recorder is closed and gone. The refused attempts must have left
    // neither gaps nor doubles in the file.
    const auto file = StreamRecord::open(path);
    EXPECT_FALSE(file->cutShort());
    expectSameSamples(recordOf(steps), *file);
}

TEST(StreamFile, RefusesWhatIsNoRecordFile) {
    TempFolder folder;
    const std::string path = folder.file("не запись.kvr");
    testing::putBytes(path, std::vector<char>(100, 'x'), 100);
    try {
        StreamRecord::open(path);
        // Reached only when the open raised nothing, so a file accepted by mistake fails the test
        // too.
        FAIL() << "opened";
    } catch (const Failure& failure) {
        // The text is looked for inside the message, which leaves room for other words around it,
        // such as a path.
        EXPECT_NE(std::string(failure.what()).find("не файл записи Kvillar"), std::string::npos);
    }
    EXPECT_THROW(createStreamFile(folder.path().string()), Failure);  // a folder
    // The folder in this path does not exist, and creating the file must fail rather than make it.
    EXPECT_THROW(createStreamFile(folder.file("нет/такой.kvr")), Failure);
}

}  // namespace
}  // namespace kv::stream

namespace kv::stream {
namespace {

// The feed from a capture record that keeps only its last samples: every sample reaches the
// file, and the whole capture's figures are kept as the ring drops its beginning.
TEST(RecordFeed, TakesEverySampleAndKeepsTheWholeCapturesFigures) {
    testing::TempFolder folder;
    const std::string path = folder.file("кольцо.kvr");
    CaptureRecord ring(500);  // far fewer than the capture
    // Every interval between neighbouring samples, kept in full so that the feed's figures can be
    // worked out again from scratch below.
    std::vector<std::int64_t> gaps;
    std::uint64_t late = 0, marks = 0;
    // The last sample's time; none (-1) at the start and after a trigger's wait.
    std::int64_t previous = -1;
    {
        StreamRecorder recorder(
            std::make_unique<StreamWriter>(createStreamFile(path), kRegisterReadGrainNs));
        RecordFeed feed(recorder);
        std::int64_t t = 0;
        for (int sweep = 0; sweep < 6; ++sweep) {
            SweepSettings settings;
            settings.clockPeriodMs = 1;
            settings.triggered = sweep == 3;  // the wait for a trigger is no interval
            ring.beginSweep(settings);
            // Only the triggered sweep breaks the chain of intervals; the seams between the other
            // sweeps count as ordinary ones. Of 4,200 samples two have no interval before them,
            // the very first and the first after the trigger, which leaves 4,198.
            if (settings.triggered) {
                t += 50'000'000;
                previous = -1;
            }
            for (int i = 0; i < 700; ++i) {
                // Gives intervals of 1 ms, of 1.4 ms at every 13th sample from 0, and one of 10 ms
                // in each sweep, so the percentile and the mean have something to tell apart.
                t += 1'000'000 + (i % 13 == 0 ? 400'000 : 0) + (i == 5 ? 9'000'000 : 0);
                const bool isLate = i % 50 == 7;
                ring.append(t, static_cast<std::uint8_t>((i / 3) % 2 ? 0x10 : 0),
                            isLate ? TickPace::Late : TickPace::OnTime, i % 100 == 0 ? 0x02 : 0);
                late += isLate;
                marks += i % 100 == 0;
                if (previous >= 0) gaps.push_back(t - previous);
                previous = t;
                // Ten samples come between two takes, far fewer than the 500 the ring holds, so
                // none is dropped before the feed has seen it.
                if (i % 10 == 9) feed.take(ring);  // as often as the ticks come
            }
        }
        // The loop's last sample, 699, has just been taken, so this call finds nothing new. The
        // figures below show that it counts nothing twice.
        feed.take(ring);
        recorder.close();
        EXPECT_EQ(feed.samples(), 4200u);
        EXPECT_EQ(feed.lateTicks(), late);
        EXPECT_EQ(feed.glitches(), marks);
        ASSERT_EQ(feed.intervals(), gaps.size());
        std::vector<std::int64_t> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        // The nearest rank, rounded up: for 4,198 intervals (4198 * 99 + 99) / 100 is 4157, so
        // index 4156. That falls among the 1.4 ms intervals, below the six of 10 ms.
        EXPECT_EQ(feed.p99IntervalNs(), sorted[(sorted.size() * 99 + 99) / 100 - 1]);
        double sum = 0;
        for (std::int64_t g : gaps) sum += static_cast<double>(g);
        EXPECT_DOUBLE_EQ(feed.meanIntervalNs(), sum / static_cast<double>(gaps.size()));
    }
    const auto file = StreamRecord::open(path);
    // The ring held only the last 500 samples at the end, so the other 3,700 can have come only
    // from the earlier takes.
    EXPECT_EQ(file->size(), 4200u);
    EXPECT_EQ(file->sweepCount(), 6u);
    EXPECT_TRUE(file->sweep(3).settings.triggered);
    // The file counts late ticks by sweep and the feed over the whole capture: 14 in each of the
    // six sweeps, 84 in all.
    EXPECT_EQ(file->sweep(5).lateTicks, late / 6);
}

}  // namespace
}  // namespace kv::stream
