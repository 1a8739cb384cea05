/*
 * Replaces the rate settings of a tty and leaves its other settings as the driver reported them.
 */
#include "core/backends/tty_bit_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace kv {

int setTtyBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = rate;
    t.c_ispeed = rate;
    if (::ioctl(fd, TCSETS2, &t) != 0) return errno;
    // achieved is written only when all three calls succeed.
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    achieved = t.c_ospeed;
    return 0;
}

}  // namespace kv
