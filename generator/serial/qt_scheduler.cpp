#include "generator/serial/qt_scheduler.h"
#include "core/clock.h"

#include <QTimer>

#include <chrono>

namespace kv {

QtScheduler::QtScheduler(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

QtScheduler::~QtScheduler() = default;

Scheduler::Ticket QtScheduler::callAt(std::int64_t atNs, std::function<void()> action) {
    const Ticket ticket = next_++;
    Entry& entry = entries_[ticket];
    entry.atNs = atNs;
    entry.action = std::move(action);
    entry.timer = std::make_unique<QTimer>();
    entry.timer->setSingleShot(true);
    entry.timer->setTimerType(Qt::PreciseTimer);
    connect(entry.timer.get(), &QTimer::timeout, this, [this, ticket] { fire(ticket); });
    arm(entry);
    return ticket;
}

void QtScheduler::cancel(Ticket ticket) {
    entries_.erase(ticket);
}

void QtScheduler::arm(Entry& entry) {
    const std::int64_t remainingNs = entry.atNs - clock_.nowNs();
    // Whole milliseconds, rounded up: the timer may wake late, never early.
    const std::int64_t ms = remainingNs <= 0 ? 0 : (remainingNs + kNsPerMs - 1) / kNsPerMs;
    entry.timer->start(std::chrono::milliseconds(ms));
}

void QtScheduler::fire(Ticket ticket) {
    const auto it = entries_.find(ticket);
    if (it == entries_.end()) return;
    if (clock_.nowNs() < it->second.atNs) {
        arm(it->second);
        return;
    }
    std::function<void()> action = std::move(it->second.action);
    // The timer is the sender of this very call: let Qt finish with it before it goes.
    it->second.timer.release()->deleteLater();
    entries_.erase(it);
    action();
}

}  // namespace kv
