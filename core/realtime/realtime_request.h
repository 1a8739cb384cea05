#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/scheduling.h"

namespace kv {

// The SCHED_FIFO priority the time-keeping threads ask for: above every ordinary program, below
// the audio servers that RealtimeKit serves at up to 20.
inline constexpr int kTimeKeepingPriority = 10;
// The most CPU time a real-time thread of Kvillar may take without sleeping, in µs (RealtimeKit's
// own ceiling). A tick takes microseconds; a thread that ran this long never sleeps, and the
// kernel stops the program (SIGXCPU, then SIGKILL) instead of letting it freeze the desktop.
inline constexpr std::uint64_t kRealtimeCpuLimitUs = 200'000;
// How much memory the record may lock, in bytes, where the program may raise its own limit.
inline constexpr std::uint64_t kLockedMemoryAllowance = 64ull << 20;

// The system calls behind real-time scheduling, as a seam: tests play the kernel's refusals.
class RealtimeSystem {
  public:
    // A resource limit; kUnlimited stands for RLIM_INFINITY.
    struct Limit {
        std::uint64_t soft = 0;
        std::uint64_t hard = 0;
        bool operator==(const Limit&) const = default;
    };
    static constexpr std::uint64_t kUnlimited = UINT64_MAX;

    virtual ~RealtimeSystem() = default;
    virtual Limit cpuTimeLimit() = 0;              // RLIMIT_RTTIME, µs
    virtual int setCpuTimeLimit(Limit limit) = 0;  // 0 or errno
    virtual Limit priorityLimit() = 0;             // RLIMIT_RTPRIO
    virtual int setPriorityLimit(Limit limit) = 0;
    virtual Limit lockedMemoryLimit() = 0;  // RLIMIT_MEMLOCK, bytes
    virtual int setLockedMemoryLimit(Limit limit) = 0;
    // CAP_SYS_NICE is effective: any priority may be set, whatever RLIMIT_RTPRIO says.
    virtual bool maySetAnyPriority() = 0;
    // SCHED_FIFO at this priority for the calling thread, not passed on to child processes.
    // 0 or errno.
    virtual int setFifo(int priority) = 0;
    virtual std::uint64_t threadId() = 0;  // the calling thread's kernel id
    virtual int lockMemory(const void* data, std::size_t size) = 0;  // 0 or errno
};

// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus), as a seam: tests fake its
// answers. An error is given by its D-Bus name and message.
class RealtimeKit {
  public:
    struct Reply {
        bool ok = false;
        std::int64_t value = 0;
        std::string errorName;  // "org.freedesktop.DBus.Error.ServiceUnknown", or an errno name
        std::string message;
    };
    virtual ~RealtimeKit() = default;
    virtual Reply maxRealtimePriority() = 0;  // the property MaxRealtimePriority
    virtual Reply cpuTimeLimitMaxUs() = 0;    // the property RTTimeUSecMax
    virtual Reply makeThreadRealtime(std::uint64_t thread, std::uint32_t priority) = 0;
};

// RealtimeKit's refusal in the program's words.
std::string realtimeKitRefusal(const RealtimeKit::Reply& reply);

// Decides and asks for the scheduling of the time-keeping threads: SCHED_FIFO set directly where
// RLIMIT_RTPRIO or CAP_SYS_NICE allows it, otherwise asked of RealtimeKit, and the ordinary
// scheduler with the reason where neither grants it. RLIMIT_RTTIME is bounded before any thread
// is made real-time. Thread-safe: threads ask as they start.
class RealtimeRequest {
  public:
    // `kit` is made when first needed (a bus connection costs only when asked); none: no
    // RealtimeKit to ask.
    using KitFactory = std::unique_ptr<RealtimeKit> (*)();
    RealtimeRequest(std::unique_ptr<RealtimeSystem> system, KitFactory kitFactory);
    RealtimeRequest(std::unique_ptr<RealtimeSystem> system, std::unique_ptr<RealtimeKit> kit);
    ~RealtimeRequest();

    // At start-up, before the capabilities are given up: what CAP_SYS_NICE allows now is kept as
    // RLIMIT_RTPRIO (and room to lock the record as RLIMIT_MEMLOCK), so that it outlasts them;
    // RLIMIT_RTTIME is bounded. Asked again, it does nothing.
    void prepare();
    // Real time for the calling thread, or why not. Calls prepare() when nobody did.
    Scheduling requestForThisThread();
    // What the last thread that asked got; Unknown before any asked.
    Scheduling last() const;
    // CAP_SYS_NICE is the process's only way to real time (its limit could not be raised to
    // stand in for it): giving up the capabilities should keep this one.
    bool needsSysNice() const;
    // Locks the memory where allowed, else writes a byte of each page so that no page fault is
    // left for a tick; true when locked.
    bool holdInMemory(void* data, std::size_t size);

  private:
    void prepareLocked();
    bool boundCpuTime(std::uint64_t limitUs, std::string& reason);
    // RealtimeKit's limits, asked once; false with the reason when it cannot be asked.
    bool kitLimits(std::string& reason);

    std::unique_ptr<RealtimeSystem> system_;
    KitFactory kitFactory_ = nullptr;
    std::unique_ptr<RealtimeKit> kit_;
    mutable std::mutex mutex_;
    bool prepared_ = false;
    bool needsSysNice_ = false;
    // Set directly: the priority the limits allow (0: not at all), and why not.
    int directPriority_ = 0;
    std::string directRefusal_;
    // RealtimeKit's answers, once asked.
    bool kitAsked_ = false;
    std::optional<int> kitPriority_;
    std::uint64_t kitCpuTimeUs_ = 0;
    std::string kitRefusal_;
    Scheduling last_;
};

std::unique_ptr<RealtimeSystem> makeLinuxRealtimeSystem();
// RealtimeKit over sd-bus on the system bus.
std::unique_ptr<RealtimeKit> makeRealtimeKitClient();

}  // namespace kv
