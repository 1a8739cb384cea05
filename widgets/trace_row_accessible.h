#pragma once

namespace kv {

// Makes assistive technology see a trace row as a chart with a name (set by its window, "Вх. 1")
// and, as its description, what the row holds: read when asked, never built on a tick. Called by
// every row; installs once.
void installTraceRowAccessibility();

}  // namespace kv
