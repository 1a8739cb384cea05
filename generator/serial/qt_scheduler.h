#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "core/clock.h"
#include "generator/serial/scheduler.h"

class QTimer;

namespace kv {

// The program's scheduler: precise single-shot Qt timers on the thread that owns it (the GUI
// thread). A timer that wakes before the clock reaches the due time is re-armed for the rest,
// so an action never runs early by the injected clock.
class QtScheduler final : public QObject, public Scheduler {
  public:
    explicit QtScheduler(const Clock& clock, QObject* parent = nullptr);
    ~QtScheduler() override;

    Ticket callAt(std::int64_t atNs, std::function<void()> action) override;
    void cancel(Ticket ticket) override;

  private:
    struct Entry {
        std::int64_t atNs;
        std::function<void()> action;
        std::unique_ptr<QTimer> timer;
    };
    void arm(Entry& entry);
    void fire(Ticket ticket);

    const Clock& clock_;
    Ticket next_ = 1;
    std::map<Ticket, Entry> entries_;
};

}  // namespace kv
