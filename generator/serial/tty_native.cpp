#include "generator/serial/tty_native.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

namespace kv {

namespace {

// Errors that say "this driver has no such request", as opposed to a device that failed.
bool unsupportedRequest(int error) {
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP;
}

}  // namespace

TtyAnswer LinuxTtyNative::transmitterEmpty(int fd) {
    unsigned int lsr = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &lsr) != 0) {
        return unsupportedRequest(errno) ? TtyAnswer::unsupported : TtyAnswer::failed;
    }
    return (lsr & TIOCSER_TEMT) ? TtyAnswer::yes : TtyAnswer::no;
}

TtyAnswer LinuxTtyNative::outputQueueEmpty(int fd) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
        return unsupportedRequest(errno) ? TtyAnswer::unsupported : TtyAnswer::failed;
    }
    return queued == 0 ? TtyAnswer::yes : TtyAnswer::no;
}

bool LinuxTtyNative::drain(int fd) {
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace kv
