#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/realtime/realtime_request.h"
#include "core/scheduling.h"

namespace kv {

// The process's way to real time, for every thread that keeps time: the sampling timer, a
// pattern's pacing, the generator's burst and square-wave timers, the line watcher.

// At start-up, before any thread exists and before the capabilities are given up (what
// CAP_SYS_NICE allows is kept as RLIMIT_RTPRIO; RLIMIT_RTTIME is bounded).
void prepareTimeKeeping();

// CAP_SYS_NICE is the only way this process has to real time: giving up the capabilities
// keeps it (and only it), where the process had it.
bool timeKeepingNeedsSysNice();

// The first thing a time-keeping thread does: asks real time for itself, and says what it got.
// Never fails; a refusal leaves the thread as it was.
Scheduling onTimeKeepingThreadStart();

// What the time-keeping threads got last; Unknown before any asked.
Scheduling timeKeepingScheduling();

// What the backend panel and the command line say once when the threads run without real
// time; none while they have it or before any asked.
std::optional<std::string> timeKeepingRemark();

// Locks a record's memory where allowed, else writes each of its pages, so that no page fault
// lands in a tick; true when locked.
bool holdInMemory(void* data, std::size_t size);

// Tests replace how the process asks (fakes of the kernel and of RealtimeKit); none: the real
// system again.
void setRealtimeRequest(std::unique_ptr<RealtimeRequest> request);

}  // namespace kv
