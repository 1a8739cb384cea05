/*
 * Pins the exact Russian text, with a decimal comma, of durations, frequencies, percentages and
 * axis tick labels, and how a raw tick spacing becomes a round step.
 */
#include <gtest/gtest.h>

#include "analyzer/engine/record/time_text.h"

namespace {

TEST(TimeText, DurationsFrequenciesAndPercentages) {
    struct Case {
        std::string got, expected;
    };
    // Size without sign picks the unit, so -2'000'000 ns still reads in ms. Decimals are fixed per
    // unit: three for мкс and мс, six for seconds.
    const Case cases[] = {
        {kv::durationText(250), "250 нс"},
        {kv::durationText(850'000), "850,000 мкс"},
        {kv::durationText(12'345'000), "12,345 мс"},
        {kv::durationText(-2'000'000), "-2,000 мс"},
        {kv::durationText(1'234'567'000), "1,234567 с"},
        {kv::durationText(0), "0 нс"},
        {kv::frequencyText(200), "200,000 Гц"},
        {kv::frequencyText(1250), "1,250 кГц"},
        {kv::percentText(37.54), "37,5 %"},
        {kv::percentText(100), "100,0 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(TimeText, TickStepsAndLabels) {
    // A spacing rises to the next 1, 2 or 5 times a power of ten; 1e6 already is one and stays.
    EXPECT_DOUBLE_EQ(kv::tickStepNs(130'000), 200'000);
    EXPECT_DOUBLE_EQ(kv::tickStepNs(3e8), 5e8);
    EXPECT_DOUBLE_EQ(kv::tickStepNs(1e6), 1e6);
    EXPECT_DOUBLE_EQ(kv::tickStepNs(6e6), 1e7);
    struct Case {
        double ns, step;
        const char* expected;
    };
    // The value picks the unit and the step the decimals: 3e9 reads "3,0 с" at step 2e8, but 2e9
    // reads "2 с" at step 1e9. Zero has no unit.
    const Case cases[] = {
        {0, 5e8, "0"},         {5e8, 5e8, "500 мс"},     {1.5e9, 5e8, "1,5 с"},
        {2e9, 1e9, "2 с"},     {1.4e6, 2e5, "1,4 мс"},   {2e5, 2e5, "200 мкс"},
        {-1e7, 1e7, "-10 мс"}, {1.25e10, 5e8, "12,5 с"}, {3e9, 2e8, "3,0 с"},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::tickText(c.ns, c.step), c.expected) << c.ns;
}

}  // namespace
