#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/uart_access.h"
#include "generator/engine/generator_view.h"
#include "generator/engine/pattern/pattern.h"

namespace kv {

// The toggle timers of outputs 2 and 3, which a pattern takes the lines from.
struct HandshakeToggleTimers {
    GeneratorTimer& output2;
    GeneratorTimer& output3;
};

// One step as it was played: its planned moment and the moment its write was done, both on
// the player's clock.
struct PlayedStep {
    std::size_t step;    // 0 for the first
    std::uint64_t pass;  // 0 for the first
    std::int64_t plannedNs;
    std::int64_t actualNs;
};

// Plays a pattern on DTR and RTS. Each step is one modem control write through
// writeModemControl, so both lines change together and OUT2 stays set, as the level buttons
// write them.
//
// Timing: the steps are planned on absolute moments from the start (the first step at once,
// each next one its predecessor's duration later, a repeated pattern's passes back to back),
// so late steps never shift the ones after them. A periodic pacing timer ticks at the
// greatest common divisor of the durations, which puts a tick on every planned moment; each
// tick runs every step whose moment the clock has reached, in order, one write each. The
// timer's own deadlines count from just after the start reads the clock, so a step runs at
// the tick of its own moment, never early, and late only by as much as that tick is late.
//
// Starting a pattern stops the toggle timers of outputs 2 and 3: the lines are the pattern's
// until a level or square-wave button takes them back (release). A pattern played once ends after
// its last step's duration and leaves the lines as the last step set them; stopping one leaves them
// as they are.
class PatternPlayer {
  public:
    PatternPlayer(UartAccess& uart, GeneratorTimer& pacing, HandshakeToggleTimers toggles,
                  const Clock& clock);

    // Plays the pattern from its first step, which is written at once; a pattern already
    // playing is replaced. A pattern that cannot be played fails (checkPattern) before
    // anything changes.
    void start(const Pattern& pattern, Playback playback);
    // Stops the pacing timer; the lines keep their levels.
    void stop();
    // Stops and gives the lines back: a level or square-wave button has taken them.
    void release();
    // The pacing timer's tick, on the thread the player is driven from.
    void onTick();
    // The same tick run on the pacing timer's own (real-time) thread, so that a step's write
    // waits for no other thread: the steps due are written, but the timer is not stopped from
    // its own thread, and a failed write is not thrown there. settle() on the driving thread
    // then stops it (a pattern played once that has ended, or a write that failed) and throws
    // that failure, as onTick() would have.
    void onThreadTick() noexcept;
    void settle();

    bool playing() const { return playing_; }
    // A pattern played once has played to its end (not stopped before it).
    bool ended() const { return ended_; }
    // The step that set the lines last, while the pattern holds them: from its first write,
    // also after it has ended or been stopped, until release().
    const std::optional<PatternStep>& heldStep() const { return held_; }
    // The pattern playing, or the one played last.
    const Pattern& pattern() const { return pattern_; }
    Playback playback() const { return playback_; }

    // The interval the pacing timer ticks at for a pattern: the greatest common divisor of its
    // steps' durations, in ms.
    static std::int32_t tickIntervalMs(const Pattern& pattern);

    // Per step of the pattern, the last time it was played: the moment planned for it and the
    // moment its write was done, both from the start of the pass it belonged to. Empty until
    // the step has been played.
    struct StepTiming {
        std::int64_t plannedNs = 0;
        std::optional<std::int64_t> actualNs;
    };
    const std::vector<StepTiming>& timings() const { return timings_; }
    // The step played last (0 for the first) and its pass; none before the first start.
    std::optional<std::size_t> currentStep() const { return current_; }
    std::uint64_t pass() const { return pass_; }
    // Over the whole play since the last start: steps played and the latest any ran.
    std::uint64_t stepsPlayed() const { return stepsPlayed_; }
    std::int64_t latestNs() const { return latestNs_; }

    // The player's state is shared with the pacing timer's thread under the instrument lock
    // (core/instrument_lock.h): whoever reads it while thread ticks run holds that lock.

    // Every step played, as it is played (for measurements; on the thread that ticks).
    void setStepListener(std::function<void(const PlayedStep&)> listener) {
        listener_ = std::move(listener);
    }

  private:
    void playStep();
    std::int64_t plannedNs() const;
    // Plays the steps due; at the end of a pattern played once, or on a failed write (given in
    // `failure`), the pattern stops and the timer is left for stopPending().
    void advance(std::exception_ptr& failure);
    // Stops the pacing timer when the pattern has stopped itself; never with the lock held,
    // for stopping joins the timer's thread, which may be waiting for it.
    void stopPending();

    UartAccess& uart_;
    GeneratorTimer& pacing_;
    HandshakeToggleTimers toggles_;
    const Clock& clock_;

    Pattern pattern_;
    Playback playback_ = Playback::Once;
    // Each step's moment from the start of its pass, then the length of a pass.
    std::vector<std::int64_t> offsetsNs_;
    std::vector<StepTiming> timings_;
    bool playing_ = false;
    bool ended_ = false;
    std::int64_t originNs_ = 0;
    std::uint64_t pass_ = 0;
    std::size_t next_ = 0;  // the step to play next; the pattern's size at the pass's end
    std::optional<std::size_t> current_;
    std::optional<PatternStep> held_;
    std::uint64_t stepsPlayed_ = 0;
    std::int64_t latestNs_ = 0;
    std::function<void(const PlayedStep&)> listener_;
    bool stopPending_ = false;    // the pattern stopped itself; its timer still runs
    std::exception_ptr failure_;  // a thread tick's failed write, for settle()
};

}  // namespace kv
