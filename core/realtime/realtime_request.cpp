/*
 * Gets SCHED_FIFO for the calling thread, trying the direct system call first and RealtimeKit
 * second; when both refuse, the thread stays on the ordinary scheduler and the two reasons are
 * joined. RLIMIT_RTTIME is bounded before either attempt, and a failure there ends the request.
 * One-time preparation turns a capability held now into limits that outlast it, and runs ahead of
 * the first request if nobody called it earlier. RealtimeKit's limits are asked once and the
 * outcome, good or bad, is kept for later threads.
 */
#include "core/realtime/realtime_request.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/translate.h"

namespace kv {

namespace {

using Limit = RealtimeSystem::Limit;

std::string errorText(int error) {
    switch (error) {
        case EPERM:
            return translate("RealtimeRequest", "нет права");
        case EINVAL:
            return translate("RealtimeRequest", "ядро не принимает такой приоритет");
        default: {
            // The system's own description is English: name the error instead.
            const char* name = ::strerrorname_np(error);
            return withArguments(translate("RealtimeRequest", "системная ошибка %1 (%2)"),
                                 {name ? name : "", std::to_string(error)});
        }
    }
}

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Names arrive in two forms, D-Bus error names from the bus and errno names from the client's own
// failures, so each case lists both where both can occur.
std::string realtimeKitRefusal(const RealtimeKit::Reply& reply) {
    const std::string& name = reply.errorName;
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return translate("RealtimeRequest", "RealtimeKit не установлен (пакет rtkit)");
    if (name == "ENOENT" || name == "ECONNREFUSED" ||
        name == "org.freedesktop.DBus.Error.FileNotFound" ||
        name == "org.freedesktop.DBus.Error.NoServer")
        return translate("RealtimeRequest", "RealtimeKit недоступен: нет системной шины D-Bus");
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "ETIMEDOUT" ||
        name == "org.freedesktop.DBus.Error.Timeout")
        return translate("RealtimeRequest", "RealtimeKit не ответил");
    // Only the ending is compared, so that an error under any service's own prefix is recognised
    // too.
    if (endsWith(name, ".AccessDenied") || endsWith(name, ".NotAuthorized") || name == "EPERM" ||
        name == "EACCES")
        return withArguments(translate("RealtimeRequest", "RealtimeKit отказал (%1)"), {name});
    return name.empty()
               ? translate("RealtimeRequest", "RealtimeKit отказал")
               : withArguments(translate("RealtimeRequest", "RealtimeKit отказал (%1)"), {name});
}

RealtimeRequest::RealtimeRequest(std::unique_ptr<RealtimeSystem> system, KitFactory kitFactory)
    : system_(std::move(system)), kitFactory_(kitFactory) {}

RealtimeRequest::RealtimeRequest(std::unique_ptr<RealtimeSystem> system,
                                 std::unique_ptr<RealtimeKit> kit)
    : system_(std::move(system)), kit_(std::move(kit)) {}

RealtimeRequest::~RealtimeRequest() = default;

void RealtimeRequest::prepare() {
    std::lock_guard lock(mutex_);
    prepareLocked();
}

// The caller holds mutex_. It is not recursive, so requestForThisThread() must call this and not
// prepare().
void RealtimeRequest::prepareLocked() {
    if (prepared_) return;
    prepared_ = true;
    if (system_->maySetAnyPriority()) {
        // The capability goes with the others; the limit stays, and allows the same.
        const Limit now = system_->priorityLimit();
        // Raises, never lowers: limits of 0 and 50 become 10 and 50, and an unlimited one stays
        // so.
        const auto at = [](std::uint64_t v) {
            return std::max<std::uint64_t>(v, kTimeKeepingPriority);
        };
        const Limit wanted{at(now.soft), at(now.hard)};
        if (wanted != now && system_->setPriorityLimit(wanted) != 0) {
            // Raising the hard limit takes CAP_SYS_RESOURCE, which a container may withhold
            // from root: the soft one up to the hard, and else the capability stays.
            const Limit soft{
                std::min<std::uint64_t>(std::max(now.soft, now.hard), kTimeKeepingPriority),
                now.hard};
            // With limits of 0 and 5 the soft one becomes 5. That is still below 10, so the limit
            // read back afterwards marks the capability as needed.
            if (soft.soft > now.soft) system_->setPriorityLimit(soft);
            needsSysNice_ = system_->priorityLimit().soft < kTimeKeepingPriority;
        }
        // A failure here is ignored: holdInMemory() then falls back to touching the pages.
        const Limit memory = system_->lockedMemoryLimit();
        if (memory.soft < kLockedMemoryAllowance)
            system_->setLockedMemoryLimit({std::max(memory.soft, kLockedMemoryAllowance),
                                           std::max(memory.hard, kLockedMemoryAllowance)});
    }
    // The reason is dropped because each request bounds the time again and reports a failure
    // itself.
    std::string ignored;
    boundCpuTime(kRealtimeCpuLimitUs, ignored);
}

// Only ever lowers the limits. Unlimited ones become 200000 and 200000; a later call with 100000
// lowers both again, while a hard limit already at or below the bound needs no call. An
// unprivileged process cannot raise a hard limit back, so a bound once set stays.
bool RealtimeRequest::boundCpuTime(std::uint64_t limitUs, std::string& reason) {
    const Limit now = system_->cpuTimeLimit();
    const std::uint64_t bound = std::min(limitUs, now.hard);
    if (now.hard <= bound && now.soft <= bound) return true;
    const int error = system_->setCpuTimeLimit({std::min(now.soft, bound), bound});
    if (error == 0) return true;
    reason = withArguments(
        translate("RealtimeRequest", "не удалось ограничить время без сна (RLIMIT_RTTIME): %1"),
        {errorText(error)});
    return false;
}

bool RealtimeRequest::kitLimits(std::string& reason) {
    if (!kitAsked_) {
        // Set before asking, so that a failure is remembered too and later threads do not each
        // wait for the bus again.
        kitAsked_ = true;
        if (!kit_ && kitFactory_) kit_ = kitFactory_();
        if (!kit_) {
            kitRefusal_ = translate("RealtimeRequest", "RealtimeKit не спрошен");
        } else if (const RealtimeKit::Reply priority = kit_->maxRealtimePriority(); !priority.ok) {
            kitRefusal_ = realtimeKitRefusal(priority);
        } else if (priority.value < 1) {
            kitRefusal_ = withArguments(
                translate("RealtimeRequest", "RealtimeKit не даёт реального времени (%1 %2)"),
                {"MaxRealtimePriority", std::to_string(priority.value)});
        } else if (const RealtimeKit::Reply cpu = kit_->cpuTimeLimitMaxUs(); !cpu.ok) {
            kitRefusal_ = realtimeKitRefusal(cpu);
        } else if (cpu.value < 1) {
            kitRefusal_ = withArguments(
                translate("RealtimeRequest", "RealtimeKit не даёт реального времени (%1 %2)"),
                {"RTTimeUSecMax", std::to_string(cpu.value)});
        } else {
            // RealtimeKit serves only a process whose time without sleep is bounded to its own.
            kitCpuTimeUs_ = static_cast<std::uint64_t>(cpu.value);
            std::string why;
            // The smaller of the two ceilings is used. Without it in place kitPriority_ stays
            // empty, and makeThreadRealtime() is not tried.
            if (!boundCpuTime(std::min(kitCpuTimeUs_, kRealtimeCpuLimitUs), why))
                kitRefusal_ = why;
            else
                kitPriority_ =
                    static_cast<int>(std::min<std::int64_t>(priority.value, kTimeKeepingPriority));
        }
    }
    reason = kitRefusal_;
    return kitPriority_.has_value();
}

// Must run on the thread that wants real time, since both ways act on the caller. The mutex is
// held through the bus calls, so threads starting together wait for one another.
Scheduling RealtimeRequest::requestForThisThread() {
    std::lock_guard lock(mutex_);
    prepareLocked();
    std::string why;
    if (!boundCpuTime(kRealtimeCpuLimitUs, why)) {
        // Unbounded, a thread that never sleeps would freeze the machine: no real time.
        last_ = Scheduling::normal(why);
        return last_;
    }
    // Read afresh for each request, because the capabilities may have been given up since
    // prepare().
    const bool anyPriority = system_->maySetAnyPriority();
    const Limit limit = system_->priorityLimit();
    // The minimum is taken in 64 bits before narrowing, so an unlimited soft limit gives 10 and
    // one of 5 gives 5.
    const int direct =
        anyPriority ? kTimeKeepingPriority
                    : static_cast<int>(std::min<std::uint64_t>(limit.soft, kTimeKeepingPriority));
    // SCHED_FIFO priorities start at 1, so 0 means the limit allows none.
    if (direct >= 1) {
        const int error = system_->setFifo(direct);
        if (error == 0) {
            last_ = Scheduling::realtime(direct);
            return last_;
        }
        why = withArguments(translate("RealtimeRequest", "SCHED_FIFO не установлен: %1"),
                            {errorText(error)});
    } else {
        why =
            withArguments(translate("RealtimeRequest",
                                    "нет права на SCHED_FIFO (RLIMIT_RTPRIO %1, нет CAP_SYS_NICE)"),
                          {std::to_string(limit.soft)});
    }
    std::string kitWhy;
    if (kitLimits(kitWhy)) {
        const RealtimeKit::Reply reply = kit_->makeThreadRealtime(
            system_->threadId(), static_cast<std::uint32_t>(*kitPriority_));
        if (reply.ok) {
            last_ = Scheduling::realtime(*kitPriority_);
            return last_;
        }
        kitWhy = realtimeKitRefusal(reply);
    }
    // Both reasons are kept, as removing either obstacle would be enough.
    last_ = Scheduling::normal(why + "; " + kitWhy);
    return last_;
}

bool RealtimeRequest::needsSysNice() const {
    std::lock_guard lock(mutex_);
    return needsSysNice_;
}

Scheduling RealtimeRequest::last() const {
    std::lock_guard lock(mutex_);
    return last_;
}

// An empty range counts as locked. Takes no mutex, since it changes no member.
bool RealtimeRequest::holdInMemory(void* data, std::size_t size) {
    if (data == nullptr || size == 0) return true;
    if (system_->lockMemory(data, size) == 0) return true;
    // Written, not read: a page only read would still be the shared zero page.
    constexpr std::size_t kPage = 4096;
    auto* bytes = static_cast<volatile unsigned char*>(data);
    // Each byte is written back to itself, and volatile keeps the compiler from dropping that. No
    // other thread may write this memory meanwhile, or its value could be overwritten with the old
    // one.
    for (std::size_t i = 0; i < size; i += kPage) bytes[i] = bytes[i];
    // The steps count from data, which need not start a page: 200 bytes beginning 100 bytes before
    // a page's end get one step, and only this write reaches the second page.
    bytes[size - 1] = bytes[size - 1];
    return false;
}

}  // namespace kv
