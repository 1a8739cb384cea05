#pragma once

#include <cstdint>

namespace kv {

// Sets input and output rate of a tty to any rate (termios2, BOTHER) and reads back the rate
// the driver took. Returns 0 or errno. Kept apart from <termios.h>, whose struct termios
// clashes with the kernel's.
int setTtyBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved);

}  // namespace kv
