#pragma once

#include <string>

#include "core/failure.h"

namespace kv {

// The serial component's failures: kind "EHgCommException" with the component's own texts.
namespace hgcomm {
inline constexpr const char* kKind = "EHgCommException";

inline constexpr const char* kOpenFailed = "Error opening comm port";
inline constexpr const char* kSetMaskFailed =
    "SetCommMask failed during Open. CommID may be invalid.";
inline constexpr const char* kGetStateFailed = "InitComm failed on GetCommState.";
inline constexpr const char* kSetStateFailed = "InitComm failed on SetCommState.";
inline constexpr const char* kSetTimeoutsFailed = "SetTimeouts failed on SetCommTimeouts.";
inline constexpr const char* kCloseFailed = "Close of comm port failed. CommID may be invalid.";
inline constexpr const char* kFlushFailed =
    "FlushOutBuffer failed. CommID or Output Buffer not valid.";
inline constexpr const char* kOutputTooLarge = "Output Size larger than OutBufferSize";
inline constexpr const char* kEventFailed = "FireOnCommEvent failed on GetCommModemStatus.";

inline Failure failure(const std::string& text) {
    return Failure(kKind, text);
}
}  // namespace hgcomm

}  // namespace kv
