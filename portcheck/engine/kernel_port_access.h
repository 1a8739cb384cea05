#pragma once

#include <optional>
#include <string>

#include "portcheck/engine/system_root.h"

namespace kv {

// What the running kernel says about I/O port access, read from files only: asking for the
// ports (ioperm) to see would touch them, and root is no answer, since the kernel may refuse
// root too.
struct KernelPortAccess {
    // "none", or the lockdown mode that refuses I/O ports ("integrity", "confidentiality").
    std::string lockdown = "none";
    // Built with ioperm (CONFIG_X86_IOPL_IOPERM); nothing when the configuration is not found.
    std::optional<bool> ioperm;
    // Whether any process here can have cap_sys_rawio at all (a container's bounding set may
    // leave it out, for root too); nothing when not known.
    std::optional<bool> rawioBounded;

    // Refused whoever asks.
    bool refused() const { return lockdown != "none" || ioperm == false || rawioBounded == false; }
};

// From /sys/kernel/security/lockdown (or lockdown= on the kernel's command line), the kernel's
// build configuration (/boot/config-RELEASE, else /proc/config.gz) and the bounding set in
// /proc/self/status, all under `root`.
KernelPortAccess readKernelPortAccess(const SystemRoot& root);

}  // namespace kv
