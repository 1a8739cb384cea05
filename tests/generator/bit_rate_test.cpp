/*
 * Checks the bit rate part of the generator through its fixture: digits are picked and a shape is
 * selected, then the divisor in the state and the texts in the view are read back. Small tables
 * pin known values, and one test compares the texts for each divisor and shape with an independent
 * integer calculation. The last test makes sure that none of this reaches the port or the
 * registers.
 */
#include <gtest/gtest.h>

#include "tests/generator/engine_fixture.h"

using namespace kv;
using namespace kv::test;

using BitRate = GeneratorFixture;

// The digits stand for one number, the highest first. 65536 and more are brought down to 65535,
// the largest 16-bit divisor, and 0 up to 1; the pickers then show the corrected number.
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

// The frequency is 115200 / (divisor * bits per period): divisor 1000 gives 57.6 Hz with the two
// bits of Meander and 38.4 Hz with the three of Q3. The period is the inverse, in milliseconds.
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
        // 169.9115044 Hz is 169.91150 to 8 significant digits, a tie at 3 decimals.
        {Shape::Meander, {0, 0, 3, 3, 9}, "169,912 Гц", "5,885 мс"},
        {Shape::Meander, {5, 7, 6, 0, 7}, "1,000 Гц", "1000,122 мс"},
        {Shape::Meander, {0, 0, 0, 1, 8}, "3,200 кГц", "0,313 мс"},  // 0.3125 ms exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        engine.selectShape(c.shape);
        pickDigits(c.digits);
        EXPECT_EQ(view.frequency, c.frequency);
        EXPECT_EQ(view.period, c.period);
    }
}

namespace {

// The text of n / d by integer arithmetic alone: scaled to 8 significant digits and rounded half
// away from zero, then rounded again, at 3 decimals.
std::string exactFixed3(std::int64_t n, std::int64_t d) {
    const auto pow10 = [](int k) {
        std::int64_t p = 1;
        while (k-- > 0) p *= 10;
        return p;
    };
    // Rounds half up, which is half away from zero only because both arguments are positive here.
    const auto roundedQuotient = [](std::int64_t a, std::int64_t b) {
        return a / b + (2 * (a % b) >= b ? 1 : 0);
    };
    // n × 10^k / d is to lie in [10^7, 10^8).
    const auto below = [&](int k, std::int64_t limit) {
        // Cross-multiplied so that nothing is divided and no remainder is lost. For a negative k
        // the power of ten moves to the other side.
        return k >= 0 ? n * pow10(k) < limit * d : n < limit * d * pow10(-k);
    };
    // 7 is right for quotients from 1 up to 10; smaller ones raise k and larger ones lower it. For
    // 115200 / 678, about 169.9, k falls to 5.
    int k = 7;
    while (below(k, 10'000'000)) ++k;
    while (!below(k, 100'000'000)) --k;
    // With k = 5 the example becomes 16991150, its eight significant digits.
    const std::int64_t significant =
        k >= 0 ? roundedQuotient(n * pow10(k), d) : roundedQuotient(n, d * pow10(-k));
    // Up to k = 3 only zeros are added and nothing is rounded. In the example two digits are
    // dropped: 16991150 / 100 ends in exactly one half and goes up to 169912.
    const std::int64_t thousandths =
        k <= 3 ? significant * pow10(3 - k) : roundedQuotient(significant, pow10(k - 3));
    std::string fraction = std::to_string(thousandths % 1000);
    // Leading zeros are lost in the number, so 17 thousandths need padding to "017".
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(thousandths / 1000) + "," + fraction;
}

}  // namespace

TEST_F(BitRate, EveryDivisorAndShapeShowsItsExactlyRoundedTexts) {
    const struct {
        Shape shape;
        std::int64_t periodBits;
    } shapes[] = {{Shape::Meander, 2}, {Shape::Q3, 3},    {Shape::Q4, 4},   {Shape::Q5, 5},
                  {Shape::Q6, 6},      {Shape::Q3of4, 4}, {Shape::Q4of5, 5}};
    int wrong = 0;
    for (const auto& s : shapes) {
        engine.selectShape(s.shape);
        for (int divisor = 1; divisor <= 65535; ++divisor) {
            pickDigits({divisor / 10000, divisor / 1000 % 10, divisor / 100 % 10, divisor / 10 % 10,
                        divisor % 10});
            // The unit changes with this length: 115 bits give about 1001.7 Hz and are shown in
            // kHz, 116 give about 993.1 and stay in Hz. The comparison below is multiplied out to
            // remain in integers.
            const std::int64_t bits = divisor * s.periodBits;
            // Hertz below 999.999 Hz, that is while 115200 / bits < 999999 / 1000.
            const std::string frequency = 115'200'000 < 999'999 * bits
                                              ? exactFixed3(115'200, bits) + " Гц"
                                              : exactFixed3(115'200, 1000 * bits) + " кГц";
            const std::string period = exactFixed3(1000 * bits, 115'200) + " мс";
            if (view.frequency != frequency || view.period != period) {
                // All mismatches are counted but only the first five are printed, as one fault
                // could otherwise report many thousands of times.
                if (++wrong <= 5)
                    ADD_FAILURE() << "divisor " << divisor << ", " << s.periodBits
                                  << " bits: " << view.frequency << " / " << view.period
                                  << ", expected " << frequency << " / " << period;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BitRate, ShapeClickRecomputesWithTheUsersSeparator) {
    // Changed before the click, because the texts are made anew at that moment with the separator
    // the view then has.
    view.separator = '.';
    engine.selectShape(Shape::Q5);
    EXPECT_EQ(view.frequency, "23.040 Гц");
    EXPECT_EQ(view.period, "43.403 мс");
    EXPECT_EQ(state.PeriodBits, 5);
}

TEST_F(BitRate, PickersChangeNoOutput) {
    engine.startSingleTrain();
    // Starting the train has used the port and the registers, so both logs are emptied to leave
    // only what the pickers and the shape cause.
    port.calls.clear();
    regs.clearAccessLog();
    pickDigits({0, 0, 5, 0, 0});
    engine.selectShape(Shape::Q3);
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(regs.accessLog().empty());
}
