// The line event path shared by the backends: the queue between two threads, its overflow
// count, and the rule that tells a change the samples did not show.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/line_events.h"
#include "core/spsc_queue.h"

using namespace kv;

// `next` advances only after an accepted push. Round one stores 0 to 3 and is refused 4, which
// then becomes the first item of round two, so a refusal must leave the queue untouched for the
// sequence to stay unbroken.
TEST(SpscQueue, RefusesWhenFullAndKeepsOrderAcrossTheWrap) {
    SpscQueue<int> q(4);
    ASSERT_EQ(q.capacity(), 4u);
    std::vector<int> got;
    int next = 0;
    for (int round = 0; round < 3; ++round) {
        while (q.push(next)) ++next;
        q.popAll([&](int v) { got.push_back(v); });
    }
    ASSERT_EQ(got.size(), 12u) << "four a round, the fifth refused each time";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(SpscQueue, TwoThreadsPassEveryItemInOrder) {
    SpscQueue<std::uint64_t> q(64);
    constexpr std::uint64_t kItems = 200'000;
    // A full queue makes the producer retry the same number, so refusals cost time but lose
    // nothing.
    std::thread producer([&] {
        for (std::uint64_t i = 0; i < kItems;)
            if (q.push(i)) ++i;
    });
    std::uint64_t expected = 0;
    bool inOrder = true;
    while (expected < kItems)
        q.popAll([&](std::uint64_t v) { inOrder = inOrder && v == expected++; });
    producer.join();
    EXPECT_TRUE(inOrder);
}

TEST(LineEventQueue, CountsWhatAFullQueueLosesAndDeliversTheRest) {
    LineEventQueue q(2);
    // The loop index serves as the timestamp. Events 0 and 1 fill the queue; 2, 3 and 4 are
    // dropped and counted, so the oldest survive.
    for (int i = 0; i < 5; ++i) q.push({i, 0, {}, false});
    std::vector<LineEvent> out;
    EXPECT_EQ(q.takeAll(out), 2u);
    EXPECT_EQ(q.overflowed(), 3u);
    EXPECT_EQ(q.delivered(), 2u);
    EXPECT_EQ(out[0].timeNs, 0);
    EXPECT_EQ(out[1].timeNs, 1);
}

// Without counters, a change bit whose level looks the same in both looks reveals a hidden change.
// With counters, the difference is set against what the levels show: DCD going from 5 to 7 at
// equal levels hides two changes.
TEST(HiddenChanges, ChangeBitsAndCountersBeyondWhatTheLooksShow) {
    constexpr std::uint8_t DCD = 0x80, RI = 0x40, DSR = 0x20, CTS = 0x10;
    // These status bits run CTS, DSR, RI, DCD from the lowest, whereas the expected flags run DCD
    // 0x01, DSR 0x02, CTS 0x04, RI 0x08.
    constexpr std::uint8_t dDCD = 0x08, TERI = 0x04, dDSR = 0x02, dCTS = 0x01;
    using C = LineCounts;
    // In the wrap row, 0xFFFFFFFF to 0 is a difference of 1 in unsigned arithmetic, matched by the
    // one visible rise, so nothing is hidden.
    const struct {
        const char* what;
        LineLook before, after;
        std::uint8_t flags;
    } cases[] = {
        {"nothing moved", {DSR, C{}}, {DSR, C{}}, 0},
        {"a visible change with its bit", {0, std::nullopt}, {DSR | dDSR, std::nullopt}, 0},
        {"a bit with equal levels", {0, std::nullopt}, {dDSR, std::nullopt}, 0x02},
        {"CTS pulsed high and back", {CTS, std::nullopt}, {CTS | dCTS, std::nullopt}, 0x04},
        {"DCD: counter 2, visible 0", {0, C{5, 0, 0, 0}}, {0, C{7, 0, 0, 0}}, 0x01},
        {"DCD: counter 1, visible 1", {0, C{5, 0, 0, 0}}, {DCD | dDCD, C{6, 0, 0, 0}}, 0},
        {"DSR: counter 3, visible 1", {0, C{}}, {DSR | dDSR, C{0, 3, 0, 0}}, 0x02},
        {"equal counts, equal levels", {DSR, C{1, 2, 3, 4}}, {DSR, C{1, 2, 3, 4}}, 0},
        {"counters wrap", {0, C{0xFFFFFFFF, 0, 0, 0}}, {DCD, C{0, 0, 0, 0}}, 0},
        {"RI falls: its trailing edge", {RI, std::nullopt}, {TERI, std::nullopt}, 0},
        {"RI rises: no trailing edge", {0, C{}}, {RI, C{}}, 0},
        {"RI low, trailing edge seen", {0, std::nullopt}, {TERI, std::nullopt}, 0x08},
        {"RI rose, a trailing edge too", {0, std::nullopt}, {RI | TERI, std::nullopt}, 0x08},
        {"RI fell, counted twice", {RI, C{0, 0, 0, 1}}, {TERI, C{0, 0, 0, 3}}, 0x08},
        {"RI rose, counted once", {0, C{0, 0, 0, 1}}, {RI, C{0, 0, 0, 2}}, 0x08},
    };
    for (const auto& c : cases) EXPECT_EQ(hiddenChanges(c.before, c.after), c.flags) << c.what;
}

// The last argument says whether RI is counted on trailing edges only. If false, the single count
// is explained by the visible rise; if true, it must come from a fall that neither look showed.
TEST(HiddenChanges, ADeviceThatCountsEveryChangeOfRi) {
    const LineLook before{0, LineCounts{0, 0, 0, 0}}, rose{0x40, LineCounts{0, 0, 0, 1}};
    EXPECT_EQ(hiddenChanges(before, rose, false), 0);
    EXPECT_EQ(hiddenChanges(before, rose, true), 0x08) << "an 8250 would not count the rise";
}
