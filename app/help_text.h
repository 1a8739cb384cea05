#pragma once

#include <string>

#include "app/option_table.h"

namespace kv {

// The --help text of the windows or of a command, made from the option table.
std::string helpText(Scope scope);

// "kvillar 0.1": the version the build was made of.
std::string versionText();

}  // namespace kv
