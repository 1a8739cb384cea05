#pragma once

#include <string>

#include "core/failure.h"

namespace kv::test {

// The message of the failure the call raises, or "" when it raises none.
template <class F>
std::string failureOf(F&& call) {
    try {
        call();
    } catch (const Failure& e) {
        return e.what();
    }
    return "";
}

}  // namespace kv::test
