#pragma once

#include <string>

#include "core/failure.h"

namespace kv {

// The serial component's failures: kind "EHgCommException", each text naming the port, the
// device where one is open, and why, in the program's words (see core/backends/
// serial_device_texts.h).
namespace hgcomm {
inline constexpr const char* kKind = "EHgCommException";

inline Failure failure(const std::string& text) {
    return Failure(kKind, text);
}
}  // namespace hgcomm

}  // namespace kv
