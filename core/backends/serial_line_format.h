#pragma once

#include <linux/serial.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// How the serial-driver backend turns UART register values into what the driver takes.
namespace tty {

// The UART's own loopback mode and its two general outputs as modem lines of the driver
// (glibc's headers leave these out).
constexpr int kLoopLine = 0x8000;  // TIOCM_LOOP
constexpr int kOut1Line = 0x2000;  // TIOCM_OUT1
constexpr int kOut2Line = 0x4000;  // TIOCM_OUT2

// TIOCM_CAR, TIOCM_RNG, TIOCM_DSR, TIOCM_CTS to the status bits DCD, RI, DSR, CTS.
std::uint8_t modemStatusFromLines(int lines);
// DTR, RTS and the loopback bit of a modem control value to driver lines; OUT1 and OUT2 have
// no driver line (the driver keeps OUT2 for its interrupt).
int modemLinesFromControl(std::uint8_t modemControl);

// The frame of a line control value in the control flags: data bits, stop bits and parity
// (mark and space as CMSPAR). Everything else in the flags is kept.
tcflag_t controlFlagsFor(tcflag_t flags, std::uint8_t lineControl);

// The driver's custom divisor that gives exactly uart::kBaseBitRate / divisor at the driver's
// baud_base, if there is one.
std::optional<int> exactCustomDivisor(std::uint32_t divisor, int baudBase);
// serial_struct asking for a custom divisor (ASYNC_SPD_CUST, taken when the speed is B38400).
serial_struct withCustomDivisor(serial_struct info, int customDivisor);
// The whole bit rate nearest to uart::kBaseBitRate / divisor, at least 1.
std::uint32_t nearestBitRate(std::uint32_t divisor);

}  // namespace tty

// The bit rate the driver runs at after a divisor was loaded.
struct AchievedRate {
    std::uint32_t divisor = 0;
    double bitsPerSecond = 0;
    bool exact = false;
    // "115200/1000 = 115,2 бит/с (точно)" or "115200/7 ≈ 16457 бит/с".
    std::string text;
};

AchievedRate exactRate(std::uint32_t divisor);
AchievedRate approximateRate(std::uint32_t divisor, std::uint32_t bitsPerSecond);
// The rate's text with another decimal separator ("115200/1000 = 115.2 бит/с (точно)"), for an
// output whose other numbers use it.
std::string achievedRateText(const AchievedRate& rate, char decimalSeparator);

}  // namespace kv
