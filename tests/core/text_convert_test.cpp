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
    EXPECT_EQ(textToInt("-2147483648"), -2147483647 - 1);
}

TEST(TextToInt, RejectsEverythingElseNamingTheText) {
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
    EXPECT_EQ(failureOf([] { textToFloat("125.5", ','); }),
              "'125.5' is not a valid floating point value");
    EXPECT_EQ(failureOf([] { textToFloat("", ','); }), "'' is not a valid floating point value");
    EXPECT_EQ(failureOf([] { textToFloat("1e", '.'); }),
              "'1e' is not a valid floating point value");
}

TEST(Fixed3, RoundsToEightSignificantDigitsThenThreeDecimals) {
    EXPECT_EQ(fixed3(57.6, ','), "57,600");
    EXPECT_EQ(fixed3(2000.0 / 115.2, ','), "17,361");
    EXPECT_EQ(fixed3(115200.0 / 116 / 2, ','), "496,552");
    EXPECT_EQ(fixed3(115.2 / 57 / 2, '.'), "1.011");
    EXPECT_EQ(fixed3(2 * 0.0086805555555, ','), "0,017");
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(roundHalfEven(851.69), 852);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(failureOf([] { roundHalfEven(1e12); }), "Integer overflow");
}
