#include "generator/engine/pattern/pattern.h"

#include <string>

namespace kv {

void failStep(std::size_t step, const std::string& what) {
    throw PatternError(step, "Шаг " + std::to_string(step) + ": " + what);
}

void failStepDuration(std::size_t step, const std::string& shown) {
    failStep(step, "длительность " + shown + " мс вне пределов " + std::to_string(kShortestStepMs) +
                       ".." + std::to_string(kLongestStepMs) + " мс");
}

void failTooManySteps() {
    failStep(kMostPatternSteps + 1,
             "в шаблоне не больше " + std::to_string(kMostPatternSteps) + " шагов");
}

void checkPattern(const Pattern& pattern) {
    if (pattern.empty()) throw PatternError(0, "В шаблоне нет ни одного шага");
    if (pattern.size() > kMostPatternSteps) failTooManySteps();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::int32_t ms = pattern[i].durationMs;
        if (ms < kShortestStepMs || ms > kLongestStepMs)
            failStepDuration(i + 1, std::to_string(ms));
    }
}

std::int64_t patternLengthMs(const Pattern& pattern) {
    std::int64_t total = 0;
    for (const PatternStep& step : pattern) total += step.durationMs;
    return total;
}

}  // namespace kv
