/*
 * Loads Qt's catalogue files for one language and registers them with the application object,
 * which must exist by then for installTranslator to succeed. The constructor does all the loading;
 * what fails and is required ends up as a path in missing_, from which the remark is built.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace kv {

namespace {

// "qtbase" holds the dialogs' and buttons' texts; "qt", where Qt has one, names the other
// modules' catalogues (the serial port's among them).
const struct {
    const char* name;
    bool required;
} kCatalogues[] = {{"qtbase", true}, {"qt", false}};

}  // namespace

QtTranslations::QtTranslations(QLocale::Language language) {
    if (language == QLocale::English) return;
    const QLocale locale(language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const auto& catalogue : kCatalogues) {
        auto translator = std::make_unique<QTranslator>();
        const QString name = QString::fromLatin1(catalogue.name);
        // For Russian the load tries "qtbase_ru_RU.qm" and then shorter names such as
        // "qtbase_ru.qm". The application keeps only a raw pointer, so the translator must stay
        // owned by installed_.
        if (translator->load(locale, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator.get()))
            installed_.push_back(std::move(translator));
        else if (catalogue.required)
            missing_ << folder + QLatin1Char('/') + name + QLatin1Char('_') +
                            locale.name().section(QLatin1Char('_'), 0, 0) + QStringLiteral(".qm");
    }
}

QtTranslations::~QtTranslations() {
    if (QCoreApplication::instance() == nullptr) return;  // gone, with its list of translators
    // Runs before installed_ frees the translators, so the application never holds a dangling
    // pointer.
    for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
}

QString QtTranslations::missingRemark() const {
    if (missing_.isEmpty()) return {};
    return QCoreApplication::translate(
               "QtTranslations",
               "нет перевода Qt %1: стандартные окна Qt (выбор файла, кнопки) будут "
               "на английском; перевод ставит пакет qt6-translations-l10n")
        .arg(missing_.join(QStringLiteral(", ")));
}

}  // namespace kv
