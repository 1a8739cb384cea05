#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

namespace kv {

// Qt's own translations of a language, from Qt's translations folder (Debian's
// qt6-translations-l10n), installed for as long as this object lives. The language is the
// program's (program_language.h), whatever the desktop's locale, so that a dialog (file
// dialogs, standard buttons, message boxes) never speaks another language than the window that
// opened it. English needs none: it is the language Qt is written in.
class QtTranslations {
  public:
    explicit QtTranslations(QLocale::Language language);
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
