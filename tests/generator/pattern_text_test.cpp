/*
 * Checks the text form of DTR/RTS patterns in both directions, and the built-in presets written in
 * it. parsePattern turns text into steps or throws a PatternError that carries the step number and
 * a message, and patternText writes steps back in one fixed form. The presets are run through both
 * functions and through checkPattern, so their texts must be playable and already in that fixed
 * form.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "generator/engine/pattern/pattern_presets.h"
#include "generator/engine/pattern/pattern_text.h"

using namespace kv;

namespace {

PatternStep step(bool dtr, bool rts, std::int32_t ms) {
    return {dtr, rts, ms};
}

}  // namespace

// Letter case, field order, commas and spaces around "=" do not matter, and the unit may be
// absent, attached or apart. Semicolons and newlines both end a step, and empty steps are skipped.
// A level left out carries over from the step before: after DTR=0 RTS=0, "DTR=1 5MS" gives 1,0 and
// "RTS=1 7 ms" then gives 1,1.
TEST(PatternText, ReadsTheWaysAStepIsWritten) {
    const struct {
        const char* text;
        Pattern pattern;
    } cases[] = {
        {"DTR=1 RTS=0 100; DTR=0 RTS=1 50", {step(1, 0, 100), step(0, 1, 50)}},
        {"dtr=1 rts=1 1", {step(1, 1, 1)}},
        {"RTS=1, DTR=0, 20ms", {step(0, 1, 20)}},
        {"  DTR = 1  RTS= 0 15 мс ;", {step(1, 0, 15)}},
        {"10 DTR=0 RTS=0\n\nDTR=1 5MS\r\nRTS=1 7 ms",
         {step(0, 0, 10), step(1, 0, 5), step(1, 1, 7)}},
        {"DTR=1 RTS=0 1000000;;; RTS=1 0001", {step(1, 0, 1000000), step(1, 1, 1)}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePattern(c.text), c.pattern) << c.text;
}

// Steps count from 1, and 0 means the text as a whole has none. Only the first step must name both
// levels, so a bare "5" is a valid second step and the error after it names step 3. In "RTS= 5"
// the space is skipped, so 5 is read as the level. A duration too long for 64 bits is still
// reported as out of range, with its digits intact.
TEST(PatternText, BadTextIsNamedByItsStep) {
    const struct {
        const char* text;
        std::size_t step;
        const char* message;
    } cases[] = {
        {"", 0, "В шаблоне нет ни одного шага"},
        {" ; \n ", 0, "В шаблоне нет ни одного шага"},
        {"DTR=1 100", 1, "Шаг 1: не задан уровень RTS"},
        {"RTS=1 100", 1, "Шаг 1: не задан уровень DTR"},
        {"DTR=1 RTS=0", 1, "Шаг 1: не задана длительность в мс"},
        {"DTR=1 RTS=0 10; DTR=2 5", 2, "Шаг 2: уровень DTR «2»: должно быть 0 или 1"},
        {"DTR=1 RTS=0 10; RTS= 5", 2, "Шаг 2: уровень RTS «5»: должно быть 0 или 1"},
        {"DTR=1 RTS=0 10; 5; DRT=1 5", 3,
         "Шаг 3: непонятно «DRT=1»: ожидается DTR=0 или DTR=1, RTS=0 или RTS=1 и длительность "
         "в мс"},
        {"DTR=1 RTS=0 10 мс мс", 1,
         "Шаг 1: непонятно «мс»: ожидается DTR=0 или DTR=1, RTS=0 или RTS=1 и длительность в "
         "мс"},
        {"DTR=1 DTR=0 RTS=0 10", 1, "Шаг 1: уровень DTR задан дважды"},
        {"DTR=1 RTS=0 10 20", 1, "Шаг 1: длительность задана дважды"},
        {"DTR=1 RTS=0 1.5", 1, "Шаг 1: длительность «1.5»: нужно целое число миллисекунд"},
        {"DTR=1 RTS=0 10s", 1, "Шаг 1: длительность «10s»: нужно целое число миллисекунд"},
        {"DTR=1 RTS=0 10; 0", 2, "Шаг 2: длительность 0 мс вне пределов 1..1000000 мс"},
        {"DTR=1 RTS=0 1000001", 1, "Шаг 1: длительность 1000001 мс вне пределов 1..1000000 мс"},
        {"DTR=1 RTS=0 99999999999999999999", 1,
         "Шаг 1: длительность 99999999999999999999 мс вне пределов 1..1000000 мс"},
    };
    for (const auto& c : cases) {
        try {
            parsePattern(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PatternError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
            EXPECT_EQ(e.step(), c.step) << c.text;
        }
    }
}

// The text ends in a semicolon, so the appended step is number 1001, one past the limit.
TEST(PatternText, StepsBeyondTheLimitAreRefusedAtTheFirstTooMany) {
    std::string text;
    for (std::size_t i = 0; i < kMostPatternSteps; ++i) text += "DTR=0 RTS=0 1;";
    EXPECT_EQ(parsePattern(text).size(), kMostPatternSteps);
    try {
        parsePattern(text + "DTR=1 RTS=1 1");
        ADD_FAILURE() << "accepted";
    } catch (const PatternError& e) {
        EXPECT_EQ(std::string(e.what()), "Шаг 1001: в шаблоне не больше 1000 шагов");
    }
}

// The second step repeats DTR=1 although it has not changed, because the written form never relies
// on carry-over.
TEST(PatternText, WritesEveryStepWithBothLinesAndReadsItBack) {
    const Pattern pattern{step(1, 0, 100), step(1, 1, 1), step(0, 1, 50)};
    EXPECT_EQ(patternText(pattern), "DTR=1 RTS=0 100; DTR=1 RTS=1 1; DTR=0 RTS=1 50");
    EXPECT_EQ(parsePattern(patternText(pattern)), pattern);
}

TEST(PatternPresets, HaveDistinctNamesAndPlayableTexts) {
    std::set<std::string> names, titles;
    for (const PatternPreset& preset : patternPresets()) {
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        EXPECT_TRUE(titles.insert(preset.title).second) << preset.title;
        EXPECT_NO_THROW(checkPattern(parsePattern(preset.text))) << preset.name;
        EXPECT_EQ(patternText(parsePattern(preset.text)), preset.text) << preset.name;
        // Compares addresses, so the lookups must return the very element that patternPresets()
        // holds, not a copy.
        EXPECT_EQ(findPatternPreset(preset.name), &preset);
        EXPECT_EQ(findPatternPresetTitled(preset.title), &preset);
        EXPECT_EQ(findPatternPresetTitled(preset.name), nullptr) << "a name is not a title";
    }
    EXPECT_EQ(findPatternPreset("nonesuch"), nullptr);
    // The boot loader sequence holds the chip in reset, releases it with GPIO0 (DTR) low, then
    // lets GPIO0 go; no step asserts both lines.
    const Pattern boot = parsePattern(findPatternPreset("esp32-boot")->text);
    // Stops the test here on a wrong size, since the lines below index up to boot[2].
    ASSERT_EQ(boot.size(), 3u);
    EXPECT_EQ(boot[0], step(0, 1, 100));
    EXPECT_EQ(boot[1], step(1, 0, 50));
    EXPECT_FALSE(boot[2].dtr || boot[2].rts);
}
