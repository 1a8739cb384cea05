/*
 * Works out from files under the given root whether the kernel refuses I/O ports to everyone.
 * readKernelPortAccess() gathers three independent answers: the lockdown mode, whether the kernel
 * was built with ioperm, and whether the bounding set keeps cap_sys_rawio. The last two stay empty
 * when their files settle nothing, and KernelPortAccess::refused() does not take an empty answer
 * for a refusal. The lockdown mode falls back to "none" instead.
 */
#include "portcheck/engine/kernel_port_access.h"

#include <linux/capability.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kv {

namespace {

// "none [integrity] confidentiality": the mode in brackets.
std::optional<std::string> bracketed(const std::string& text) {
    const auto open = text.find('['), close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    // "none [integrity] confidentiality" gives "integrity".
    return text.substr(open + 1, close - open - 1);
}

std::string lockdownMode(const SystemRoot& root) {
    // Only where securityfs is mounted; the kernel's command line says it otherwise.
    if (const auto text = root.readTrimmed("/sys/kernel/security/lockdown"))
        return bracketed(*text).value_or("none");
    // The spaces at both ends let the whole-word search below match the first and the last
    // parameter too.
    const std::string line = " " + root.readTrimmed("/proc/cmdline").value_or("") + " ";
    for (const char* mode : {"integrity", "confidentiality"})
        if (line.find(std::string(" lockdown=") + mode + " ") != std::string::npos) return mode;
    return "none";
}

std::vector<std::string> gzipLines(const std::string& path) {
    std::vector<std::string> lines;
    gzFile file = ::gzopen(path.c_str(), "rb");
    if (!file) return lines;
    std::string line;
    char chunk[512];
    while (::gzgets(file, chunk, sizeof chunk)) {
        line += chunk;
        // gzgets() returns at most 511 characters here, so a longer line comes in pieces and is
        // gathered until its newline.
        if (line.back() != '\n') continue;
        line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    // The last line may end without a newline.
    if (!line.empty()) lines.push_back(line);
    ::gzclose(file);
    return lines;
}

std::optional<bool> builtWithIoperm(const SystemRoot& root) {
    std::vector<std::string> config;
    if (const auto release = root.readTrimmed("/proc/sys/kernel/osrelease"))
        config = root.lines("/boot/config-" + *release);
    if (config.empty()) config = gzipLines(root.rooted("/proc/config.gz"));
    if (config.empty()) return std::nullopt;
    bool x86 = false;
    for (const std::string& line : config) {
        if (line == "CONFIG_X86_IOPL_IOPERM=y") return true;
        if (line == "# CONFIG_X86_IOPL_IOPERM is not set") return false;
        // Only remembered: the ioperm line may still follow and decides when it is there.
        x86 |= line == "CONFIG_X86=y";
    }
    // Before Linux 5.5 there was no such option: every x86 kernel had ioperm.
    return x86;
}

std::optional<bool> rawioInBoundingSet(const SystemRoot& root) {
    // The check gives up its own capabilities, but never its bounding set.
    for (const std::string& line : root.lines("/proc/self/status")) {
        if (line.rfind("CapBnd:", 0) != 0) continue;
        char* end = nullptr;
        // Skips the 7 characters of "CapBnd:". CAP_SYS_RAWIO is bit 17, so a set of 20000
        // (hexadecimal) gives true.
        const std::uint64_t set = std::strtoull(line.c_str() + 7, &end, 16);
        if (end == line.c_str() + 7) return std::nullopt;
        return ((set >> CAP_SYS_RAWIO) & 1) != 0;
    }
    return std::nullopt;
}

}  // namespace

KernelPortAccess readKernelPortAccess(const SystemRoot& root) {
    KernelPortAccess access;
    access.lockdown = lockdownMode(root);
    access.ioperm = builtWithIoperm(root);
    access.rawioBounded = rawioInBoundingSet(root);
    return access;
}

}  // namespace kv
