/*
 * Keeps callbacks in a map ordered by due time, then ticket, so the front entry is the next to run
 * as the clock advances.
 */
#include "generator/serial/fake_scheduler.h"

#include <iterator>

namespace kv {

Scheduler::Ticket FakeScheduler::callAt(std::int64_t atNs, std::function<void()> action) {
    const Ticket ticket = next_++;
    queue_.emplace(std::make_pair(atNs, ticket), std::move(action));
    return ticket;
}

void FakeScheduler::cancel(Ticket ticket) {
    // The key starts with the time, so finding a ticket takes a scan.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->first.second == ticket) {
            queue_.erase(it);
            return;
        }
    }
}

void FakeScheduler::advanceTo(std::int64_t atNs) {
    while (!queue_.empty() && queue_.begin()->first.first <= atNs) {
        auto first = queue_.begin();
        const std::int64_t due = first->first.first;
        std::function<void()> action = std::move(first->second);
        // Removed before it runs, because the action may schedule or cancel; what it adds up to
        // atNs still runs in this loop.
        queue_.erase(first);
        if (due > clock_.nowNs()) clock_.advanceNs(due - clock_.nowNs());
        action();
    }
    if (atNs > clock_.nowNs()) clock_.advanceNs(atNs - clock_.nowNs());
}

std::optional<std::int64_t> FakeScheduler::nextDueNs() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.begin()->first.first;
}

}  // namespace kv
