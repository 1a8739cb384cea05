#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

namespace kv {

// The language of Qt's own texts (file dialogs, standard buttons, message boxes): the program's
// own, Russian, whatever the desktop's locale, so that a dialog never speaks another language
// than the window that opened it. A translation of the program chooses both together.
inline constexpr QLocale::Language kProgramLanguage = QLocale::Russian;

// Qt's own translations of a language, from Qt's translations folder (Debian's
// qt6-translations-l10n), installed for as long as this object lives.
class QtTranslations {
  public:
    explicit QtTranslations(QLocale::Language language = kProgramLanguage);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // The catalogues that must be there and are not: Qt's texts stay in English.
    const QStringList& missing() const { return missing_; }
    // What to say of them on standard error; empty when nothing is missing.
    QString missingRemark() const;

  private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
    QStringList missing_;
};

}  // namespace kv
