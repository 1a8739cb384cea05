/*
 * Wraps a recursive pthread mutex with priority inheritance and hands out the one instance the
 * program shares.
 */
#include "core/instrument_lock.h"

#include <cstdlib>

namespace kv {

PriorityInheritingMutex::PriorityInheritingMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // Without it nothing is guarded: there is no way on without one.
    if (pthread_mutex_init(&mutex_, &attributes) != 0) std::abort();
    pthread_mutexattr_destroy(&attributes);
}

PriorityInheritingMutex::~PriorityInheritingMutex() {
    pthread_mutex_destroy(&mutex_);
}

void PriorityInheritingMutex::lock() {
    pthread_mutex_lock(&mutex_);
}

bool PriorityInheritingMutex::try_lock() {
    // For the thread that already holds it this succeeds too, and each success needs its own
    // unlock.
    return pthread_mutex_trylock(&mutex_) == 0;
}

void PriorityInheritingMutex::unlock() {
    pthread_mutex_unlock(&mutex_);
}

PriorityInheritingMutex& instrumentLock() {
    // Built on the first call, by one thread only even when several arrive together.
    static PriorityInheritingMutex lock;
    return lock;
}

}  // namespace kv
