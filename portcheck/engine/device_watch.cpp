#include "portcheck/engine/device_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace kv {

namespace {

constexpr std::uint32_t kEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ATTRIB;

// What in /dev may be a serial device: its ttys and the serial/ folder of udev's links. The
// rest (pts, shm, disks) comes and goes without bearing on the menu.
bool concernsSerial(const char* name) {
    return std::strncmp(name, "tty", 3) == 0 || std::strcmp(name, "serial") == 0;
}

}  // namespace

DeviceWatch::DeviceWatch(SystemRoot root) : root_(std::move(root)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watchFolders();
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void DeviceWatch::watchFolders() {
    if (fd_ < 0) return;
    // Adding a folder already watched changes nothing; one that does not exist yet is tried
    // again after the next event in its parent.
    devWatch_ = ::inotify_add_watch(fd_, root_.rooted("/dev").c_str(), kEvents);
    for (const char* folder : {"/dev/serial", "/dev/serial/by-id"})
        ::inotify_add_watch(fd_, root_.rooted(folder).c_str(), kEvents);
}

bool DeviceWatch::takeChanges() {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Everything in serial/ and by-id bears on the list; of /dev, its ttys.
            if (event->wd != devWatch_ || (event->len > 0 && concernsSerial(event->name)))
                changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    watchFolders();
    return changed;
}

}  // namespace kv
