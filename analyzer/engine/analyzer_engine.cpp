/*
 * Samples four UART input lines on timer ticks and writes them to the traces and the capture
 * record together. A tick reads the port under the instrument lock, works out which changes the
 * levels hide, sets the lamps, then either applies a waiting timebase or goes on to the free-run
 * and triggered paths, between which the view's trigger setting chooses. Both go through
 * appendSample and advanceCounter, and the run button decides what follows a full sweep. startRun
 * belongs before a run's ticks, as it sets the sample limit and the trigger's starting state.
 */
#include "analyzer/engine/analyzer_engine.h"

#include <mutex>

#include "core/checked.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/instrument_lock.h"
#include "core/text_convert.h"
#include "core/translate.h"

namespace kv {

namespace {

std::uint8_t sourceMask(TriggerSource source, std::uint8_t previous) {
    switch (source) {
        case TriggerSource::Input4:
            return kLineInputBits[3];
        case TriggerSource::Input3:
            return kLineInputBits[2];
        case TriggerSource::Input2:
            return kLineInputBits[1];
        case TriggerSource::Input1:
            return kLineInputBits[0];
        default:
            return previous;  // the output-clock sources carry no status bit
    }
}

// The timer cannot serve a period outside this range; refuse it before the running clock is
// touched, so the analyzer keeps sampling at the old period.
std::int32_t checkedClockPeriod(const std::string& text) {
    const std::int32_t ms = textToInt(text);
    if (ms < kMinClockPeriodMs || ms > kMaxClockPeriodMs)
        throw Failure(
            "ERangeError",
            withArguments(
                translate("AnalyzerEngine", "Недопустимый такт анализа: %1 мс (допустимо %2..%3)"),
                {text, intToText(kMinClockPeriodMs), intToText(kMaxClockPeriodMs)}));
    return ms;
}

}  // namespace

AnalyzerEngine::AnalyzerEngine(InstrumentState& state, UartAccess& uart, AnalyzerView& view,
                               const Clock& clock)
    : state_(state), uart_(uart), view_(view), clock_(clock) {}

void AnalyzerEngine::appendSample(std::uint8_t status) {
    for (std::size_t i = 0; i < traces_.size(); ++i)
        traces_[i].append((status & kLineInputBits[i]) != 0);
    // A sweep's first sample has no interval before it in the sweep to mark.
    const std::uint8_t flags = sweepOpen_ ? hidden_ : 0;
    // flags is worked out before this call because beginRecordSweep sets sweepOpen_; the other way
    // round, a sweep's first sample would carry hidden_ from before the sweep.
    if (!sweepOpen_) beginRecordSweep();
    record_.append(readTimeNs_, status, tickPace(), flags);
    view_.tracesChanged();
}

void AnalyzerEngine::beginRecordSweep() {
    SweepSettings s;
    s.clockPeriodMs = view_.samplingPeriodMs();
    s.clockCount = state_.SampleLimit;
    s.triggerOn = view_.triggerOn();
    s.triggerSource = runSource_;
    s.triggerEdge = view_.triggerEdge();
    s.port = state_.PortNumber;
    // The wall time of the read is worked back from now by the time passed on the other clock:
    // with the read at 5000, nowNs at 5300 and wallNs at 90000, the sweep starts at 89700.
    s.wallStartNs = clock_.wallNs() - (clock_.nowNs() - readTimeNs_);
    s.triggered = triggerSampleNext_;
    {
        const std::lock_guard lock(instrumentLock());
        s.riTrailingOnly = !uart_.registers().countsEveryRiChange(state_.UartBase);
        s.resolutionNote = uart_.registers().glitchSourceNote(state_.UartBase);
    }
    s.scheduling = view_.tickScheduling();
    record_.beginSweep(s);
    sweepOpen_ = true;
    triggerSampleNext_ = false;
}

// Sorts the lateness against the running period. At 50 ms, a tick 24 ms late is OnTime, 25 ms is
// Late and 50 ms is Merged, a whole period behind. Without a lateness, or with a period of zero,
// it is Unknown.
TickPace AnalyzerEngine::tickPace() const {
    const std::optional<std::int64_t>& late = readLatenessNs_;
    const std::int64_t periodNs = std::int64_t{view_.samplingPeriodMs()} * kNsPerMs;
    if (!late || periodNs <= 0) return TickPace::Unknown;
    if (*late >= periodNs) return TickPace::Merged;
    if (2 * *late >= periodNs) return TickPace::Late;
    return TickPace::OnTime;
}

void AnalyzerEngine::emptyTraces() {
    for (Trace& t : traces_) t.clear();
    ++tracesEmptied_;
    sweepOpen_ = false;
    view_.tracesChanged();
}

void AnalyzerEngine::clearTraces() {
    emptyTraces();
    state_.SampleCounter = 1;
}

void AnalyzerEngine::refreshTimebase() {
    view_.setStatusPanel(
        0, withArguments(translate("AnalyzerEngine", "Такт = %1 мс"), {view_.clockPeriodText()}));
    view_.setStatusPanel(1, withArguments(translate("AnalyzerEngine", "Длина = %1 мс"),
                                          {view_.analysisPeriodText()}));
    state_.SampleLimit = toU16(textToInt(view_.clockCountText()));
}

void AnalyzerEngine::startRun() {
    // Now, not with the run's first sample: filling 16 MB there held the second one up by 10 ms.
    record_.prepare();
    clearTraces();
    refreshTimebase();
    if (!view_.triggerOn()) return;
    state_.Capturing = false;
    const TriggerSource source = view_.triggerSource();
    state_.TriggerMask = sourceMask(source, state_.TriggerMask);
    runSource_ = source;
    levelSource_ = source == TriggerSource::Output2Clocks   ? LevelSource::Output2
                   : source == TriggerSource::Output3Clocks ? LevelSource::Output3
                                                            : LevelSource::StatusBit;
    // triggerLevel works on LastStatus, TriggerMask and levelSource_, so they must be in place
    // before it seeds PrevTriggerLevel. A line already high at the start is then no rising edge;
    // it has to fall first.
    state_.LastStatus = readStatus();
    readModemControl_.reset();  // the generator's lines as they are now
    state_.PrevTriggerLevel = triggerLevel();
}

// takeRead locks again while this lock is held, so instrumentLock() has to be a mutex that one
// thread may take twice.
std::uint8_t AnalyzerEngine::readStatus() {
    const std::lock_guard lock(instrumentLock());
    const std::uint8_t status = uart_.readModemStatus();
    return takeRead({status, uart_.registers().lastChangeCounts(state_.UartBase)});
}

AnalyzerEngine::StatusRead AnalyzerEngine::readForTick(
    std::optional<std::int64_t> latenessNs) const {
    const std::lock_guard lock(instrumentLock());
    StatusRead read;
    read.timeNs = clock_.nowNs();
    read.look.status = uart_.readModemStatus();
    read.look.counts = uart_.registers().lastChangeCounts(state_.UartBase);
    read.modemControl = state_.ModemControl;
    read.latenessNs = latenessNs;
    return read;
}

// Each read has to pass here once and in order: its hidden changes are counted from lastLook_,
// which it then replaces. The very first read has nothing to compare with and marks nothing.
std::uint8_t AnalyzerEngine::takeRead(const LineLook& look) {
    const std::uint8_t status = look.status;
    UartRegisters& registers = uart_.registers();
    const std::lock_guard lock(instrumentLock());  // a sampling thread may be reading it
    hidden_ = lastLook_
                  ? hiddenChanges(*lastLook_, look, !registers.countsEveryRiChange(state_.UartBase))
                  : 0;
    lastLook_ = look;
    return status;
}

// Output2 follows DTR and Output3 RTS, from the register value caught with the tick's read; once
// startRun has dropped that value, the present ModemControl serves instead.
bool AnalyzerEngine::triggerLevel() const {
    const std::uint8_t mcr = readModemControl_.value_or(state_.ModemControl);
    switch (levelSource_) {
        case LevelSource::Output2:
            return (mcr & uart::kMcrDtr) != 0;
        case LevelSource::Output3:
            return (mcr & uart::kMcrRts) != 0;
        default:
            return (state_.LastStatus & state_.TriggerMask) != 0;
    }
}

// The counter starts at 1 and moves on after a sample, so a limit of 50 is passed by the fiftieth
// call: 49 calls take it from 1 to 50, and the next finds 51 above the limit.
bool AnalyzerEngine::advanceCounter() {
    // Wider than the field, so that a limit of 65535 can still be passed.
    const std::int32_t next = std::int32_t{state_.SampleCounter} + 1;
    if (next <= state_.SampleLimit) {
        state_.SampleCounter = toU16(next);
        return false;
    }
    state_.SampleCounter = next <= 0xFFFF ? static_cast<std::uint16_t>(next) : 1;
    return true;
}

void AnalyzerEngine::onSamplingTick() {
    onSamplingTick(readForTick(view_.tickLatenessNs()));
}

void AnalyzerEngine::onSamplingTick(const StatusRead& read) {
    readTimeNs_ = read.timeNs;
    readLatenessNs_ = read.latenessNs;
    readModemControl_ = read.modemControl;
    state_.LastStatus = takeRead(read.look);
    if (view_.lampsOn()) {
        for (std::size_t i = 0; i < kLineInputBits.size(); ++i)
            view_.setLamp(static_cast<int>(i) + 1, (state_.LastStatus & kLineInputBits[i]) != 0
                                                       ? LampColour::Red
                                                       : LampColour::Blue);
    }
    // A waiting timebase uses up the tick: its status reaches the lamps and LastStatus but no
    // trace.
    if (state_.TimebasePending != 0) {
        applyTimebase();
        return;
    }
    freeRunTick();
    triggeredTick();
}

void AnalyzerEngine::applyTimebase() {
    // Checked and set first: when the period is refused, the throw leaves the traces, SampleLimit
    // and TimebasePending as they were.
    view_.setSamplingPeriod(checkedClockPeriod(view_.clockPeriodText()));
    clearTraces();
    refreshTimebase();
    state_.TimebasePending = 0;
}

void AnalyzerEngine::freeRunTick() {
    if (view_.runButtonDown() == RunButton::Stop || view_.triggerOn()) return;
    appendSample(state_.LastStatus);
    if (!advanceCounter()) return;
    // A full Single sweep stays in the traces under Stop; a full Continuous one is emptied at
    // once, so the next sample begins a new sweep.
    state_.SampleCounter = 1;
    if (view_.runButtonDown() == RunButton::Single)
        view_.pressStop();
    else if (view_.runButtonDown() == RunButton::Continuous)
        emptyTraces();
}

void AnalyzerEngine::triggeredTick() {
    if (view_.runButtonDown() == RunButton::Stop || !view_.triggerOn()) return;
    if (state_.Capturing) {
        appendSample(state_.LastStatus);
        if (!advanceCounter()) return;
        state_.Capturing = false;
        // Taking the level as it stands keeps a line that is still high from counting as a fresh
        // rising edge on the next tick.
        state_.PrevTriggerLevel = triggerLevel();
        if (view_.runButtonDown() == RunButton::Single) view_.pressStop();
        return;
    }
    const bool level = triggerLevel();
    const bool edge = view_.triggerEdge() == TriggerEdge::Rising
                          ? level && !state_.PrevTriggerLevel
                          : !level && state_.PrevTriggerLevel;
    if (!edge) {
        state_.PrevTriggerLevel = level;
        return;
    }
    // The edge sample opens the capture without advancing the counter; PrevTriggerLevel keeps
    // its pre-edge value until the capture ends.
    state_.Capturing = true;
    clearTraces();
    // Set before the append, whose beginRecordSweep passes it on as triggered and resets it. With
    // this uncounted sample a limit of 50 gives 51 samples.
    triggerSampleNext_ = true;
    appendSample(state_.LastStatus);
}

}  // namespace kv
