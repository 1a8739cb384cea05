#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Integer text as a user types it: optional blanks before, an optional sign, decimal digits
// (or "$"/"0x" hexadecimal); anything else, an empty text or a value outside 32 bits fails with
// "'<text>' is not a valid integer value".
std::int32_t textToInt(const std::string& text);

// Floating-point text with the given decimal separator, blanks around it allowed, an optional
// exponent; fails with "'<text>' is not a valid floating point value".
double textToFloat(const std::string& text, char decimalSeparator);

// Decimal text of an integer.
std::string intToText(std::int64_t v);

// Fixed notation with 3 decimals of the exact quotient numerator / denominator: the
// value is rounded in decimal to 8 significant digits, then to 3 decimals, ties away from zero
// each time, and shown with the given decimal separator (2000 / 115.2 -> "17,361" with a comma;
// 0.3125 -> "0,313"). Working on the exact quotient keeps a binary fraction next to a tie from
// deciding the last digit. The denominator stays below 2^59; 0 fails with "Floating point
// division by zero".
std::string fixed3(std::int64_t numerator, std::int64_t denominator, char decimalSeparator);

// Round to nearest, ties to even, as a 32-bit integer ("Integer overflow" outside).
std::int32_t roundHalfEven(double v);

}  // namespace kv
