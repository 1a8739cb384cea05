/*
 * Checks how a thread gets real-time scheduling, against a fake kernel and a fake RealtimeKit held
 * by FakeRealtime. Each test sets what the two allow, builds a request from them and compares the
 * result with what the fakes recorded. The order under test is to bound the time without sleep
 * first, then set FIFO directly where a limit or capability permits, then ask RealtimeKit, and
 * otherwise stay at normal priority with a reason. prepare is the earlier step that turns
 * privileges into limits while the process still has them.
 */
#include "core/realtime/realtime_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scheduling.h"
#include "tests/support/fake_realtime.h"

namespace {

using kv::RealtimeKit;
using kv::RealtimeSystem;
using kv::Scheduling;
using kv::test::FakeRealtime;

constexpr std::uint64_t kUnlimited = RealtimeSystem::kUnlimited;

// prepare raises the priority limit to 10 while the capability is there, and the later request
// succeeds on that limit alone.
TEST(RealtimeRequest, RootKeepsWhatItsCapabilityAllowsAsALimitAndSetsFifoItself) {
    FakeRealtime rt;
    rt.kernel->sysNice = true;
    rt.kernel->mayRaiseHardLimits = true;
    auto request = rt.request();
    request->prepare();
    EXPECT_EQ(rt.kernel->priority, (RealtimeSystem::Limit{10, 10}));
    EXPECT_EQ(rt.kernel->cpuTime, (RealtimeSystem::Limit{200'000, 200'000}))
        << "a thread that never sleeps is stopped by the kernel";
    // The allowance for locked memory is raised in the same step, since it too depends on the
    // right to raise hard limits.
    EXPECT_GE(rt.kernel->lockedMemory.soft, kv::kLockedMemoryAllowance);
    EXPECT_FALSE(request->needsSysNice());
    // The capabilities are gone by the time a thread starts: the limit allows it.
    rt.kernel->sysNice = false;
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(10));
    EXPECT_EQ(rt.kernel->fifoSet, std::vector<int>{10});
    EXPECT_EQ(rt.kit->propertyAsks, 0) << "RealtimeKit is not asked when nothing needs it";
    EXPECT_EQ(request->last(), Scheduling::realtime(10));
}

// The priority limit cannot be raised here, so the permission exists only as the capability, and
// dropping it would lose real time.
TEST(RealtimeRequest, RootWithoutTheRightToRaiseLimitsKeepsCapSysNice) {
    FakeRealtime rt;  // a container's root: CAP_SYS_NICE, but no CAP_SYS_RESOURCE
    rt.kernel->sysNice = true;
    auto request = rt.request();
    request->prepare();
    EXPECT_TRUE(request->needsSysNice());
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(10));
}

TEST(RealtimeRequest, ALimitsEntryForTheUsersGroupIsUsedUpToItsPriority) {
    FakeRealtime rt;  // /etc/security/limits.d: @audio - rtprio 5
    // Soft and hard limit, in that order. The usual priority of 10 is cut to the 5 allowed here.
    rt.kernel->priority = {5, 5};
    auto request = rt.request();
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(5));
    EXPECT_EQ(rt.kernel->fifoSet, std::vector<int>{5});
    // A lower priority obtained directly is preferred to asking RealtimeKit for the full one.
    EXPECT_TRUE(rt.kit->calls.empty());
}

// An ordinary user: no capability, RLIMIT_RTPRIO 0, RealtimeKit installed (its defaults).
TEST(RealtimeRequest, AnOrdinaryUserGetsRealTimeFromRealtimeKit) {
    FakeRealtime rt;
    auto request = rt.request();
    const Scheduling got = request->requestForThisThread();
    EXPECT_EQ(got, Scheduling::realtime(10));
    ASSERT_EQ(rt.kit->calls.size(), 1u);
    EXPECT_EQ(rt.kit->calls[0].thread, 4242u) << "the kernel's id of the calling thread";
    EXPECT_EQ(rt.kit->calls[0].priority, 10u);
    EXPECT_LE(rt.kit->calls[0].cpuTimeHardLimit, 200'000u)
        << "RealtimeKit serves only a process whose RLIMIT_RTTIME is within its own";
    // The next thread asks again, for itself; the limits are not asked twice.
    rt.kernel->thread = 4243;
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(10));
    ASSERT_EQ(rt.kit->calls.size(), 2u);
    EXPECT_EQ(rt.kit->calls[1].thread, 4243u);
    // The first request reads two properties, the priority ceiling and the time ceiling. The
    // second reuses the answers, so the total stays 2.
    EXPECT_EQ(rt.kit->propertyAsks, 2);
}

