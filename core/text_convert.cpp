#include "core/text_convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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
    if (i == text.size()) failInvalidInteger(text);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) failInvalidInteger(text);
        magnitude = magnitude * base + d;
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            failInvalidInteger(text);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) failInvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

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
    const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, plain.data() + plain.size(), value);
    if (ec != std::errc() || ptr != plain.data() + plain.size() || !std::isfinite(value))
        failInvalidFloat(text);
    return value;
}

std::string intToText(std::int64_t v) {
    return std::to_string(v);
}

std::string fixed3(double v, char decimalSeparator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7e", v);  // 8 significant digits
    double rounded = 0;
    std::from_chars(buf, buf + std::char_traits<char>::length(buf), rounded);
    std::snprintf(buf, sizeof buf, "%.3f", rounded);
    std::string out(buf);
    for (char& c : out)
        if (c == '.') c = decimalSeparator;
    return out;
}

std::int32_t roundHalfEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode rounds ties to even
    if (!(r >= std::numeric_limits<std::int32_t>::min() &&
          r <= std::numeric_limits<std::int32_t>::max()))
        failIntegerOverflow();
    return static_cast<std::int32_t>(r);
}

}  // namespace kv
