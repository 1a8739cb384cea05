#pragma once

#include <string>
#include <string_view>

#include "generator/engine/pattern/pattern.h"

namespace kv {

// The text form of a pattern, as typed in the editor and on the command line:
//   DTR=1 RTS=0 100; DTR=0 RTS=1 50
// Steps are separated by ";" or line breaks; empty steps are skipped. A step holds the levels
// "DTR=0"/"DTR=1" and "RTS=0"/"RTS=1" and its duration in whole milliseconds ("100", "100 мс",
// "100ms"), in any order, separated by blanks or commas; blanks around "=" are allowed and the
// line names may be in either case. A line left out keeps its level from the step before; the
// first step gives both. Bad text fails with a PatternError naming the step.
Pattern parsePattern(std::string_view text);

// The text form of a pattern, every step with both lines: "DTR=1 RTS=0 100; DTR=0 RTS=1 50".
std::string patternText(const Pattern& pattern);

}  // namespace kv