// Both ceilings lie under the request's own values, so the smaller wins each time: 5 instead of 10
// for the priority, 50'000 instead of 200'000 for the time.
TEST(RealtimeRequest, RealtimeKitsOwnCeilingsAreKept) {
    FakeRealtime rt;
    rt.kit->maxPriority.value = 5;
    rt.kit->cpuTimeMax.value = 50'000;
    auto request = rt.request();
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(5));
    // The hard limit has to come down along with the soft one, as RealtimeKit judges a process by
    // its hard limit.
    EXPECT_EQ(rt.kernel->cpuTime, (RealtimeSystem::Limit{50'000, 50'000}));
    EXPECT_EQ(rt.kit->calls.at(0).priority, 5u);
}

// A limit that permits FIFO is no guarantee, so an error from the call itself must lead on to
// RealtimeKit rather than end the attempt.
TEST(RealtimeRequest, FifoRefusedDespiteTheLimitFallsBackOnRealtimeKit) {
    FakeRealtime rt;  // a cgroup without real-time runtime refuses what the limit allows
    rt.kernel->priority = {10, 10};
    rt.kernel->fifoError = EPERM;
    auto request = rt.request();
    EXPECT_EQ(request->requestForThisThread(), Scheduling::realtime(10));
    EXPECT_EQ(rt.kit->calls.size(), 1u);
}

// One way RealtimeKit can fail: its answer about the priority ceiling, its answer to the request
// for the thread, and the text expected from the two.
struct Refusal {
    const char* what;
    RealtimeKit::Reply maxPriority;
    RealtimeKit::Reply make;
    // False leaves the request with no RealtimeKit to ask.
    bool kitPresent;
    const char* reason;  // in full
};

