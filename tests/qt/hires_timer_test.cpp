#include "core/qt/hires_timer.h"

#include "core/failure.h"
#include "core/realtime/time_keeping.h"
#include "tests/support/fake_realtime.h"
#include "tests/support/pump.h"
#include "tests/support/unexpected_boxes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kv::TcsHiResTimer;
using kv::test::pumpFor;
using kv::test::pumpUntil;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A timer ticking into a counter, set up the way the program sets its timers. It notes when its
// first tick was due and when it ran.
struct Ticking {
    TcsHiResTimer timer;
    int ticks = 0;
    std::int64_t firstDeadlineNs = 0;
    std::int64_t firstRunNs = 0;

    explicit Ticking(int intervalMs) {
        timer.setEnabled(false);
        timer.setInterval(intervalMs);
        timer.setResolution(intervalMs);
        timer.setOnTimer([this] { tick(); });
        timer.setEnabled(true);
    }
    void tick() {
        if (++ticks > 1) return;
        firstDeadlineNs = timer.tickDeadlineNs();
        firstRunNs = nowNs();
    }
};

void blockGuiThread(std::chrono::milliseconds span) {
    std::this_thread::sleep_for(span);
}

TEST(HiResTimer, ChangingAPropertyRestartsAndTheSameValueDoesNothing) {
    // A restart counts the periods anew from the change and drops the ticks already due, so the
    // first tick delivered falls due a whole period after the change. Doing nothing keeps the
    // periods counted since the start: the first tick was due a period after the start, before
    // the change. Deadlines say it whatever the load on this machine; the pump only waits.
    // A Resolution that stores what is stored already is the same value: above the Interval,
    // above the coarsest resolution (a burst period of 1500 ms set again), below the finest.
    struct Case {
        const char* change;
        int interval;
        std::function<void(Ticking&)> apply;
        bool restarts;
    };
    const std::vector<Case> cases = {
        {"same Interval", 10, [](Ticking& t) { t.timer.setInterval(10); }, false},
        {"same Enabled", 10, [](Ticking& t) { t.timer.setEnabled(true); }, false},
        {"same Resolution", 10, [](Ticking& t) { t.timer.setResolution(10); }, false},
        {"another handler", 10, [](Ticking& t) { t.timer.setOnTimer([&t] { t.tick(); }); }, false},
        {"Resolution above the Interval", 10, [](Ticking& t) { t.timer.setResolution(50); }, false},
        {"Resolution 1500 again", 1500, [](Ticking& t) { t.timer.setResolution(1500); }, false},
        {"Resolution 0 after 1", 1, [](Ticking& t) { t.timer.setResolution(0); }, false},
        {"other Interval", 10, [](Ticking& t) { t.timer.setInterval(11); }, true},
        {"other Resolution", 10, [](Ticking& t) { t.timer.setResolution(5); }, true},
        {"Enabled off and on", 10,
         [](Ticking& t) {
             t.timer.setEnabled(false);
             t.timer.setEnabled(true);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Ticking t(c.interval);
        blockGuiThread(30ms);  // ticks fall due meanwhile
        const std::int64_t changedAtNs = nowNs();
        c.apply(t);
        ASSERT_TRUE(pumpUntil([&] { return t.ticks >= 1; }, 5s));
        EXPECT_TRUE(t.timer.running());
        const std::int64_t periodNs = t.timer.Interval() * std::int64_t{1'000'000};
        EXPECT_EQ(t.firstDeadlineNs >= changedAtNs + periodNs, c.restarts)
            << "first tick due " << (t.firstDeadlineNs - changedAtNs) / 1000
            << " us after the change";
        EXPECT_GE(t.firstRunNs, t.firstDeadlineNs) << "a tick never runs before it is due";
    }
}

TEST(HiResTimer, ResolutionStoresTheSmallerOfValueAndIntervalWithinTheSupportedRange) {
    struct Case {
        int interval, resolution, stored;
    };
    for (const Case c : {Case{100, 50, 50}, Case{20, 50, 20}, Case{5000, 3000, 1000},
                         Case{100, 0, 1}, Case{100, -5, 1}, Case{0, 10, 1}}) {
        SCOPED_TRACE(testing::Message() << c.interval << " / " << c.resolution);
        TcsHiResTimer timer;
        timer.setInterval(c.interval);
        timer.setResolution(c.resolution);
        EXPECT_EQ(timer.Resolution(), c.stored);
        EXPECT_EQ(timer.Interval(), c.interval);
    }
}

TEST(HiResTimer, RunsOnlyWhenEnabledWithAnIntervalAndAHandler) {
    TcsHiResTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 100);
    EXPECT_EQ(timer.Resolution(), 100);
    EXPECT_FALSE(timer.running()) << "no handler yet";

    int ticks = 0;
    timer.setInterval(0);
    timer.setOnTimer([&] { ++ticks; });
    EXPECT_FALSE(timer.running()) << "Interval 0";
    pumpFor(30ms);
    EXPECT_EQ(ticks, 0);

    timer.setEnabled(false);
    timer.setInterval(5);
    EXPECT_FALSE(timer.running()) << "disabled";

    timer.setEnabled(true);
    EXPECT_TRUE(timer.running());
    timer.setOnTimer({});
    EXPECT_FALSE(timer.running()) << "handler cleared";
    pumpFor(20ms);
    EXPECT_EQ(ticks, 0);
}

TEST(HiResTimer, AnIntervalItCannotServeFailsToStart) {
    for (const int interval : {-1, 1'000'001}) {
        SCOPED_TRACE(interval);
        TcsHiResTimer timer;
        timer.setOnTimer([] {});
        try {
            timer.setInterval(interval);
            ADD_FAILURE() << "started";
        } catch (const kv::Failure& failure) {
            EXPECT_EQ(failure.kind(), "EOutOfResources");
            EXPECT_STREQ(failure.what(), "Not enough timers available");
        }
        EXPECT_FALSE(timer.running());
        EXPECT_EQ(timer.Interval(), interval);

        // Without a handler nothing starts, so nothing fails until one is assigned.
        TcsHiResTimer idle;
        EXPECT_NO_THROW(idle.setInterval(interval));
        EXPECT_THROW(idle.setOnTimer([] {}), kv::Failure);
    }
    TcsHiResTimer longest;
    longest.setOnTimer([] {});
    EXPECT_NO_THROW(longest.setInterval(1'000'000));
    EXPECT_TRUE(longest.running());
}

TEST(HiResTimer, TicksRunOnTheThreadTheTimerLivesIn) {
    TcsHiResTimer timer;
    timer.setInterval(5);
    std::vector<QThread*> threads;
    timer.setOnTimer([&] { threads.push_back(QThread::currentThread()); });
    ASSERT_TRUE(pumpUntil([&] { return threads.size() >= 3; }));
    for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

// With a thread handler each tick runs on the timer's own thread, also while the GUI thread is
// busy, and OnTimer is never queued.
TEST(HiResTimer, AThreadHandlerTicksOnTheTimersOwnThread) {
    TcsHiResTimer timer;
    std::atomic<int> ticks{0}, queued{0};
    std::atomic<bool> onGuiThread{false};
    std::atomic<int> intervalSeen{0};
    const std::thread::id gui = std::this_thread::get_id();
    timer.setEnabled(false);
    timer.setInterval(2);
    timer.setResolution(2);
    timer.setOnTimer([&] { ++queued; });
    timer.setOnThreadTimer([&] {
        if (std::this_thread::get_id() == gui) onGuiThread = true;
        ++ticks;
        intervalSeen = timer.Interval();
        EXPECT_TRUE(timer.tickLatenessNs());
    });
    timer.setEnabled(true);
    blockGuiThread(100ms);  // nothing is queued to it, nothing waits for it
    EXPECT_GE(ticks.load(), 3);
    pumpFor(20ms);
    timer.setEnabled(false);
    EXPECT_EQ(queued.load(), 0);
    EXPECT_FALSE(onGuiThread.load());
    EXPECT_EQ(intervalSeen.load(), 2) << "read on its thread as well";
    const int stopped = ticks;
    pumpFor(20ms);
    EXPECT_EQ(ticks.load(), stopped) << "disabled, it ticks no more";
}

TEST(HiResTimer, TicksMissedWhileTheGuiThreadIsBusyAllArriveBetweenOtherEvents) {
    const auto started = std::chrono::steady_clock::now();
    Ticking t(5);
    blockGuiThread(100ms);  // twenty periods fall due

    // An event queued after the stall runs before the backlog is worked off: ticks are not
    // queued one event per period.
    int ticksWhenOtherEventRan = -1;
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&] { ticksWhenOtherEventRan = t.ticks; }, Qt::QueuedConnection);

    EXPECT_TRUE(pumpUntil([&] { return t.ticks >= 20; })) << t.ticks;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(ticksWhenOtherEventRan, 0);
    EXPECT_LE(ticksWhenOtherEventRan, 2);
    EXPECT_LE(t.ticks, elapsed / 5ms) << "never more than one tick per elapsed period";
}

