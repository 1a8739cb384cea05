#include "core/backends/sim_transmitter.h"

#include "core/clock.h"
#include "core/uart_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// One bit at a divisor, in ns, as the documented rate gives it: divisor / 115200 s.
double bitNs(std::uint32_t divisor) {
    return divisor * 1e9 / 115200.0;
}

struct FrameCase {
    std::uint8_t byte;
    std::uint8_t lineControl;
    const char* bitsOnLine;
};

class FrameOnLine : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameOnLine, PutsTheDocumentedBitsThenIdles) {
    const FrameCase c = GetParam();
    SimTransmitter line;
    const std::int64_t start = 5 * kNsPerMs;
    const int bits = static_cast<int>(std::string(c.bitsOnLine).size());
    const std::int64_t end =
        line.send(start, std::string(1, static_cast<char>(c.byte)), 1000, c.lineControl);

    EXPECT_EQ(line.sampleBits(start, 1000, bits), c.bitsOnLine);
    EXPECT_NEAR(static_cast<double>(end - start), bits * bitNs(1000), 1.0);
    EXPECT_TRUE(line.levelAt(start - 1));
    EXPECT_FALSE(line.levelAt(start));  // the start bit
    EXPECT_TRUE(line.levelAt(end));
    EXPECT_TRUE(line.levelAt(end + 100 * kNsPerMs));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOnLine,
    ::testing::Values(FrameCase{0x55, 0x03, "0101010101"},    // 8N1
                      FrameCase{0xD5, 0x03, "0101010111"},    // 8N1
                      FrameCase{0xDB, 0x1F, "011011011011"},  // even parity, 2 stop
                      FrameCase{0xFE, 0x1F, "001111111111"},  // 7 ones: even parity is 1
                      FrameCase{0x9B, 0x1F, "011011001111"},  // 5 ones: even parity is 1
                      FrameCase{0x77, 0x2F, "011101110111"},  // parity forced to 1
                      FrameCase{0xFE, 0x2F, "001111111111"},
                      FrameCase{0x00, 0x2F, "000000000111"},  // forced 1 regardless of data
                      FrameCase{0xFF, 0x3F, "011111111011"},  // bit 4 set: forced to 0
                      FrameCase{0x55, 0x0B, "01010101011"},   // odd parity: 4 ones give 1
                      FrameCase{0x04, 0x01, "00010001"},      // 6 data bits
                      FrameCase{0x3C, 0x01, "00011111"},
                      FrameCase{0xFF, 0x01, "01111111"}));  // bits above the 6th are not sent

TEST(SimTransmitter, FrameLengthsFollowTheLineControl) {
    struct {
        std::uint8_t lineControl;
        int halfBits;
    } cases[] = {{0x03, 20}, {0x1F, 24}, {0x2F, 24}, {0x01, 16},
                 {0x00, 14}, {0x04, 15}, {0x07, 22}, {0x0B, 22}};
    for (const auto& c : cases) {
        EXPECT_EQ(uart::decodeLineControl(c.lineControl).halfBits(), c.halfBits)
            << "line control " << int(c.lineControl);
    }
}

TEST(SimTransmitter, ATrainIsGaplessAndItsPulsesCanBeMeasured) {
    // Nine 0x55 and a 0xD5 at divisor 1000: 49 one-bit pulses, 17.361 ms apart.
    SimTransmitter line;
    std::string train(9, '\x55');
    train += '\xD5';
    const std::int64_t end = line.send(0, train, 1000, 0x03);

    const auto pulses = line.spacePulses(0, end + 10 * kNsPerMs);
    ASSERT_EQ(pulses.size(), 49u);
    EXPECT_EQ(line.countSpacePulses(0, end + 10 * kNsPerMs), 49u);
    for (const SpacePulse& p : pulses)
        EXPECT_NEAR(static_cast<double>(p.widthNs()), bitNs(1000), 1.0);
    for (std::int64_t period : pulsePeriodsNs(pulses))
        EXPECT_NEAR(static_cast<double>(period), 2 * bitNs(1000), 1.0);
    EXPECT_NEAR(static_cast<double>(end), 100 * bitNs(1000), 1.0);

    // Edges alternate, starting with the fall of the first start bit (at 0, so not inside).
    const auto edges = line.edges(-1, end + 1);
    ASSERT_EQ(edges.size(), 98u);
    EXPECT_EQ(edges.front().timeNs, 0);
    EXPECT_FALSE(edges.front().mark);
    EXPECT_TRUE(edges.back().mark);
    EXPECT_NEAR(static_cast<double>(edges.back().timeNs), 97 * bitNs(1000), 1.0);
}

