/*
 * Checks a pattern against the limits on step count and duration, and words the errors. The fail
 * functions all end in failStep(), which puts the step number both in the text and in the
 * exception, so a caller can point at the step.
 */
#include "generator/engine/pattern/pattern.h"

#include <string>

#include "core/translate.h"

namespace kv {

void failStep(std::size_t step, const std::string& what) {
    throw PatternError(
        step, withArguments(translate("Pattern", "Шаг %1: %2"), {std::to_string(step), what}));
}

void failStepDuration(std::size_t step, const std::string& shown) {
    failStep(step, withArguments(
                       translate("Pattern", "длительность %1 мс вне пределов %2..%3 мс"),
                       {shown, std::to_string(kShortestStepMs), std::to_string(kLongestStepMs)}));
}

void failTooManySteps() {
    // Names the first step past the limit, whatever the real size: 1500 steps also give 1001.
    failStep(kMostPatternSteps + 1,
             withArguments(translate("Pattern", "в шаблоне не больше %1 шагов"),
                           {std::to_string(kMostPatternSteps)}));
}

void checkPattern(const Pattern& pattern) {
    if (pattern.empty())
        throw PatternError(0, translate("Pattern", "В шаблоне нет ни одного шага"));
    if (pattern.size() > kMostPatternSteps) failTooManySteps();
    // Stops at the first bad duration; i + 1 because steps are counted from 1 in messages.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::int32_t ms = pattern[i].durationMs;
        if (ms < kShortestStepMs || ms > kLongestStepMs)
            failStepDuration(i + 1, std::to_string(ms));
    }
}

std::int64_t patternLengthMs(const Pattern& pattern) {
    // Nothing is checked here; an empty pattern gives 0.
    std::int64_t total = 0;
    for (const PatternStep& step : pattern) total += step.durationMs;
    return total;
}

}  // namespace kv
