/*
 * Forwards each call to one process-wide request object, built on first use for the real Linux
 * system. The thread-start call asks for scheduling, and the remark is later made from the last
 * result.
 */
#include "core/realtime/time_keeping.h"

#include <mutex>

#include "core/translate.h"

namespace kv {

namespace {

std::mutex requestMutex;

std::unique_ptr<RealtimeRequest>& requestSlot() {
    static std::unique_ptr<RealtimeRequest> request;
    return request;
}

RealtimeRequest& request() {
    // The lock covers finding or building the object, not the call then made on it.
    std::lock_guard lock(requestMutex);
    auto& slot = requestSlot();
    if (!slot)
        slot = std::make_unique<RealtimeRequest>(makeLinuxRealtimeSystem(), &makeRealtimeKitClient);
    return *slot;
}

}  // namespace

void prepareTimeKeeping() {
    request().prepare();
}

bool timeKeepingNeedsSysNice() {
    return request().needsSysNice();
}

Scheduling onTimeKeepingThreadStart() {
    return request().requestForThisThread();
}

Scheduling timeKeepingScheduling() {
    return request().last();
}

std::optional<std::string> timeKeepingRemark() {
    // One copy is taken, so the kind tested and the reason shown belong together.
    const Scheduling s = timeKeepingScheduling();
    if (s.kind != Scheduling::Kind::Normal) return std::nullopt;
    return withArguments(translate("TimeKeeping",
                                   "Отсчёт времени идёт с обычным приоритетом (%1): под нагрузкой "
                                   "такты могут опаздывать; реальное время даёт пакет rtkit"),
                         {s.reason});
}

bool holdInMemory(void* data, std::size_t size) {
    return request().holdInMemory(data, size);
}

void setRealtimeRequest(std::unique_ptr<RealtimeRequest> replacement) {
    std::lock_guard lock(requestMutex);
    // The old object is destroyed here, ending references handed out earlier; null makes the next
    // call build the real one.
    requestSlot() = std::move(replacement);
}

}  // namespace kv
