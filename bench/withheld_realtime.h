#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace kv::bench {

// For a reference run without real time, in a child about to exec: root keeps real time through
// CAP_SYS_NICE, which out of the bounding set is not had after exec; no RLIMIT_RTPRIO stands in
// for it; and RealtimeKit cannot be reached (the system bus named is a path that is not there).
inline void withholdRealtime(const std::string& missingBusPath) {
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_RTPRIO, &none);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + missingBusPath).c_str(), 1);
}

}  // namespace kv::bench
