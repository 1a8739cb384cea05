/*
 * Checks the conversions between numbers and text, including the exact wording of their failures.
 * Bad input is reported by throwing, and failureOf turns the exception into its message for
 * comparison. The number formatting is checked on quotients of integers, where ties and carries
 * can be chosen exactly.
 */
#include <gtest/gtest.h>

#include "core/failure.h"
#include "core/text_convert.h"
#include "tests/support/failure_of.h"

using namespace kv;
using kv::test::failureOf;

TEST(TextToInt, AcceptsWhatAUserTypes) {
    EXPECT_EQ(textToInt("50"), 50);
    EXPECT_EQ(textToInt("  -7"), -7);
    EXPECT_EQ(textToInt("+12"), 12);
    EXPECT_EQ(textToInt("$FF"), 255);
    EXPECT_EQ(textToInt("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no
    // literal of that type.
    EXPECT_EQ(textToInt("-2147483648"), -2147483647 - 1);
}

TEST(TextToInt, RejectsEverythingElseNamingTheText) {
    // Blanks are accepted before a number but not after it, hence "12 ". 2147483648 is one above
    // the largest int.
    for (const char* bad : {"", " ", "12 ", "1.5", "abc", "2147483648", "-", "99999999999999"}) {
        EXPECT_EQ(failureOf([&] { textToInt(bad); }),
                  std::string("'") + bad + "' is not a valid integer value")
            << bad;
    }
}

TEST(TextToFloat, UsesTheGivenDecimalSeparator) {
    EXPECT_DOUBLE_EQ(textToFloat("125", ','), 125.0);
    EXPECT_DOUBLE_EQ(textToFloat(" 125,5 ", ','), 125.5);
    EXPECT_DOUBLE_EQ(textToFloat("1e3", '.'), 1000.0);
    // Only the given separator counts: a point is an error where a comma is expected.
    EXPECT_EQ(failureOf([] { textToFloat("125.5", ','); }),
              "'125.5' is not a valid floating point value");
    EXPECT_EQ(failureOf([] { textToFloat("", ','); }), "'' is not a valid floating point value");
    EXPECT_EQ(failureOf([] { textToFloat("1e", '.'); }),
              "'1e' is not a valid floating point value");
}

TEST(Fixed3, RoundsToEightSignificantDigitsThenThreeDecimals) {
    // The first rounding can show in the result: 123456789 has nine digits, becomes 12345679 times
    // 10 and prints as 123456790. A negative value that rounds to zero, such as -1/3000, loses its
    // sign.
    const struct {
        std::int64_t numerator, denominator;
        char separator;
        const char* text;
    } cases[] = {
        {576, 10, ',', "57,600"},
        {2000 * 1000, 115200, ',', "17,361"},
        {115200, 232, ',', "496,552"},
        {115200, 114 * 1000, '.', "1.011"},
        {2 * 1000, 115200, ',', "0,017"},
        // Ties go away from zero, at either rounding.
        {3125, 10000, ',', "0,313"},
        {-3125, 10000, ',', "-0,313"},
        {1, 2000, ',', "0,001"},
        {115200, 678, ',', "169,912"},  // 169.9115044 -> 169.91150 -> 169.912
        // A carry runs through the nines into a new leading digit.
        {99999995, 100000, ',', "1000,000"},
        {999999995, 100000000, ',', "10,000"},
        // Beyond 8 significant digits only zeros are shown.
        {123456789, 1, ',', "123456790,000"},
        {0, 7, ',', "0,000"},
        {-1, 3000, ',', "0,000"},
        {1, -3, '.', "-0.333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixed3(c.numerator, c.denominator, c.separator), c.text);
    }
    EXPECT_EQ(failureOf([] { fixed3(1, 0, ','); }), "Floating point division by zero");
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(roundHalfEven(851.69), 852);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    // The value is far beyond the 32-bit range, and it must fail rather than wrap around.
    EXPECT_EQ(failureOf([] { roundHalfEven(1e12); }), "Integer overflow");
}
