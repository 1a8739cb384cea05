/*
 * Turns the five picker digits into a divisor, and a divisor with its bits per period into
 * frequency, period and burst length. The shown texts come from 64-bit integer quotients; floating
 * point only picks the unit and gives the burst time.
 */
#include "generator/engine/bit_rate.h"

#include "core/checked.h"
#include "core/text_convert.h"
#include "core/translate.h"

namespace kv {

std::int32_t digitsValue(const DivisorDigits& digits) {
    std::int32_t value = 0;
    // Digits 0, 1, 1, 5, 2 run through 0, 1, 11, 115 to 1152.
    for (int d : digits) value = add32(mul32(value, 10), d);
    return value;
}

PickedDivisor pickDivisor(const DivisorDigits& digits) {
    const std::int32_t value = digitsValue(digits);
    // The first digit can stay: with pickers up to 6, 9, 9, 9, 9, a value above 65535 begins with
    // 6.
    if (value > 65535) return {65535, {digits[0], 5, 5, 3, 5}};
    if (value == 0) return {1, {digits[0], digits[1], digits[2], digits[3], 1}};
    return {toU16(value), digits};
}

// The texts are rounded from exact quotients: 115200 / bits Hz, 115200 / (1000 × bits) kHz and
// 1000 × bits / 115200 ms.
std::string frequencyText(std::uint16_t divisor, std::uint16_t periodBits, char decimalSeparator) {
    const std::int64_t bits = std::int64_t{divisor} * periodBits;
    const double hz = double{uart::kBaseBitRate} / divisor / periodBits;
    if (hz < 999.999)
        return withArguments(translate("BitRate", "%1 Гц"),
                             {fixed3(std::int64_t{uart::kBaseBitRate}, bits, decimalSeparator)});
    return withArguments(translate("BitRate", "%1 кГц"),
                         {fixed3(std::int64_t{uart::kBaseBitRate}, 1000 * bits, decimalSeparator)});
}

std::string periodText(std::uint16_t divisor, std::uint16_t periodBits, char decimalSeparator) {
    const std::int32_t bits = mul32(divisor, periodBits);
    return withArguments(
        translate("BitRate", "%1 мс"),
        {fixed3(std::int64_t{bits} * 1000, std::int64_t{uart::kBaseBitRate}, decimalSeparator)});
}

double burstDurationMs(std::int32_t periods, std::uint16_t divisor, std::uint16_t periodBits) {
    // 49 periods at divisor 1000 and 2 bits each are 98000 bits, about 850.69 ms.
    return mul32(mul32(periods, divisor), periodBits) * kMsPerBitAtDivisor1;
}

}  // namespace kv
