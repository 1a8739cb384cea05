/*
 * Converts between user-visible text and numbers without using the process locale. The parsers
 * accept a whole text or fail with the original text, never returning a partial value. Fixed-point
 * output is made by integer long division into a digit string that is then rounded in place, so no
 * binary fraction takes part. The helpers for digits and for rounding keep no state.
 */
#include "core/text_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/failure.h"

namespace kv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads sign, then base prefix, then digits, so "-$1F" gives -31 and "$-1F" fails. Blanks are
// skipped only in front; a trailing one is taken as a bad digit.
std::int32_t textToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a sign or prefix with no digits after it, such as "-" or
    // "0x".
    if (i == text.size()) failInvalidInteger(text);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) failInvalidInteger(text);
        magnitude = magnitude * base + d;
        // Checked after each digit, so the magnitude entering the next step is at most 2^31 and
        // the 64-bit product cannot overflow. The extra 1 lets -2147483648 through; the sign is
        // applied later.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            failInvalidInteger(text);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Rejects 2147483648 without a minus, which the check in the loop had to allow.
    if (value > std::numeric_limits<std::int32_t>::max()) failInvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

// Checks the syntax itself while copying the text into the form from_chars reads, with a point as
// separator. With a comma, "-1,25e+3" becomes "-1.25e+3" and gives -1250.
double textToFloat(const std::string& text, char decimalSeparator) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    std::string plain;
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    int mantissaDigits = 0;
    for (; i < end && isDigit(text[i]); ++i, ++mantissaDigits) plain += text[i];
    if (i < end && text[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < end && isDigit(text[i]); ++i, ++mantissaDigits) plain += text[i];
    }
    // Digits on either side of the separator are enough: "5," and ",5" pass, a lone "," fails.
    if (mantissaDigits == 0) failInvalidFloat(text);
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        int exponentDigits = 0;
        for (; i < end && isDigit(text[i]); ++i, ++exponentDigits) plain += text[i];
        if (exponentDigits == 0) failInvalidFloat(text);
    }
    if (i != end) failInvalidFloat(text);
    // from_chars takes a leading minus but not a leading plus, so the plus is skipped. The string
    // has at least one digit by now, so its first character exists.
    const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, plain.data() + plain.size(), value);
    // A value out of a double's range, such as 1e999, fails here although its syntax is good.
    if (ec != std::errc() || ptr != plain.data() + plain.size() || !std::isfinite(value))
        failInvalidFloat(text);
    return value;
}

std::string intToText(std::int64_t v) {
    return std::to_string(v);
}

namespace {

// Rounds the digit string at `keep` digits, ties away from zero: the digits are exact, so the
// first dropped digit alone tells whether the rest reaches half a unit. A carry out of the first
// digit grows the string by one digit in front; returns how many digits it grew.
int roundDigitsAt(std::string& digits, std::size_t keep) {
    if (keep >= digits.size()) return 0;
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return 0;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return 1;
}

}  // namespace

// Produces the digits without a separator and tracks where the integer part ends. For 3125 / 10000
// they start as "03125"; rounding at 8 significant digits changes nothing, and rounding after the
// third decimal gives "0313", shown as 0.313.
std::string fixed3(std::int64_t numerator, std::int64_t denominator, char decimalSeparator) {
    constexpr std::size_t kSignificant = 8;
    constexpr std::size_t kDecimals = 3;
    if (denominator == 0) throw Failure("EZeroDivide", "Floating point division by zero");
    const bool negative = (numerator < 0) != (denominator < 0);
    // Negating in unsigned arithmetic also gives the right magnitude for the lowest 64-bit value,
    // which has no positive counterpart.
    const std::uint64_t n = numerator < 0 ? 0 - static_cast<std::uint64_t>(numerator)
                                          : static_cast<std::uint64_t>(numerator);
    const std::uint64_t d = denominator < 0 ? 0 - static_cast<std::uint64_t>(denominator)
                                            : static_cast<std::uint64_t>(denominator);

    // Long division: the integer part's digits, then as many exact decimals as both roundings
    // look at (the digit after the 8th significant one, and the one after the 3rd decimal).
    std::string digits = std::to_string(n / d);
    std::size_t integerDigits = digits.size();
    std::uint64_t remainder = n % d;
    const auto firstSignificant = [&] { return digits.find_first_not_of('0'); };
    // Leading zeros do not count as significant, so a small quotient needs more decimals. While
    // all digits are zero, only a zero remainder proves that the quotient is zero and lets the
    // loop stop.
    const auto enough = [&] {
        const std::size_t first = firstSignificant();
        if (first == std::string::npos)
            return remainder == 0 && digits.size() > integerDigits + kDecimals;
        return digits.size() > std::max(first + kSignificant, integerDigits + kDecimals);
    };
    while (!enough()) {
        // With the denominator below 2^59 the remainder is too, so ten times it fits in 64 bits.
        remainder *= 10;
        digits += static_cast<char>('0' + remainder / d);
        remainder %= d;
    }

    if (const std::size_t first = firstSignificant(); first != std::string::npos)
        integerDigits += roundDigitsAt(digits, first + kSignificant);
    // A carry can lengthen the integer part: 9.9996 becomes "10000" with two integer digits, shown
    // as 10.000.
    integerDigits += roundDigitsAt(digits, integerDigits + kDecimals);
    // Rounding to 8 significant digits may have cut into the integer part; zeros restore its
    // length. 123456789 is cut to "12345679" and comes out as 123456790.000.
    digits.resize(integerDigits + kDecimals, '0');

    std::string integerPart = digits.substr(0, integerDigits);
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));
    // Tested after rounding, so -1 / 10000 is shown as 0.000 without a minus.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + integerPart + decimalSeparator +
           digits.substr(integerDigits);
}

std::int32_t roundHalfEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode rounds ties to even
    // The range is checked on the rounded value, so 2147483647.4 passes and 2147483647.5 fails.
    // The negated form also catches NaN, for which both comparisons are false.
    if (!(r >= std::numeric_limits<std::int32_t>::min() &&
          r <= std::numeric_limits<std::int32_t>::max()))
        failIntegerOverflow();
    return static_cast<std::int32_t>(r);
}

}  // namespace kv
