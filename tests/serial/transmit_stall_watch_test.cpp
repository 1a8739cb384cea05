#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/transmit_stall_watch.h"
#include "tests/support/held_channel.h"

namespace kv {
namespace {
constexpr std::int64_t kGrace = TransmitStallWatch::kGraceMs * kNsPerMs;

using test::HeldChannel;

struct StallWatch : ::testing::Test {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    std::vector<bool> said;
    // 1 ms of line time per byte.
    TransmitStallWatch watch{clock, scheduler, [](std::size_t bytes) { return bytes * kNsPerMs; },
                             [this](bool stalled) { said.push_back(stalled); }};
};

TEST_F(StallWatch, ADeviceThatNeverSendsIsNoticedGracePastItsWireTime) {
    clock.advanceMs(500);
    watch.sent(100);
    scheduler.advanceNs(100 * kNsPerMs + kGrace - 1);
    EXPECT_EQ(said, std::vector<bool>{});
    scheduler.advanceNs(1);
    EXPECT_EQ(said, std::vector<bool>{true});
    scheduler.advanceMs(60'000);
    EXPECT_EQ(said, std::vector<bool>{true}) << "said once";
    watch.settled();
    EXPECT_EQ(said, (std::vector<bool>{true, false}));
    watch.settled();
    EXPECT_EQ(said, (std::vector<bool>{true, false}));
}

TEST_F(StallWatch, SendsThatEndInTimeSayNothing) {
    for (int i = 0; i < 50; ++i) {
        watch.sent(220);
        scheduler.advanceMs(220 + TransmitStallWatch::kGraceMs - 1);
        watch.settled();
    }
    scheduler.advanceMs(60'000);
    EXPECT_EQ(said, std::vector<bool>{});
}

// Bursts keep coming into a device that sends nothing: each adds its wire time, but the alarm
// counts from the first, so it goes off all the same.
TEST_F(StallWatch, BurstsIntoAStalledDeviceAreNoticedToo) {
    for (int burst = 0; burst < 40 && said.empty(); ++burst) {
        watch.sent(100);
        scheduler.advanceMs(250);
    }
    EXPECT_EQ(said, std::vector<bool>{true});
    EXPECT_LE(clock.nowNs(), 5000 * kNsPerMs) << "20 bursts: 2 s of line time + the grace";
}

// The serial component tells the watch of every send, and of each end of what was in flight.
TEST_F(StallWatch, TheSerialComponentReportsSendsAndTheirEnd) {
    auto channel = std::make_unique<HeldChannel>();
    HeldChannel& device = *channel;
    ThgComm comm(std::move(channel));
    comm.setTransmitWatch(&watch);
    comm.setOnCommEvent([] {});
    comm.open();

    const std::function<void()> ends[] = {
        [&] { device.txEmpty(); },
        [&] { comm.flushOutBuffer(); },
        [&] { comm.close(); },
        [&] { device.failure(Failure("FireOnCommEvent failed")); },
    };
    for (const auto& end : ends) {
        said.clear();
        comm.open();
        comm.sendString(std::string(10, 'U'));
        scheduler.advanceNs(10 * kNsPerMs + kGrace);
        ASSERT_EQ(said, std::vector<bool>{true});
        end();
        EXPECT_EQ(said, (std::vector<bool>{true, false}));
        EXPECT_EQ(scheduler.pending(), 0u);
    }
    comm.setTransmitWatch(nullptr);
}

TEST(FrameTime, IsTheFramesAtTheProgrammedRate) {
    // 10 bits a frame (8N1) at 115.2 bit/s; 12 bits (8E2) at 16457 bit/s; 7.5 bits (5N1.5).
    EXPECT_EQ(frameTimeNs(220, 1000, 0x03), 220LL * 10 * 1000 * 1'000'000'000 / 115200);
    EXPECT_EQ(frameTimeNs(3, 7, 0x1F), 3LL * 12 * 7 * 1'000'000'000 / 115200);
    EXPECT_EQ(frameTimeNs(2, 1, 0x04), 2LL * 15 * 1'000'000'000 / (2 * 115200));
    EXPECT_EQ(frameTimeNs(0, 1000, 0x03), 0);
}

}  // namespace
}  // namespace kv
