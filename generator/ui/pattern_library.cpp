/*
 * Keeps the user's patterns in a QSettings array and decides which names they may take. Loading
 * turns the array into a vector; storing replaces the whole array from one, so a caller edits a
 * copy of the full list and stores that. A refused name or a failed write is thrown as a Failure
 * whose text is already translated.
 */
#include "generator/ui/pattern_library.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

#include "core/failure.h"
#include "core/translate.h"
#include "generator/engine/pattern/pattern_presets.h"

namespace kv {

namespace {

const QString kGroup = QStringLiteral("patterns");
const QString kName = QStringLiteral("name");
const QString kText = QStringLiteral("text");
const QString kRepeat = QStringLiteral("repeat");

// A message in the program's language, with its %1.
std::string text(const char* source, const QString& argument = QString()) {
    const QString message = QCoreApplication::translate("PatternLibrary", source);
    return (argument.isNull() ? message : message.arg(argument)).toStdString();
}

}  // namespace

std::string presetTitle(const PatternPreset& preset) {
    return translate("PatternPresets", preset.title.c_str());
}

QString patternNameToSave(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        throw Failure(
            text(QT_TRANSLATE_NOOP("PatternLibrary", "Введите имя, под которым сохранить шаблон")));
    // Compares with the title in the running language, so a name equal to a translated title is
    // refused as well.
    const auto shownAs = [&](const PatternPreset& p) {
        return presetTitle(p) == name.toStdString();
    };
    if (findPatternPresetTitled(name.toStdString()) ||
        std::any_of(patternPresets().begin(), patternPresets().end(), shownAs))
        throw Failure(text(QT_TRANSLATE_NOOP("PatternLibrary",
                                             "Имя «%1» занято готовым шаблоном: выберите другое"),
                           name));
    return name;
}

std::vector<SavedPattern> loadSavedPatterns(QSettings& settings) {
    std::vector<SavedPattern> patterns;
    const int n = settings.beginReadArray(kGroup);
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        // An entry without the repeat key reads as false and so plays once.
        SavedPattern p{settings.value(kName).toString().trimmed(), settings.value(kText).toString(),
                       settings.value(kRepeat).toBool() ? Playback::Repeat : Playback::Once};
        if (!p.name.isEmpty()) patterns.push_back(std::move(p));
    }
    settings.endArray();
    return patterns;
}

void storeSavedPatterns(QSettings& settings, const std::vector<SavedPattern>& patterns) {
    // A shorter list would otherwise leave old entries behind: going from three patterns to two
    // would keep the keys of the third in the file.
    settings.remove(kGroup);
    settings.beginWriteArray(kGroup, static_cast<int>(patterns.size()));
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(kName, patterns[i].name);
        settings.setValue(kText, patterns[i].text);
        settings.setValue(kRepeat, patterns[i].playback == Playback::Repeat);
    }
    settings.endArray();
    // QSettings may put off writing; syncing here makes status() tell of this very write while the
    // caller can still react.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure(
            text(QT_TRANSLATE_NOOP("PatternLibrary", "Не удалось сохранить шаблоны в файл «%1»"),
                 settings.fileName()));
}

}  // namespace kv
