// The view between the analyzer ticking on its own thread and the windows: what the engine
// reads is what the windows published, what it shows waits for the windows' next frame.

#include <gtest/gtest.h>

#include <stdexcept>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/shared_analyzer_view.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"

using namespace kv;

namespace {

// "Стоп" set by the engine holds for its next tick at once; the windows show it only while the
// run it ended is still the user's choice.
TEST(SharedAnalyzerView, AStopShowsOnlyForTheRunItEnded) {
    SharedAnalyzerView view;
    view.chooseRun(RunButton::Single);
    view.pressStop();
    EXPECT_EQ(view.runButtonDown(), RunButton::Stop);
    EXPECT_TRUE(view.showing());
    EXPECT_TRUE(view.take().stop);
    EXPECT_FALSE(view.showing());

    view.chooseRun(RunButton::Single);
    view.pressStop();
    view.chooseRun(RunButton::Single);  // started again before the frame
    EXPECT_EQ(view.runButtonDown(), RunButton::Single);
    EXPECT_FALSE(view.take().stop);
}

// Every tick sets every lamp: only a change of colour waits to be shown, and the last one wins.
TEST(SharedAnalyzerView, OnlyALampsChangeOfColourIsShown) {
    SharedAnalyzerView view;
    view.setLamp(1, LampColour::Red);
    view.setLamp(1, LampColour::Blue);
    AnalyzerShowing shown = view.take();
    EXPECT_EQ(shown.lamps[0], LampColour::Blue);
    EXPECT_EQ(shown.lamps[1], std::nullopt);
    view.setLamp(1, LampColour::Blue);
    EXPECT_FALSE(view.showing()) << "the same colour again";
}

// The ticks' ends come as runs: a failure recurring on every tick is one entry, and completed
// ticks are told only as the end of failures.
TEST(SharedAnalyzerView, TickOutcomesAreKeptAsRuns) {
    SharedAnalyzerView view;
    view.tickCompleted();
    EXPECT_FALSE(view.showing()) << "nothing failed: nothing to tell";
    const auto failure = [](const char* text) {
        return std::make_exception_ptr(std::runtime_error(text));
    };
    for (int i = 0; i < 5; ++i) view.tickFailed(failure("нет порта"), "нет порта");
    view.tickCompleted();
    view.tickCompleted();
    view.tickFailed(failure("другое"), "другое");
    const AnalyzerShowing shown = view.take();
    ASSERT_EQ(shown.outcomeCount, 3u);
    EXPECT_TRUE(shown.outcomes[0].failure);
    EXPECT_FALSE(shown.outcomes[1].failure);
    EXPECT_STREQ(shown.outcomes[2].text, "другое");
    // Many alternations: the newest keeps the last place.
    for (int i = 0; i < 40; ++i) {
        view.tickFailed(failure(i % 2 ? "а" : "б"), i % 2 ? "а" : "б");
    }
    const AnalyzerShowing many = view.take();
    EXPECT_EQ(many.outcomeCount, AnalyzerShowing::kOutcomes);
    EXPECT_STREQ(many.outcomes[many.outcomeCount - 1].text, "а");
}

// The engine on the view: a new clock asked for by a tick waits for the windows, and the texts
// it reads are the ones published.
TEST(SharedAnalyzerView, TheEngineAsksForAClockAndReadsThePublishedTexts) {
    InstrumentState state;
    FakeClock clock;
    SimulatedUart lines{clock};
    UartAccess uart{state, lines, {}};
    state.PortNumber = 2;
    uart.deriveUartBase();
    SharedAnalyzerView view;
    AnalyzerEngine engine{state, uart, view, clock};
    AnalyzerSettings settings;
    settings.clockPeriod = "7";
    settings.analysisPeriod = "350";
    view.publish(settings);
    view.chooseRun(RunButton::Continuous);
    engine.startRun();
    state.TimebasePending = 1;
    engine.onSamplingTick();
    EXPECT_TRUE(view.awaitingClock());
    EXPECT_EQ(view.samplingPeriodMs(), 7) << "the sweeps after it are the new clock's";
    const AnalyzerShowing shown = view.take();
    EXPECT_EQ(shown.clock, 7);
    EXPECT_EQ(shown.panels[0], "Такт = 7 мс");
    EXPECT_EQ(shown.panels[1], "Длина = 350 мс");
    EXPECT_TRUE(shown.traces);
    view.clockRestarted();
    EXPECT_FALSE(view.awaitingClock());
}

}  // namespace
