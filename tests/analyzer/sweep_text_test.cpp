// The viewer's texts about a record, without Qt.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "analyzer/engine/record/sweep_text.h"
#include "core/clock.h"

using namespace kv;

namespace {}  // namespace

// The expected start time is written as UTC, and the time zone is process-wide state, so TZ is set
// and tzset() called before any text is made. Otherwise the hour in the first text would follow
// the machine's own zone.
TEST(SweepText, ASampledSweepTellsItsSettingsAndHowItWasSampled) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CaptureRecord record;
    record.setBackend({"sim", "Симуляция (петля)"});
    SweepSettings s;
    s.clockPeriodMs = 2;
    s.clockCount = 4;
    s.port = 2;
    s.triggerOn = true;
    s.triggerSource = TriggerSource::Output3Clocks;
    s.triggerEdge = TriggerEdge::Falling;
    s.wallStartNs = 1'766'570'400LL * 1'000'000'000;  // 2025-12-24 10:00:00 UTC
    record.beginSweep(s);
    // Four samples make three intervals: 2, 2 and 3 ms. Their mean is 7/3 = 2,333 ms, and the
    // longest, 3 ms, is both the p99 and the maximum.
    for (std::int64_t t : {0, 2, 4, 7}) record.append(t * kNsPerMs, 0, TickPace::OnTime);
    const SweepTexts texts = sweepTexts(record, record.firstSweep());
    EXPECT_EQ(texts.about,
              "Развёртка 1, Com2, тактов 4, синхронизация по тактам вых. 3, по спаду, начата "
              "2025-12-24 10:00:00; Симуляция (петля)");
    EXPECT_EQ(texts.clock, "Заданный такт: 2,000 мс");
    EXPECT_EQ(texts.interval, "Интервал: среднее 2,333 мс, p99 3,000 мс, макс. 3,000 мс");
    EXPECT_EQ(texts.late, "Опоздавшие такты: 0 (из них слитых: 0)");
    EXPECT_EQ(texts.pace, "Отсчитана с заданным тактом");
    // rfind from position 0 succeeds only at the very start, so this checks a prefix and leaves
    // the rest of the resolution text free.
    EXPECT_EQ(texts.resolution.rfind("Разрешение: такт 2 мс", 0), 0u) << texts.resolution;
    EXPECT_NE(texts.resolution.find("\nВх. 4 (RI): "), std::string::npos);
}

TEST(SweepText, SweepsThatAreNoClockTicksSaySo) {
    const struct {
        SweepKind kind;
        const char* interval;
    } cases[] = {
        {SweepKind::Edges, "Такта нет: каждый отсчёт — изменение входов в свой момент"},
        {SweepKind::Sampled, "Интервалы не измерялись: отсчёты взяты из файла"},
    };
    // Both cases leave the ticks unmeasured, so the sweep's kind alone chooses the interval text.
    // The 5 ms between the two samples must not turn up as a measured interval.
    for (const auto& c : cases) {
        CaptureRecord record;
        SweepSettings s;
        s.kind = c.kind;
        s.ticksMeasured = false;
        record.beginSweep(s);
        record.append(0, 0);
        record.append(5 * kNsPerMs, 0x80);
        const SweepTexts texts = sweepTexts(record, record.firstSweep());
        EXPECT_EQ(texts.about, "Развёртка 1");
        EXPECT_EQ(texts.clock, "Заданный такт: —");
        EXPECT_EQ(texts.interval, c.interval);
        EXPECT_EQ(texts.late, "Опоздавшие такты: —");
        EXPECT_EQ(texts.pace, "");
    }
}

TEST(SweepText, TheNotesOfTheRecordAndOfACaptureByEdges) {
    EXPECT_EQ(glitchText({0, 0, 0, 0}), "Сбоев между отсчётами нет");
    // The counts go by input, first to fourth: 2 + 0 + 0 + 1 gives the total of 3, and inputs with
    // no glitches are not listed.
    EXPECT_EQ(glitchText({2, 0, 0, 1}), "Сбои между отсчётами: 3 (Вх. 1 (DCD): 2, Вх. 4 (RI): 1)");
    EXPECT_EQ(leftOutText(1'000'000, 6, 1'000'000'000, 1'000'000),
              "Файл длиннее записи: показаны его первые 1000000 моментов; не прочитано "
              "моментов: 6, с 1,000000 с (#1000000 в файле)");
    CaptureRecord record;
    EXPECT_EQ(droppedText(record), "");

    LineEventStatus status;
    status.mode = LineEventMode::Sampling;
    status.delivered = 12;
    status.overflowed = 1;
    status.remarks = {"Ожидание изменений не поддерживается: входы опрашиваются"};
    EXPECT_EQ(edgeStatusText(status),
              "По фронтам: входы опрашиваются; событий 12, потеряно 1\nОжидание изменений не "
              "поддерживается: входы опрашиваются");
    // Assigning an empty status clears the counts and remarks of the case above. The text then has
    // no loss part and no second line, though a zero event count is still written.
    status = {};
    status.mode = LineEventMode::Interrupts;
    EXPECT_EQ(edgeStatusText(status), "По фронтам: каждое изменение будит драйвер; событий 0");
}
