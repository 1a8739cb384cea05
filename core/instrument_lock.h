#pragma once

#include <pthread.h>

namespace kv {

// A mutex whose owner runs at the priority of the most urgent thread waiting for it, so that a
// real-time sampling thread waiting on the GUI thread is not held back by whatever else runs at
// the GUI thread's priority (priority inheritance). Recursive: the sampling tick holds it and
// the register operations it calls take it again. Meets Lockable.
class PriorityInheritingMutex {
  public:
    PriorityInheritingMutex();
    ~PriorityInheritingMutex();
    PriorityInheritingMutex(const PriorityInheritingMutex&) = delete;
    PriorityInheritingMutex& operator=(const PriorityInheritingMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

  private:
    pthread_mutex_t mutex_;
};

// The instrument's lock: it guards InstrumentState and the UART backend (and the analyzer engine
// the sampling thread runs) between the sampling thread and the GUI thread. Whoever takes it
// keeps it for a few register operations or a copy of a few samples, never across a box or a
// dialog.
PriorityInheritingMutex& instrumentLock();

}  // namespace kv
