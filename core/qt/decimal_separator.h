#pragma once

namespace kv {

// The user's locale's decimal separator, for the numbers shown and typed; '.' where the
// locale's is not one ASCII character (the engines' texts are bytes).
char localeDecimalSeparator();

}  // namespace kv