TEST(SimTransmitter, BytesQueueBehindTheLineOrStartWhenHandedOver) {
    SimTransmitter line;
    const std::int64_t firstEnd = line.send(0, "\x55", 1000, 0x03);
    // Handed over while the first frame is on the line: starts right at its end.
    const std::int64_t secondEnd = line.send(firstEnd / 2, "\x55", 1000, 0x03);
    EXPECT_EQ(line.sampleBits(0, 1000, 20), "01010101010101010101");
    EXPECT_NEAR(static_cast<double>(secondEnd), 20 * bitNs(1000), 1.0);

    // Handed over on an idle line: starts at once.
    const std::int64_t later = secondEnd + 3 * kNsPerMs;
    line.send(later, std::string(1, '\0'), 1000, 0x03);
    EXPECT_TRUE(line.levelAt(later - 1));
    EXPECT_EQ(line.sampleBits(later, 1000, 10), "0000000001");
}

TEST(SimTransmitter, FramesStillWaitingTakeTheFormatProgrammedLater) {
    SimTransmitter line;
    line.send(0, "\x55\x55\x55", 1000, 0x03);
    // Reprogrammed during the first frame: that frame finishes as it began, the rest goes out
    // at divisor 500 in 6 data bits.
    const std::int64_t end = line.send(kNsPerMs, "\x04", 500, 0x01);
    const std::int64_t firstEnd = uart::halfBitsNs(20, 1000);
    EXPECT_EQ(line.sampleBits(0, 1000, 10), "0101010101");
    EXPECT_EQ(line.sampleBits(firstEnd, 500, 24), "010101010101010100010001");
    EXPECT_EQ(end, firstEnd + uart::halfBitsNs(3 * 16, 500));
}

TEST(SimTransmitter, FlushCutsTheLineToIdleAndDropsTheQueue) {
    SimTransmitter line;
    line.send(0, std::string(10, '\x00'), 1000, 0x03);
    const std::int64_t cut = uart::halfBitsNs(5, 1000);  // inside the 3rd bit
    line.flush(cut);

    EXPECT_EQ(line.lastBitEndNs(), cut);
    EXPECT_FALSE(line.levelAt(cut - 1));
    EXPECT_TRUE(line.levelAt(cut));
    EXPECT_EQ(line.countSpacePulses(0, 100 * kNsPerMs), 1u);
    const auto runs = line.runs(0, 100 * kNsPerMs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].endNs, cut);

    // The next bytes start when handed over, not where the discarded ones would have ended.
    const std::int64_t again = cut + 2 * kNsPerMs;
    line.send(again, "\x55", 1000, 0x03);
    EXPECT_EQ(line.sampleBits(again, 1000, 10), "0101010101");
}

// What was sent more than a minute before the newest bytes is forgotten (the line reads idle
// there), so that bursts sent for hours at a slow rate keep no growing history; the last minute
// stays exact.
TEST(SimTransmitter, ForgetsWhatWasSentMoreThanAMinuteBefore) {
    SimTransmitter line;
    line.send(0, std::string(1, '\0'), 1000, 0x03);
    const std::int64_t second = 30 * kNsPerS;
    line.send(second, std::string(1, '\0'), 1000, 0x03);
    line.send(59 * kNsPerS, "\x55", 1000, 0x03);
    EXPECT_FALSE(line.levelAt(static_cast<std::int64_t>(bitNs(1000) / 2)))
        << "within the minute: kept";
    const std::int64_t third = 61 * kNsPerS;
    line.send(third, "\x55", 1000, 0x03);
    EXPECT_TRUE(line.levelAt(static_cast<std::int64_t>(bitNs(1000) / 2)))
        << "the first burst forgotten";
    EXPECT_EQ(line.sampleBits(second, 1000, 10), "0000000001") << "the last minute stays";
    EXPECT_EQ(line.sampleBits(third, 1000, 10), "0101010101");
}

TEST(SimTransmitter, DivisorZeroSendsAsTheLargestDivisor) {
    EXPECT_EQ(uart::halfBitsNs(2, 0), uart::halfBitsNs(2 * 65536, 1));
}

}  // namespace
}  // namespace kv
