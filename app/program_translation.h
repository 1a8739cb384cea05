#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <optional>

#include "app/program_language.h"
#include "app/qt_translations.h"

namespace kv {

// The program's own translation (translations/kvillar_<language>.ts, built into the program)
// for as long as this object lives. From its construction the Qt-free layers' texts
// (core/translate.h) speak the language, the command line's among them, which speaks before
// there is an application object; install() adds the windows' tr() and Qt's own texts once
// there is one. Russian is the source: it loads nothing. One at a time.
class ProgramTranslation {
  public:
    explicit ProgramTranslation(Language language);
    ~ProgramTranslation();
    ProgramTranslation(const ProgramTranslation&) = delete;
    ProgramTranslation& operator=(const ProgramTranslation&) = delete;

    Language language() const { return language_; }

    // Installs the catalogue for tr() and Qt's own translations of the language; needs the
    // application object, and is undone with this object.
    void install();

    // What to say of Qt's catalogues that are missing; empty when none is (see QtTranslations).
    QString missingRemark() const;

  private:
    Language language_;
    std::unique_ptr<QTranslator> catalogue_;  // none for Russian
    bool installed_ = false;
    std::optional<QtTranslations> qtTranslations_;
};

QLocale::Language qtLanguage(Language language);

// The catalogue's resource: ":/i18n/kvillar_en.qm".
QString catalogueResource(Language language);

}  // namespace kv
