/*
 * Plays timed level changes on two modem control lines against absolute moments on a clock.
 * start() writes the first step itself and then starts the pacing timer; later ticks go through
 * advance(), which plays whatever is due. onTick() also stops the timer and throws on its own,
 * whereas onThreadTick() leaves both to settle(). The playing state changes under the instrument
 * lock, but the timers are stopped outside it.
 */
#include "generator/engine/pattern/pattern_player.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <utility>

#include "core/clock.h"
#include "core/instrument_lock.h"
#include "generator/engine/timer_rules.h"

namespace kv {

namespace {}  // namespace

PatternPlayer::PatternPlayer(UartAccess& uart, GeneratorTimer& pacing,
                             HandshakeToggleTimers toggles, const Clock& clock)
    : uart_(uart), pacing_(pacing), toggles_(toggles), clock_(clock) {}

std::int32_t PatternPlayer::tickIntervalMs(const Pattern& pattern) {
    std::int32_t interval = 0;
    // gcd(0, x) is x, so the zero start takes the first duration: 300, 200, 500 give 300, 100,
    // 100. An empty pattern gives 0, hence the check before this call in start().
    for (const PatternStep& step : pattern) interval = std::gcd(interval, step.durationMs);
    return interval;
}

void PatternPlayer::start(const Pattern& pattern, Playback playback) {
    checkPattern(pattern);
    const std::int32_t interval = tickIntervalMs(pattern);
    stop();
    stopTimer(toggles_.output2);
    stopTimer(toggles_.output3);
    {
        const std::lock_guard lock(instrumentLock());
        pattern_ = pattern;
        playback_ = playback;
        // One entry more than there are steps: 300 and 200 ms give 0, 300 and 500 ms, the last
        // being the pass length.
        offsetsNs_.assign(1, 0);
        for (const PatternStep& step : pattern_)
            offsetsNs_.push_back(offsetsNs_.back() + step.durationMs * kNsPerMs);
        timings_.assign(pattern_.size(), {});
        for (std::size_t i = 0; i < pattern_.size(); ++i) timings_[i].plannedNs = offsetsNs_[i];
        pass_ = 0;
        next_ = 0;
        current_.reset();
        ended_ = false;
        stepsPlayed_ = 0;
        latestNs_ = 0;
        stopPending_ = false;
        failure_ = nullptr;

        // The origin is read before the pacing timer takes its own, so that no tick can fall
        // due before the moment it serves; the first step is written before any tick runs.
        originNs_ = clock_.nowNs();
        playStep();  // a line that cannot be set ends the pattern before its timer starts
        playing_ = true;
    }
    startTimer(pacing_, interval);
}

void PatternPlayer::stop() {
    {
        const std::lock_guard lock(instrumentLock());
        // Cleared before the timer is stopped, so a tick still waiting for the lock finds nothing
        // to play.
        playing_ = false;
        stopPending_ = false;
    }
    stopTimer(pacing_);
}

void PatternPlayer::release() {
    stop();
    const std::lock_guard lock(instrumentLock());
    held_.reset();
}

std::int64_t PatternPlayer::plannedNs() const {
    // With offsets 0, 300, 500 ms, pass 2 and step index 1 this is 1000 + 300 = 1300 ms after the
    // origin. At the pass's end it equals the next pass's start.
    return originNs_ + static_cast<std::int64_t>(pass_) * offsetsNs_.back() + offsetsNs_[next_];
}

void PatternPlayer::advance(std::exception_ptr& failure) {
    if (!playing_) return;
    const std::int64_t now = clock_.nowNs();
    // A late tick catches up on several steps in one go. The end of a pass is also waited for, so
    // the last step is held for its full duration.
    while (plannedNs() <= now) {
        if (next_ == pattern_.size()) {
            if (playback_ == Playback::Once) {
                playing_ = false;
                stopPending_ = true;
                ended_ = true;
                return;
            }
            ++pass_;
            next_ = 0;
        }
        try {
            playStep();
        } catch (...) {
            // A line that cannot be set ends the pattern: one report, not one per tick.
            playing_ = false;
            stopPending_ = true;
            failure = std::current_exception();
            return;
        }
    }
}

void PatternPlayer::stopPending() {
    bool pending = false;
    {
        const std::lock_guard lock(instrumentLock());
        // Taken and cleared in one locked step, so one request stops the timer once.
        pending = std::exchange(stopPending_, false);
    }
    if (pending) stopTimer(pacing_);
}

void PatternPlayer::onTick() {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(instrumentLock());
        advance(failure);
    }
    // Before the rethrow, or a failed write would leave the timer running.
    stopPending();
    if (failure) std::rethrow_exception(failure);
}

void PatternPlayer::onThreadTick() noexcept {
    const std::lock_guard lock(instrumentLock());
    std::exception_ptr failure;
    advance(failure);
    // The first failure is kept until settle() takes it.
    if (failure && !failure_) failure_ = failure;
}

void PatternPlayer::settle() {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(instrumentLock());
        failure = std::exchange(failure_, nullptr);
    }
    stopPending();
    if (failure) std::rethrow_exception(failure);
}

void PatternPlayer::playStep() {
    const PatternStep& step = pattern_[next_];
    const std::int64_t planned = plannedNs();
    uart_.writeModemControl(step.dtr, step.rts);
    // Set only after the write succeeded, so a failed step is not shown as holding the lines.
    held_ = step;
    const std::int64_t actual = clock_.nowNs();
    const std::int64_t passStart = planned - offsetsNs_[next_];
    timings_[next_].actualNs = actual - passStart;
    latestNs_ = std::max(latestNs_, actual - planned);
    ++stepsPlayed_;
    current_ = next_;
    // The listener runs with the instrument lock held, so a slow one delays whoever waits for it.
    if (listener_) listener_({next_, pass_, planned, actual});
    // Advanced last, because plannedNs(), the timings and the listener's record above use the
    // index of the step being played.
    ++next_;
}

}  // namespace kv
