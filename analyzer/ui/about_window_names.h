#pragma once

namespace kv::about_window {

// The about window's controls by what they are, with their names in the design (objectNames).
inline constexpr const char* kOkButton = "BitBtn1";

}  // namespace kv::about_window
