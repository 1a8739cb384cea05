/*
 * Checks the wave shapes bit by bit, with no clock or port. Characters and a line control value
 * are expanded into the levels a UART would send, and the space stretches are read back as pulses.
 * The tests go from single frames through the table rows to whole trains, which buildTxString
 * assembles once applyShape has filled the state.
 */
#include <gtest/gtest.h>

#include "generator/engine/tx_string.h"
#include "generator/engine/wave_shape.h"
#include "tests/generator/line_bits.h"

using namespace kv;
using kv::test::lineBits;
using kv::test::spacePulses;

namespace {

std::string nameOf(Shape shape) {
    return shapeHint(shape);
}

}  // namespace

// A frame is a 0 start bit, the data from its lowest bit up, parity if enabled, then the stop
// bits. Line control 0x1F means even parity and two stop bits: 0xFE has seven ones, so its parity
// bit is 1 and the frame has 12 bits.
TEST(WaveShape, FramesDecodeToTheDescribedBits) {
    EXPECT_EQ(test::frameBits(0x55, 0x03), "0101010101");
    EXPECT_EQ(test::frameBits(0xD5, 0x03), "0101010111");
    EXPECT_EQ(test::frameBits(0xFE, 0x1F), "001111111111");  // "Q = 3", widened pulse
    EXPECT_EQ(test::frameBits(0x9B, 0x1F), "011011001111");
}

TEST(WaveShape, ElementOneRepeatedIsAContinuousWave) {
    for (Shape shape : kAllShapes) {
        SCOPED_TRACE(nameOf(shape));
        const WaveShape& row = waveShape(shape);
        // Three copies bring the joins between characters into the check: a period broken at a
        // frame edge would shift the later pulses.
        const std::string bits =
            lineBits(std::string(3, static_cast<char>(row.pattern[0])), row.lineControl);
        const std::size_t q = row.periodBits;
        ASSERT_EQ(bits.size(), 3 * q * row.periodsPerChar);
        // One space stretch per period: one bit wide, or all bits but one for the wide shapes.
        const bool wide = shape == Shape::Q3of4 || shape == Shape::Q4of5;
        const auto pulses = spacePulses(bits);
        ASSERT_EQ(pulses.size(), 3u * row.periodsPerChar);
        for (std::size_t k = 0; k < pulses.size(); ++k)
            EXPECT_EQ(pulses[k], (test::Pulse{k * q, wide ? q - 1 : 1}));
    }
}

TEST(WaveShape, EveryTailCarriesItsRemainderOfPulses) {
    for (Shape shape : kAllShapes) {
        const WaveShape& row = waveShape(shape);
        // Element 0 is the full character, so tails start at 1.
        for (std::size_t k = 1; k < row.pattern.size(); ++k) {
            SCOPED_TRACE(nameOf(shape) + " tail " + std::to_string(k));
            const std::string bits =
                lineBits(std::string(1, static_cast<char>(row.pattern[k])), row.lineControl);
            EXPECT_EQ(spacePulses(bits).size(), k);
        }
    }
}

// Every train of 1..12 periods has exactly that many pulses, one at the start of each period.
TEST(WaveShape, SingleTrainsCarryExactlyTheRequestedPeriods) {
    for (Shape shape : kAllShapes) {
        // Each shape gets a fresh state, because applyShape leaves elements of the former shape in
        // place.
        InstrumentState state;
        applyShape(state, shape);
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(nameOf(shape) + " n=" + std::to_string(n));
            buildTxString(state, n, TrainKind::Single);
            const auto pulses = spacePulses(lineBits(state.TxString, state.LineControl));
            ASSERT_EQ(pulses.size(), static_cast<std::size_t>(n));
            // This holds only if full characters precede the tail. Seven square-wave periods are
            // five and two; with the tail first, the third pulse would start at bit 10 instead of
            // 4.
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(pulses[k].start, static_cast<std::size_t>(k) * state.PeriodBits);
        }
    }
}

TEST(WaveShape, ARowKeepsThePatternElementsItDoesNotList) {
    InstrumentState state;
    applyShape(state, Shape::Meander);
    applyShape(state, Shape::Q5);
    // Q5 sets the first two elements; the last three remain from the square wave. With two periods
    // per character the remainder is at most one, so Q5 trains never need them.
    EXPECT_EQ(state.Pattern, (std::array<std::uint8_t, 5>{0xEF, 0xFF, 0xFD, 0xF5, 0xD5}));
    EXPECT_EQ(state.PeriodBits, 5);
    EXPECT_EQ(state.PeriodsPerChar, 2);
    EXPECT_EQ(state.LineControl, 0x03);
}
