/*
 * Converts between UART register values and what a Linux tty driver takes, and words the resulting
 * bit rate. The functions only calculate; the driver backend makes the device calls. For a divisor
 * load it tries exactCustomDivisor first and falls back to nearestBitRate, then records the
 * outcome through exactRate or approximateRate.
 */
#include "core/backends/serial_line_format.h"

#include <sys/ioctl.h>

#include <cmath>
#include <cstdio>

#include "core/translate.h"
#include "core/uart_frame.h"

namespace kv {

namespace tty {

// Gives levels only; readModemStatus adds the change bits itself.
std::uint8_t modemStatusFromLines(int lines) {
    std::uint8_t status = 0;
    if (lines & TIOCM_CAR) status |= uart::kMsrDcd;
    if (lines & TIOCM_RNG) status |= uart::kMsrRi;
    if (lines & TIOCM_DSR) status |= uart::kMsrDsr;
    if (lines & TIOCM_CTS) status |= uart::kMsrCts;
    return status;
}

// OUT1 and OUT2 are left out, and the caller masks the result to the lines it means to change.
int modemLinesFromControl(std::uint8_t modemControl) {
    int lines = 0;
    if (modemControl & uart::kMcrDtr) lines |= TIOCM_DTR;
    if (modemControl & uart::kMcrRts) lines |= TIOCM_RTS;
    if (modemControl & uart::kMcrLoop) lines |= kLoopLine;
    return lines;
}

tcflag_t controlFlagsFor(tcflag_t flags, std::uint8_t lineControl) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    const uart::LineFrame frame = uart::decodeLineControl(lineControl);
    // All frame bits are cleared first so nothing of the previous frame survives; other flags,
    // such as CLOCAL and CREAD, pass through.
    flags &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    flags |= kSizes[frame.dataBits - 5];
    // Stop length is in half bits: 2 is one stop bit, and anything longer maps to the one flag
    // termios has.
    if (frame.stopHalfBits > 2) flags |= CSTOPB;
    switch (frame.parity) {
        case uart::Parity::None:
            break;
        case uart::Parity::Even:
            flags |= PARENB;
            break;
        case uart::Parity::Odd:
            flags |= PARENB | PARODD;
            break;
        case uart::Parity::Mark:  // with CMSPAR, PARODD makes the bit always 1, else always 0
            flags |= PARENB | CMSPAR | PARODD;
            break;
        case uart::Parity::Space:
            flags |= PARENB | CMSPAR;
            break;
    }
    return flags;
}

// Solves baudBase / custom = 115200 / divisor for a whole custom value. Base 921600 with divisor 7
// gives 6451200 / 115200 = 56; base 1500000 with divisor 7 leaves a remainder, so there is no
// exact match.
std::optional<int> exactCustomDivisor(std::uint32_t divisor, int baudBase) {
    if (baudBase <= 0 || divisor == 0) return std::nullopt;
    // The product needs 64 bits: 921600 * 65535 is already beyond 32.
    const std::uint64_t scaled = std::uint64_t{static_cast<std::uint32_t>(baudBase)} * divisor;
    if (scaled % uart::kBaseBitRate != 0) return std::nullopt;
    const std::uint64_t custom = scaled / uart::kBaseBitRate;
    if (custom > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int>(custom);
}

serial_struct withCustomDivisor(serial_struct info, int customDivisor) {
    info.flags = (info.flags & ~ASYNC_SPD_MASK) | ASYNC_SPD_CUST;
    info.custom_divisor = customDivisor;
    return info;
}

std::uint32_t nearestBitRate(std::uint32_t divisor) {
    if (divisor == 0) return uart::kBaseBitRate;
    // Adding half the divisor rounds to nearest: divisor 11 gives 115205 / 11 = 10473, where plain
    // division would give 10472.
    const std::uint32_t rate = (uart::kBaseBitRate + divisor / 2) / divisor;
    return rate ? rate : 1;
}

}  // namespace tty

namespace {

// Up to three decimals, trailing zeros dropped: 115,2; 16457,143; 1152.
std::string rateNumber(double v, char decimalSeparator) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Zero stripping stops at the point, so "1152.000" becomes "1152." and then "1152".
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s)
        if (c == '.') c = decimalSeparator;
    return s;
}

std::string ratio(std::uint32_t divisor) {
    return std::to_string(uart::kBaseBitRate) + "/" + std::to_string(divisor);
}

}  // namespace

std::string achievedRateText(const AchievedRate& rate, char decimalSeparator) {
    if (rate.exact)
        return withArguments(
            translate("SerialLineFormat", "%1 = %2 бит/с (точно)"),
            {ratio(rate.divisor), rateNumber(rate.bitsPerSecond, decimalSeparator)});
    return withArguments(translate("SerialLineFormat", "%1 ≈ %2 бит/с"),
                         {ratio(rate.divisor), std::to_string(std::llround(rate.bitsPerSecond))});
}

AchievedRate exactRate(std::uint32_t divisor) {
    AchievedRate r;
    r.divisor = divisor;
    r.bitsPerSecond = static_cast<double>(uart::kBaseBitRate) / divisor;
    r.exact = true;
    // The text is made last because it reads the fields set above.
    r.text = achievedRateText(r, ',');
    return r;
}

AchievedRate approximateRate(std::uint32_t divisor, std::uint32_t bitsPerSecond) {
    // A driver's whole-number rate can still be exact: 9600 * 12 = 115200, but 16457 * 7 = 115199
    // stays approximate.
    if (std::uint64_t{bitsPerSecond} * divisor == uart::kBaseBitRate) return exactRate(divisor);
    AchievedRate r;
    r.divisor = divisor;
    r.bitsPerSecond = bitsPerSecond;
    r.text = achievedRateText(r, ',');
    return r;
}

}  // namespace kv
