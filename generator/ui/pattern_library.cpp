#include "generator/ui/pattern_library.h"

#include <QSettings>

#include "core/failure.h"
#include "generator/engine/pattern/pattern_presets.h"

namespace kv {

namespace {

const QString kGroup = QStringLiteral("patterns");
const QString kName = QStringLiteral("name");
const QString kText = QStringLiteral("text");
const QString kRepeat = QStringLiteral("repeat");

}  // namespace

QString patternNameToSave(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) throw Failure("Введите имя, под которым сохранить шаблон");
    if (findPatternPresetTitled(name.toStdString()))
        throw Failure("Имя «" + name.toStdString() + "» занято готовым шаблоном: выберите другое");
    return name;
}

std::vector<SavedPattern> loadSavedPatterns(QSettings& settings) {
    std::vector<SavedPattern> patterns;
    const int n = settings.beginReadArray(kGroup);
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        SavedPattern p{settings.value(kName).toString().trimmed(), settings.value(kText).toString(),
                       settings.value(kRepeat).toBool() ? Playback::Repeat : Playback::Once};
        if (!p.name.isEmpty()) patterns.push_back(std::move(p));
    }
    settings.endArray();
    return patterns;
}

void storeSavedPatterns(QSettings& settings, const std::vector<SavedPattern>& patterns) {
    settings.remove(kGroup);
    settings.beginWriteArray(kGroup, static_cast<int>(patterns.size()));
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(kName, patterns[i].name);
        settings.setValue(kText, patterns[i].text);
        settings.setValue(kRepeat, patterns[i].playback == Playback::Repeat);
    }
    settings.endArray();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure("Не удалось сохранить шаблоны в файл «" + settings.fileName().toStdString() +
                      "»");
}

}  // namespace kv
