#pragma once

#include <string>

#include "portcheck/engine/system_root.h"

namespace kv {

// Tells when serial devices may have come or gone: inotify on /dev, /dev/serial and
// /dev/serial/by-id under the root (udev makes and removes the nodes and links there), so that
// tests drive it with a tree of their own. inotify rather than libudev's monitor: no library
// to depend on, and the same code sees a fake tree and the system's /dev. Opens no device.
class DeviceWatch {
  public:
    // Without inotify (the kernel refused it) the watch sees nothing: fd() is -1.
    explicit DeviceWatch(SystemRoot root);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Readable when events wait; never blocks.
    int fd() const { return fd_; }
    // Reads what waits; true when a tty or a by-id link may have come or gone. Folders made
    // since (by-id appears with the first adapter) are watched from then on.
    bool takeChanges();

  private:
    void watchFolders();

    SystemRoot root_;
    int fd_ = -1;
    int devWatch_ = -1;
};

}  // namespace kv
