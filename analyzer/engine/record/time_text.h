#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Texts of the viewer's readouts, with a decimal comma.

// A duration or a time on the axis in the unit that suits it: "850,000 мкс", "12,345 мс",
// "1,234567 с" (microseconds kept in seconds); below a microsecond "250 нс".
std::string durationText(double ns);

// "12,500 Гц", "1,250 кГц".
std::string frequencyText(double hz);

// "37,5 %".
std::string percentText(double percent);

// A tick mark's label: as short as the tick step allows ("0", "250 мс", "1,5 с").
std::string tickText(double ns, double stepNs);

// The tick step for at least minSpacingNs between ticks: 1, 2 or 5 times a power of ten ns.
double tickStepNs(double minSpacingNs);

}  // namespace kv
