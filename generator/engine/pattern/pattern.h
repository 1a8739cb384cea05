#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.h"

namespace kv {

// One step of a pattern on outputs 2 and 3: both lines' levels, held for a whole number of
// milliseconds.
struct PatternStep {
    bool dtr = false;  // output 2
    bool rts = false;  // output 3
    std::int32_t durationMs = 1;
    bool operator==(const PatternStep&) const = default;
};

// The steps in the order they are played.
using Pattern = std::vector<PatternStep>;

// Played once, or from the first step again after the last one, until stopped.
enum class Playback { Once, Repeat };

// Limits of a pattern. The shortest step is the pacing timer's finest period; the longest is
// the longest period it can serve.
inline constexpr std::int32_t kShortestStepMs = 1;
inline constexpr std::int32_t kLongestStepMs = 1'000'000;
inline constexpr std::size_t kMostPatternSteps = 1000;

// A pattern that cannot be played, with the step at fault (1 for the first; 0 when the fault is
// not one step's). The message names the step: "Шаг 2: не задана длительность в мс".
class PatternError : public Failure {
  public:
    PatternError(std::size_t step, const std::string& message)
        : Failure("EPatternError", message), step_(step) {}
    std::size_t step() const { return step_; }

  private:
    std::size_t step_;
};

// Fails with "Шаг <step>: <what>".
[[noreturn]] void failStep(std::size_t step, const std::string& what);
// Fails with "Шаг <step>: длительность <shown> мс вне пределов 1..1000000 мс".
[[noreturn]] void failStepDuration(std::size_t step, const std::string& shown);

// Fails with "Шаг 1001: в шаблоне не больше 1000 шагов".
[[noreturn]] void failTooManySteps();

// Fails, naming the first step at fault (PatternError), when a pattern has no steps, too many,
// or a duration outside the limits.
void checkPattern(const Pattern& pattern);

// Sum of the steps' durations.
std::int64_t patternLengthMs(const Pattern& pattern);

}  // namespace kv
