#pragma once

namespace kv {

// A file descriptor that becomes readable when raised, from any thread, until cleared: how a
// thread that gathers something tells a consumer sleeping in poll() (or a QSocketNotifier) that
// there is something to take, so that the consumer need not look on a timer. Without an
// eventfd (none could be made) fd() is -1 and the consumer has to look on a timer after all.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    int fd() const { return fd_; }
    void raise();
    // Called by the consumer before it takes what there is, so that a raise after it is seen.
    void clear();

  private:
    int fd_ = -1;
};

}  // namespace kv
