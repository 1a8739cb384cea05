#pragma once

#include <QString>

#include <string>
#include <vector>

#include "generator/engine/pattern/pattern.h"
#include "generator/engine/pattern/pattern_presets.h"

class QSettings;

namespace kv {

// A pattern the user saved: its name and text as the editor shows them.
struct SavedPattern {
    QString name;
    QString text;
    Playback playback = Playback::Once;
    bool operator==(const SavedPattern&) const = default;
};

// Where the user's own patterns are kept between runs: the program's settings file
// (~/.config/kvillar/kvillar.conf on Linux), group "patterns".
inline constexpr const char* kSettingsOrganisation = "kvillar";
inline constexpr const char* kSettingsApplication = "kvillar";

// A preset's title as the editor lists it: in the program's language.
std::string presetTitle(const PatternPreset& preset);

// The name a pattern is saved under, as typed, without the blanks around it. Fails when it is
// empty, or is a preset's title: the editor lists both alike, and the user's pattern could not
// be told from the preset.
QString patternNameToSave(const QString& typed);

// The saved patterns in the order they were saved; entries without a name are skipped. The
// texts are kept as typed: one that no longer parses says why when it is loaded.
std::vector<SavedPattern> loadSavedPatterns(QSettings& settings);
// Replaces the saved patterns and writes them out; fails with a message when the settings file
// cannot be written.
void storeSavedPatterns(QSettings& settings, const std::vector<SavedPattern>& patterns);

}  // namespace kv
