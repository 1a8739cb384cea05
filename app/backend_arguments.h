#pragma once

#include <string>

#include "app/option_parser.h"
#include "core/backends/backend_options.h"

namespace kv {

// --backend, --com and --sim-inputs as given, read into the options the backends take; a value
// that names nothing fails with a UsageError that lists what it may be.
BackendOptions backendOptionsOf(const ParsedOptions& parsed);

// The kind a --backend value names: "auto", "sim", "driver", "direct".
BackendKind backendKindNamed(const std::string& value);

}  // namespace kv
