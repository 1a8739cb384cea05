#include <gtest/gtest.h>

#include "tests/generator/engine_fixture.h"

using namespace kv;
using namespace kv::test;

using BitRate = GeneratorFixture;

TEST_F(BitRate, PickerCorrections) {
    const struct {
        std::array<int, 5> moved;
        std::uint16_t divisor;
        std::array<int, 5> shown;
    } cases[] = {
        {{6, 1, 0, 0, 0}, 61000, {6, 1, 0, 0, 0}}, {{6, 2, 0, 0, 0}, 62000, {6, 2, 0, 0, 0}},
        {{6, 5, 5, 3, 5}, 65535, {6, 5, 5, 3, 5}}, {{6, 5, 5, 3, 6}, 65535, {6, 5, 5, 3, 5}},
        {{6, 6, 0, 0, 0}, 65535, {6, 5, 5, 3, 5}}, {{6, 9, 9, 9, 9}, 65535, {6, 5, 5, 3, 5}},
        {{0, 0, 0, 0, 0}, 1, {0, 0, 0, 0, 1}},     {{0, 0, 0, 0, 1}, 1, {0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        pickDigits(c.moved);
        EXPECT_EQ(state.Divisor, c.divisor);
        EXPECT_EQ(view.digits, c.shown);
        std::array<std::string, 5> labels;
        for (int i = 0; i < 5; ++i) labels[i] = std::to_string(c.shown[i]);
        EXPECT_EQ(view.digitLabels, labels);
    }
}

TEST_F(BitRate, FrequencyAndPeriodTexts) {
    const struct {
        Shape shape;
        std::array<int, 5> digits;
        const char* frequency;
        const char* period;
    } cases[] = {
        {Shape::Meander, {0, 1, 0, 0, 0}, "57,600 Гц", "17,361 мс"},
        {Shape::Meander, {0, 0, 0, 0, 1}, "57,600 кГц", "0,017 мс"},
        {Shape::Meander, {0, 0, 1, 1, 6}, "496,552 Гц", "2,014 мс"},
        {Shape::Meander, {0, 0, 0, 5, 7}, "1,011 кГц", "0,990 мс"},
        {Shape::Q3, {0, 1, 0, 0, 0}, "38,400 Гц", "26,042 мс"},
        {Shape::Q6, {6, 5, 5, 3, 5}, "0,293 Гц", "3413,281 мс"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        engine.ShapeClick(c.shape);
        pickDigits(c.digits);
        EXPECT_EQ(view.frequency, c.frequency);
        EXPECT_EQ(view.period, c.period);
    }
}

TEST_F(BitRate, ShapeClickRecomputesWithTheUsersSeparator) {
    view.separator = '.';
    engine.SpeedButton5Click();
    EXPECT_EQ(view.frequency, "23.040 Гц");
    EXPECT_EQ(view.period, "43.403 мс");
    EXPECT_EQ(state.PeriodBits, 5);
}

TEST_F(BitRate, PickersChangeNoOutput) {
    engine.SpeedButton9Click();
    port.calls.clear();
    regs.clearAccessLog();
    pickDigits({0, 0, 5, 0, 0});
    engine.SpeedButton3Click();
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(regs.accessLog().empty());
}
