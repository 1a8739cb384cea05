#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "analyzer/engine/analyzer_view.h"

namespace kv {

// What the engine gave the windows to show since they last took it.
struct AnalyzerShowing {
    std::array<std::optional<LampColour>, 4> lamps;
    std::array<std::optional<std::string>, 2> panels;
    bool stop = false;  // "Стоп" to be shown down: the run the engine ended is still the chosen one
    bool traces = false;                // appended to or emptied
    std::optional<std::int32_t> clock;  // the sampling timer to be restarted at this period
    // How the ticks run elsewhere ended, in order: runs of failures (one per message) and of
    // completed ticks.
    struct Outcome {
        std::exception_ptr failure;  // none: ticks that ran to their end
        const char* text = nullptr;  // the failure's message, held by `failure`
    };
    static constexpr std::size_t kOutcomes = 16;
    std::array<Outcome, kOutcomes> outcomes;
    std::size_t outcomeCount = 0;
};

// The analyzer's view for windows whose engine ticks on another thread than theirs: the engine
// reads the settings the windows published (a change applies from the next tick) and writes what
// is to be shown, which the windows take at their next frame. Every call takes the instrument
// lock (core/instrument_lock.h), which the sampling thread holds for its whole tick. Nothing a
// tick calls allocates, except the status panels' texts of a new timebase.
class SharedAnalyzerView : public AnalyzerView {
  public:
    // --- the windows' side ---------------------------------------------------------------
    void publish(const AnalyzerSettings& settings);
    // The run group's down button as the user chose it: it replaces whatever the engine set, and
    // an end of run the engine asked to show before it is no longer shown.
    void chooseRun(RunButton run);
    // Something is waiting to be shown.
    bool showing() const;
    AnalyzerShowing take();
    // The sampling timer runs at this period (as the windows started or restarted it).
    void setTimerPeriod(std::int32_t ms);
    // The engine asked for a new clock: until the windows restart the timer, its ticks are void.
    bool awaitingClock() const;
    void clockRestarted();
    // A tick run elsewhere ended, by a failure (`text` its message, which it holds) or to its
    // end.
    void tickFailed(std::exception_ptr failure, const char* text);
    void tickCompleted();

    // --- AnalyzerView, the engine's side -------------------------------------------------
    RunButton runButtonDown() const override;
    void pressStop() override;
    bool lampsOn() const override;
    bool triggerOn() const override;
    TriggerSource triggerSource() const override;
    TriggerEdge triggerEdge() const override;
    std::string clockPeriodText() const override;
    std::string clockCountText() const override;
    std::string analysisPeriodText() const override;
    void setStatusPanel(int panel, const std::string& text) override;
    void setLamp(int input, LampColour colour) override;
    void setSamplingPeriod(std::int32_t ms) override;
    std::int32_t samplingPeriodMs() const override;
    void tracesChanged() override;

  private:
    void addOutcome(std::exception_ptr failure, const char* text);

    AnalyzerSettings settings_;
    RunButton run_ = RunButton::Stop;
    std::uint64_t runChoice_ = 0;                          // grows with each choice of the user's
    std::optional<std::uint64_t> stopOfChoice_;            // the engine ended this choice's run
    std::array<std::optional<LampColour>, 4> lampsGiven_;  // the last colour each was given
    std::int32_t periodMs_ = kStartSamplingPeriodMs;
    bool awaitingClock_ = false;
    bool lastTickFailed_ = false;  // the next completed tick ends an episode of failures
    AnalyzerShowing showing_;
};

}  // namespace kv
