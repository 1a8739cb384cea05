#include <sys/capability.h>
#include <sys/prctl.h>

#include <cerrno>

#include "core/backends/capabilities.h"
#include "core/realtime/time_keeping.h"

namespace kv {

namespace {

class ProcessCapabilities final : public Capabilities {
  public:
    int dropAll() override {
        if (::prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0) return errno;
        // Kernels without ambient capabilities have none to clear.
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
            return errno;
        cap_t none = ::cap_init();
        if (!none) return errno;
        int error = 0;
        if (::cap_clear(none) != 0) error = errno;
        // Where real time has no other way (no limit could stand in for it), the time-keeping
        // threads keep the right to it, and nothing more.
        const cap_value_t nice[] = {CAP_SYS_NICE};
        if (error == 0 && timeKeepingNeedsSysNice() &&
            (::cap_set_flag(none, CAP_PERMITTED, 1, nice, CAP_SET) != 0 ||
             ::cap_set_flag(none, CAP_EFFECTIVE, 1, nice, CAP_SET) != 0))
            error = errno;
        if (error == 0 && ::cap_set_proc(none) != 0) error = errno;
        ::cap_free(none);
        return error;
    }
};

}  // namespace

std::shared_ptr<Capabilities> makeProcessCapabilities() {
    return std::make_shared<ProcessCapabilities>();
}

int dropAllCapabilities() {
    return ProcessCapabilities().dropAll();
}

}  // namespace kv
