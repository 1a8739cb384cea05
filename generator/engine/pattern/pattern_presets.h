#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/engine/pattern/pattern.h"

namespace kv {

// A ready-made pattern. The name is a short Latin word for the command line ("esp32-boot"),
// the title what the editor shows. The text is in the form parsePattern reads.
struct PatternPreset {
    std::string name;
    std::string title;
    std::string text;
    Playback playback;
};

// The presets in the order the editor lists them; every text parses.
const std::vector<PatternPreset>& patternPresets();

// The preset of that name, or nullptr.
const PatternPreset* findPatternPreset(std::string_view name);
// The preset the editor lists under that title, or nullptr.
const PatternPreset* findPatternPresetTitled(std::string_view title);

}  // namespace kv
