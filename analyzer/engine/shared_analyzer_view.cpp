/*
 * Carries settings and run choices from the windows to the ticking engine, and what the engine
 * wants shown back to the windows, under one lock. The engine's getters read settings_ and run_,
 * while its setters gather changes in showing_ until take() hands them over and starts afresh.
 * Beside this, stopOfChoice_ ties an engine stop to the user's choice it ended, and awaitingClock_
 * stays set from setSamplingPeriod() to clockRestarted().
 */
#include "analyzer/engine/shared_analyzer_view.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "core/instrument_lock.h"

namespace kv {

namespace {

using Lock = std::lock_guard<PriorityInheritingMutex>;

}  // namespace

void SharedAnalyzerView::publish(const AnalyzerSettings& settings) {
    const Lock lock(instrumentLock());
    settings_ = settings;
}

void SharedAnalyzerView::chooseRun(RunButton run) {
    const Lock lock(instrumentLock());
    run_ = run;
    // A stop noted for choice 3 no longer matches once this makes the number 4, so take() drops
    // it.
    ++runChoice_;
}

bool SharedAnalyzerView::showing() const {
    const Lock lock(instrumentLock());
    const AnalyzerShowing& s = showing_;
    for (const auto& lamp : s.lamps)
        if (lamp) return true;
    for (const auto& panel : s.panels)
        if (panel) return true;
    return s.stop || s.traces || s.clock || s.outcomeCount > 0;
}

AnalyzerShowing SharedAnalyzerView::take() {
    const Lock lock(instrumentLock());
    AnalyzerShowing taken = std::move(showing_);
    // An end of run shows only while the user has chosen nothing since.
    taken.stop = stopOfChoice_ == runChoice_;
    // Moving leaves the optionals engaged and the count as it was, so without a fresh value the
    // same things would be shown again.
    showing_ = AnalyzerShowing{};
    // runChoice_ has not changed, so a number left here would match again and repeat the stop at
    // the next take().
    stopOfChoice_.reset();
    return taken;
}

void SharedAnalyzerView::setTimerPeriod(std::int32_t ms) {
    const Lock lock(instrumentLock());
    periodMs_ = ms;
}

bool SharedAnalyzerView::awaitingClock() const {
    const Lock lock(instrumentLock());
    return awaitingClock_;
}

void SharedAnalyzerView::clockRestarted() {
    const Lock lock(instrumentLock());
    awaitingClock_ = false;
}

// Takes no lock itself: the caller must hold it. Repeats of the last entry are merged, so failures
// A, A, a completed tick and then B leave three entries.
void SharedAnalyzerView::addOutcome(std::exception_ptr failure, const char* text) {
    AnalyzerShowing& s = showing_;
    if (s.outcomeCount > 0) {
        AnalyzerShowing::Outcome& last = s.outcomes[s.outcomeCount - 1];
        // A run goes on: the same failure again, or another completed tick.
        const bool same =
            failure ? last.failure && std::strcmp(last.text, text) == 0 : !last.failure;
        if (same) return;
        // No room: the newest takes the last place.
        if (s.outcomeCount == s.outcomes.size()) {
            last = {std::move(failure), text};
            return;
        }
    }
    s.outcomes[s.outcomeCount++] = {std::move(failure), text};
}

void SharedAnalyzerView::tickFailed(std::exception_ptr failure, const char* text) {
    const Lock lock(instrumentLock());
    addOutcome(std::move(failure), text);
    lastTickFailed_ = true;
}

void SharedAnalyzerView::tickCompleted() {
    const Lock lock(instrumentLock());
    // Completed ticks matter only as the end of failures.
    if (!lastTickFailed_) return;
    addOutcome(nullptr, nullptr);
    lastTickFailed_ = false;
}

RunButton SharedAnalyzerView::runButtonDown() const {
    const Lock lock(instrumentLock());
    return run_;
}

void SharedAnalyzerView::pressStop() {
    const Lock lock(instrumentLock());
    // The very next tick sees "Стоп"; the run group shows it at the next frame.
    run_ = RunButton::Stop;
    // The choice number is not raised here: take() shows the stop as long as the two numbers are
    // still equal.
    stopOfChoice_ = runChoice_;
    showing_.stop = true;
}

bool SharedAnalyzerView::lampsOn() const {
    const Lock lock(instrumentLock());
    return settings_.lamps;
}

bool SharedAnalyzerView::triggerOn() const {
    const Lock lock(instrumentLock());
    return settings_.trigger;
}

TriggerSource SharedAnalyzerView::triggerSource() const {
    const Lock lock(instrumentLock());
    return settings_.source;
}

TriggerEdge SharedAnalyzerView::triggerEdge() const {
    const Lock lock(instrumentLock());
    return settings_.edge;
}

std::string SharedAnalyzerView::clockPeriodText() const {
    const Lock lock(instrumentLock());
    return settings_.clockPeriod;
}

std::string SharedAnalyzerView::clockCountText() const {
    const Lock lock(instrumentLock());
    return settings_.clockCount;
}

std::string SharedAnalyzerView::analysisPeriodText() const {
    const Lock lock(instrumentLock());
    return settings_.analysisPeriod;
}

void SharedAnalyzerView::setStatusPanel(int panel, const std::string& text) {
    const Lock lock(instrumentLock());
    showing_.panels.at(static_cast<std::size_t>(panel)) = text;
}

// Inputs count from 1, so input 4 uses slot 3; at() throws for one out of range, which keeps the
// plain index below valid. lampsGiven_ outlives take(), so a colour already handed over is not
// sent again.
void SharedAnalyzerView::setLamp(int input, LampColour colour) {
    const Lock lock(instrumentLock());
    // Every tick sets every lamp: only a change is to be shown.
    std::optional<LampColour>& given = lampsGiven_.at(static_cast<std::size_t>(input - 1));
    if (given == colour) return;
    given = colour;
    showing_.lamps[static_cast<std::size_t>(input - 1)] = colour;
}

void SharedAnalyzerView::setSamplingPeriod(std::int32_t ms) {
    const Lock lock(instrumentLock());
    // samplingPeriodMs() gives the new period at once, before the windows have restarted their
    // timer.
    periodMs_ = ms;
    showing_.clock = ms;
    awaitingClock_ = true;
}

std::int32_t SharedAnalyzerView::samplingPeriodMs() const {
    const Lock lock(instrumentLock());
    return periodMs_;
}

void SharedAnalyzerView::tracesChanged() {
    const Lock lock(instrumentLock());
    showing_.traces = true;
}

}  // namespace kv