// A tick knows how late it runs: the backlog after a stall starts at least the stall late, and
// no tick runs before its deadline.
TEST(HiResTimer, EachTickKnowsHowLateItRuns) {
    TcsHiResTimer timer;
    std::vector<std::int64_t> lateness;
    timer.setEnabled(false);
    timer.setInterval(5);
    timer.setResolution(5);
    timer.setOnTimer([&] { lateness.push_back(timer.tickLatenessNs().value_or(-1)); });
    EXPECT_FALSE(timer.tickLatenessNs()) << "not inside a tick";
    timer.setEnabled(true);
    blockGuiThread(60ms);  // the first tick falls due at 5 ms
    ASSERT_TRUE(pumpUntil([&] { return lateness.size() >= 3; }));
    timer.setEnabled(false);
    EXPECT_GE(lateness[0], 55'000'000);
    for (std::int64_t late : lateness) EXPECT_GE(late, 0);
}

// The ticking thread asks for real time as it starts, before its first deadline, and the timer
// tells what it got; a refusal is said once as a remark, and the timer ticks all the same.
TEST(HiResTimer, ItsThreadAsksForRealTimeAsItStarts) {
    struct Restore {
        ~Restore() { kv::test::installGrantedRealtime(); }
    } restore;
    kv::test::FakeRealtime rt;  // an ordinary user, RealtimeKit installed
    kv::setRealtimeRequest(rt.request());
    {
        Ticking t(2);
        ASSERT_TRUE(pumpUntil([&] { return t.ticks >= 1; }));
        EXPECT_EQ(t.timer.scheduling(), kv::Scheduling::realtime(10)) << "asked before a tick";
        ASSERT_EQ(rt.kit->calls.size(), 1u);
        EXPECT_FALSE(kv::timeKeepingRemark());
        t.timer.setEnabled(false);
        EXPECT_EQ(t.timer.scheduling(), kv::Scheduling{}) << "no thread, no scheduling";
    }
    kv::test::FakeRealtime refused;
    refused.kitPresent = false;
    kv::setRealtimeRequest(refused.request());
    Ticking t(2);
    ASSERT_TRUE(pumpUntil([&] { return t.ticks >= 3; }));
    EXPECT_EQ(t.timer.scheduling().kind, kv::Scheduling::Kind::Normal);
    const auto remark = kv::timeKeepingRemark();
    ASSERT_TRUE(remark);
    EXPECT_NE(remark->find("обычным приоритетом (нет права на SCHED_FIFO"), std::string::npos)
        << *remark;
}

