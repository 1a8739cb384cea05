// The kernel's side of real-time scheduling: resource limits, SCHED_FIFO, the thread id, mlock.
#include <pthread.h>
#include <sched.h>
#include <sys/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "core/realtime/realtime_request.h"

namespace kv {

namespace {

using Limit = RealtimeSystem::Limit;

// Keeps "no limit" the largest value, so that callers can clamp limits with plain min and max.
std::uint64_t fromRlim(rlim_t v) {
    return v == RLIM_INFINITY ? RealtimeSystem::kUnlimited : static_cast<std::uint64_t>(v);
}
rlim_t toRlim(std::uint64_t v) {
    return v == RealtimeSystem::kUnlimited ? RLIM_INFINITY : static_cast<rlim_t>(v);
}

// A failed read gives 0 for both limits, which for RLIMIT_RTPRIO means no priority is allowed.
Limit getLimit(int resource) {
    rlimit r{};
    if (::getrlimit(resource, &r) != 0) return {};
    return {fromRlim(r.rlim_cur), fromRlim(r.rlim_max)};
}

// errno is read only after a failure, since a successful call may leave an old value there.
int setLimit(int resource, Limit limit) {
    const rlimit r{toRlim(limit.soft), toRlim(limit.hard)};
    return ::setrlimit(resource, &r) == 0 ? 0 : errno;
}

class LinuxRealtimeSystem final : public RealtimeSystem {
  public:
    Limit cpuTimeLimit() override { return getLimit(RLIMIT_RTTIME); }
    int setCpuTimeLimit(Limit limit) override { return setLimit(RLIMIT_RTTIME, limit); }
    Limit priorityLimit() override { return getLimit(RLIMIT_RTPRIO); }
    int setPriorityLimit(Limit limit) override { return setLimit(RLIMIT_RTPRIO, limit); }
    Limit lockedMemoryLimit() override { return getLimit(RLIMIT_MEMLOCK); }
    int setLockedMemoryLimit(Limit limit) override { return setLimit(RLIMIT_MEMLOCK, limit); }

    // Asks for the effective set, the one the kernel checks: a capability merely permitted does
    // not count. If the set cannot be read the answer is no, and the caller goes by RLIMIT_RTPRIO.
    bool maySetAnyPriority() override {
        cap_t caps = ::cap_get_proc();
        if (!caps) return false;
        cap_flag_value_t value = CAP_CLEAR;
        const bool known = ::cap_get_flag(caps, CAP_SYS_NICE, CAP_EFFECTIVE, &value) == 0;
        ::cap_free(caps);
        return known && value == CAP_SET;
    }

    // Unlike the calls above, pthread_setschedparam returns the error number itself and does not
    // report through errno.
    int setFifo(int priority) override {
        const sched_param param{priority};
        // A program started from a real-time thread must not inherit its priority.
        return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
    }

    // The kernel's id, not pthread_self(): RealtimeKit is another process, where a pthread handle
    // means nothing.
    std::uint64_t threadId() override { return static_cast<std::uint64_t>(::gettid()); }

    int lockMemory(const void* data, std::size_t size) override {
        return ::mlock(data, size) == 0 ? 0 : errno;
    }
};

}  // namespace

std::unique_ptr<RealtimeSystem> makeLinuxRealtimeSystem() {
    return std::make_unique<LinuxRealtimeSystem>();
}

}  // namespace kv
