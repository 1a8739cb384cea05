#include "generator/serial/qt_scheduler.h"
#include "core/clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

namespace kv {
namespace {

TEST(QtScheduler, RunsEachActionOnceInTimeOrderNeverEarly) {
    SteadyClock clock;
    QtScheduler scheduler(clock);
    std::vector<int> order;
    std::vector<std::int64_t> ranAt(4, 0);
    auto record = [&](int id) {
        return [&, id] {
            order.push_back(id);
            ranAt[static_cast<std::size_t>(id)] = clock.nowNs();
        };
    };
    const std::int64_t t0 = clock.nowNs();
    scheduler.callAt(t0 + 30 * kNsPerMs, record(2));
    scheduler.callAt(t0 + 10 * kNsPerMs, record(1));
    const auto cancelled = scheduler.callAt(t0 + 20 * kNsPerMs, record(3));
    scheduler.callAt(t0 - 5 * kNsPerMs, record(0));  // already due: runs soon, not from callAt
    scheduler.cancel(cancelled);
    EXPECT_TRUE(order.empty());

    // A loaded machine may run the actions late, never early: wait for the last one (bounded),
    // then past the cancelled one's moment, so a cancelled action that ran would be seen.
    QElapsedTimer waited;
    waited.start();
    while (order.size() < 3 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    while (clock.nowNs() < t0 + 40 * kNsPerMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();

    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(ranAt[1], t0 + 10 * kNsPerMs);
    EXPECT_GE(ranAt[2], t0 + 30 * kNsPerMs);
}

}  // namespace
}  // namespace kv