TEST(HiResTimer, StoppingDiscardsTicksAlreadyDue) {
    Ticking t(5);
    blockGuiThread(50ms);
    t.timer.setEnabled(false);
    pumpFor(30ms);
    EXPECT_EQ(t.ticks, 0);

    // Destroyed with ticks still queued: they go with it.
    auto doomed = std::make_unique<Ticking>(5);
    blockGuiThread(30ms);
    doomed.reset();
    pumpFor(20ms);
}

// A failure that recurs on every tick opens its box once: while the box is open (its event loop
// delivers the ticks) and after OK, until a user action ends the episode.
TEST(HiResTimer, AFailingTickIsReportedOncePerEpisodeAndTicksGoOn) {
    int ticks = 0;
    int boxes = 0;
    int boxesWhileFirstOpen = 0;
    int ticksWhileFirstOpen = 0;
    std::vector<std::string> texts;
    FailurePresenterScope recorder([&](const std::string& text) {
        texts.push_back(text);
        if (++boxes > 1) return;
        // The modal box runs its own event loop: ticks keep arriving and keep failing.
        const int before = ticks;
        pumpFor(60ms);
        ticksWhileFirstOpen = ticks - before;
        boxesWhileFirstOpen = boxes;
    });

    TcsHiResTimer timer;
    timer.setInterval(5);
    timer.setOnTimer([&] {
        ++ticks;
        kv::failRangeCheck();
    });
    ASSERT_TRUE(pumpUntil([&] { return boxes >= 1 && ticksWhileFirstOpen > 0; }));
    const int afterOk = ticks;
    ASSERT_TRUE(pumpUntil([&] { return ticks >= afterOk + 5; }));
    EXPECT_EQ(boxes, 1) << "the ticks after OK raise the same failure";

    kv::guardedUserAction([] {});
    ASSERT_TRUE(pumpUntil([&] { return boxes >= 2; }));
    timer.setEnabled(false);

    EXPECT_GE(ticksWhileFirstOpen, 3);
    EXPECT_EQ(boxesWhileFirstOpen, 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"Range check error.", "Range check error."}));
}

}  // namespace
