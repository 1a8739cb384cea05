/*
 * Pins the limits of the checked integer helpers, including the exact failure text, and the rules
 * for adding or removing the closing period of a message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/checked.h"
#include "tests/support/failure_of.h"

using namespace kv;
using kv::test::failureOf;

TEST(CheckedStores, RangeOfSixteenAndEightBitFields) {
    EXPECT_EQ(toU16(0), 0);
    EXPECT_EQ(toU16(65535), 65535);
    EXPECT_EQ(failureOf([] { toU16(65536); }), "Range check error");
    EXPECT_EQ(failureOf([] { toU16(-1); }), "Range check error");
    EXPECT_EQ(toU8(255), 255);
    EXPECT_EQ(failureOf([] { toU8(256); }), "Range check error");
}

TEST(CheckedArithmetic, ThirtyTwoBitOverflow) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // 46340 squared stays below the maximum 2147483647, while 46341 squared is 2147488281 and
    // overflows. The last product below is exactly the minimum and must pass.
    EXPECT_EQ(mul32(46340, 46340), 2147395600);
    EXPECT_EQ(failureOf([] { mul32(46341, 46341); }), "Integer overflow");
    EXPECT_EQ(failureOf([&] { add32(kMax, 1); }), "Integer overflow");
    EXPECT_EQ(mul32(-65536, 32768), std::numeric_limits<std::int32_t>::min());
}

TEST(ErrorBoxText, PeriodIsAddedOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(withClosingPeriod("Range check error"), "Range check error.");
    EXPECT_EQ(withClosingPeriod("Error opening comm port"), "Error opening comm port.");
    EXPECT_EQ(withClosingPeriod("Done."), "Done.");
    // '!' (0x21) sorts before '.' (0x2E), so nothing is added.
    EXPECT_EQ(withClosingPeriod("Bang!"), "Bang!");
    EXPECT_EQ(withClosingPeriod(""), "");
    // The last UTF-8 byte here is above 0x7F, so it must compare as unsigned to sort after the
    // period.
    EXPECT_EQ(withClosingPeriod("Недопустимый номер порта"), "Недопустимый номер порта.");
}

TEST(ErrorBoxText, ClosingPeriodsAreTakenOffForAClauseToFollow) {
    EXPECT_EQ(withoutClosingPeriod("Нет места на диске."), "Нет места на диске");
    // The whole run of periods goes, not just one.
    EXPECT_EQ(withoutClosingPeriod("Прервано..."), "Прервано");
    EXPECT_EQ(withoutClosingPeriod("Готово!"), "Готово!");
    EXPECT_EQ(withoutClosingPeriod("."), "");
}