TEST(RealtimeRequest, EveryRefusalLeavesTheThreadAsItWasAndSaysWhy) {
    // Opens each expected reason: it tells why FIFO could not be set directly, and RealtimeKit's
    // part follows it.
    const std::string noRight = "нет права на SCHED_FIFO (RLIMIT_RTPRIO 0, нет CAP_SYS_NICE); ";
    // The fields are success, value, error name and message. A value of 20 leaves room for the
    // priority of 10.
    const RealtimeKit::Reply ok{true, 20, {}, {}};
    const Refusal cases[] = {
        {"rtkit not installed",
         {false, 0, "org.freedesktop.DBus.Error.ServiceUnknown", "x"},
         ok,
         true,
         "RealtimeKit не установлен (пакет rtkit)"},
        {"no system bus",
         {false, 0, "ENOENT", {}},
         ok,
         true,
         "RealtimeKit недоступен: нет системной шины D-Bus"},
        {"no answer",
         {false, 0, "org.freedesktop.DBus.Error.NoReply", {}},
         ok,
         true,
         "RealtimeKit не ответил"},
        {"rtkit gives no real time",
         {true, 0, {}, {}},
         ok,
         true,
         "RealtimeKit не даёт реального времени (MaxRealtimePriority 0)"},
        {"rtkit refuses the thread",
         ok,
         {false, 0, "org.freedesktop.DBus.Error.AccessDenied", "Operation not permitted"},
         true,
         "RealtimeKit отказал (org.freedesktop.DBus.Error.AccessDenied)"},
        {"nothing to ask", ok, ok, false, "RealtimeKit не спрошен"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // New fakes and a new request for each case, because a request remembers what RealtimeKit
        // answered about its limits.
        FakeRealtime rt;
        rt.kitPresent = c.kitPresent;
        rt.kit->maxPriority = c.maxPriority;
        rt.kit->make = c.make;
        auto request = rt.request();
        const Scheduling got = request->requestForThisThread();
        EXPECT_EQ(got, Scheduling::normal(noRight + c.reason));
        // No refusal may leave a FIFO call behind, not even a failed attempt at another priority.
        EXPECT_TRUE(rt.kernel->fifoSet.empty());
        EXPECT_EQ(kv::schedulingText(got), "обычный приоритет: " + noRight + c.reason);
    }
}

TEST(RealtimeRequest, RealtimeKitThatIsNotThereIsAskedOnlyOnce) {
    FakeRealtime rt;
    rt.kit->maxPriority = {false, 0, "org.freedesktop.DBus.Error.ServiceUnknown", {}};
    auto request = rt.request();
    request->requestForThisThread();
    request->requestForThisThread();
    // One and not two: after the first property fails the second is not read, and the next
    // thread's request does not try again.
    EXPECT_EQ(rt.kit->propertyAsks, 1);
    EXPECT_EQ(request->last().kind, Scheduling::Kind::Normal);
}

// Here the capability would allow FIFO, but setting the time limit fails. That limit is a
// precondition, so neither FIFO nor RealtimeKit is tried.
TEST(RealtimeRequest, NoRealTimeWhereTheTimeWithoutSleepCannotBeBounded) {
    FakeRealtime rt;
    rt.kernel->sysNice = true;
    rt.kernel->cpuTimeError = EPERM;
    auto request = rt.request();
    const Scheduling got = request->requestForThisThread();
    EXPECT_EQ(got,
              Scheduling::normal("не удалось ограничить время без сна (RLIMIT_RTTIME): нет права"));
    EXPECT_TRUE(rt.kernel->fifoSet.empty())
        << "unbounded, a spinning thread would freeze the desktop";
    EXPECT_TRUE(rt.kit->calls.empty());
}

// The soft limit of 20'000 is already stricter than 200'000 and stays, while the unlimited hard
// one is brought down to 200'000.
TEST(RealtimeRequest, ALowerTimeLimitSetBeforeIsKept) {
    FakeRealtime rt;
    rt.kernel->cpuTime = {20'000, kUnlimited};
    rt.kernel->sysNice = true;
    auto request = rt.request();
    request->prepare();
    EXPECT_EQ(rt.kernel->cpuTime, (RealtimeSystem::Limit{20'000, 200'000}));
}

TEST(RealtimeRequest, MemoryNotLockedIsWrittenPageByPage) {
    // Three pages and 10 bytes, so the length is no whole number of pages.
    std::vector<unsigned char> memory(3 * 4096 + 10, 7);
    FakeRealtime rt;
    auto request = rt.request();
    // The fake refuses to lock until lockError is cleared. The result tells whether the memory is
    // locked, not whether the pages were touched.
    EXPECT_FALSE(request->holdInMemory(memory.data(), memory.size()));
    EXPECT_EQ(memory.front(), 7) << "touched, not changed";
    rt.kernel->lockError = 0;
    EXPECT_TRUE(request->holdInMemory(memory.data(), memory.size()));
}

TEST(Scheduling, TextsAndFileKeys) {
    struct Case {
        Scheduling s;
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {Scheduling::realtime(10), "реальное время, приоритет 10", "fifo:10"},
        {Scheduling::normal("нет права"), "обычный приоритет: нет права", "other"},
        {Scheduling{}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::schedulingText(c.s), c.text);
        EXPECT_EQ(kv::schedulingKey(c.s), c.key);
        // The key holds only the kind and the priority, so the reason has to be passed in for the
        // round trip to give an equal value.
        EXPECT_EQ(kv::schedulingFromKey(c.key, c.s.reason), c.s);
    }
    // Rejected are a missing number, 0 and 100 (Linux has FIFO priorities 1 to 99), trailing
    // characters, another policy and capitals. Each gives Unknown instead of the nearest valid
    // value.
    for (const char* bad : {"fifo:", "fifo:0", "fifo:100", "fifo:1x", "rr:10", "FIFO:10"})
        EXPECT_EQ(kv::schedulingFromKey(bad).kind, Scheduling::Kind::Unknown) << bad;
}

}  // namespace
