/*
 * Decides whether a serial port is the system console and throws a Failure for one that is. The
 * active consoles' names come from sysfs under root_, and a port is matched against them by name,
 * device number or I/O base. The attributes are read again for each question, so no answer is kept
 * between calls. A sysfs file that cannot be opened reads as empty and gives no match.
 */
#include "core/backends/console_guard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sysfs attribute usually ends in a newline; left on, it would fail the end-of-text test in
// isConsoleIoBase.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The name the kernel knows a device path by, after following symbolic links.
std::string deviceName(const std::string& devicePath) {
    std::error_code ec;
    fs::path resolved = fs::canonical(devicePath, ec);
    // canonical needs a path that exists. For a missing one the name is taken from the text
    // itself, so it can still match a console.
    if (ec) resolved = fs::path(devicePath).lexically_normal();
    return resolved.filename().string();
}

}  // namespace

ConsoleGuard::ConsoleGuard(std::string sysfsRoot) : root_(std::move(sysfsRoot)) {}

std::string ConsoleGuard::ttyAttribute(const std::string& tty, const std::string& attribute) const {
    return trimmed(readSmallFile(root_ + "/class/tty/" + tty + "/" + attribute));
}

std::vector<std::string> ConsoleGuard::consoleNames() const {
    std::istringstream words(ttyAttribute("console", "active"));
    std::vector<std::string> names;
    for (std::string name; words >> name;) names.push_back(name);
    return names;
}

bool ConsoleGuard::isConsoleDevice(const std::string& devicePath) const {
    const std::string name = deviceName(devicePath);
    if (name == "console") return true;
    const std::vector<std::string> consoles = consoleNames();
    for (const std::string& console : consoles)
        if (console == name) return true;

    // A node with another name can be the same device, so character devices are also compared by
    // number: a dev text of "4:64" matches major 4, minor 64.
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    for (const std::string& console : consoles) {
        unsigned major = 0, minor = 0;
        const std::string dev = ttyAttribute(console, "dev");
        if (std::sscanf(dev.c_str(), "%u:%u", &major, &minor) == 2 &&
            major == ::major(st.st_rdev) && minor == ::minor(st.st_rdev))
            return true;
    }
    return false;
}

bool ConsoleGuard::isConsoleIoBase(std::uint16_t base) const {
    for (const std::string& console : consoleNames()) {
        const std::string port = ttyAttribute(console, "port");
        if (port.empty()) continue;
        char* end = nullptr;
        // Base 0 makes strtoul accept the 0x prefix, so "0x3F8" gives 1016. Text with anything
        // left after the number is no match.
        const unsigned long value = std::strtoul(port.c_str(), &end, 0);
        if (end != port.c_str() && *end == '\0' && value == base) return true;
    }
    return false;
}

void ConsoleGuard::refuseConsoleDevice(int port, const std::string& devicePath) const {
    if (isConsoleDevice(devicePath)) throw Failure(consoleRefusalText(port, devicePath));
}

void ConsoleGuard::refuseConsoleIoBase(int port, std::uint16_t base) const {
    if (isConsoleIoBase(base)) throw Failure(consoleRefusalText(port, ioBaseText(base)));
}

std::string consoleRefusalText(int port, const std::string& where) {
    return withArguments(
        translate("ConsoleGuard", "Порт COM%1 (%2) — системная консоль; работа с ним запрещена"),
        {std::to_string(port), where});
}

std::string ioBaseText(std::uint16_t base) {
    // The longest text, "0xFFFF", needs 7 bytes with its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", base);
    return text;
}

std::string openableDevicePath(const PortDevices& devices, const ConsoleGuard& guard, int port) {
    const std::string& path = devices.devicePath(port);
    // Throws before the path is returned, so a caller never receives one that was recognised as a
    // console.
    guard.refuseConsoleDevice(port, path);
    return path;
}

}  // namespace kv
