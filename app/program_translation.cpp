#include "app/program_translation.h"

#include <QCoreApplication>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

// The catalogue the Qt-free layers read, set while a ProgramTranslation lives. Read without
// QCoreApplication::translate, which knows nothing before the application object exists.
const QTranslator* current = nullptr;

std::string translateWithCatalogue(const char* context, const char* text) {
    const QString translated = current != nullptr ? current->translate(context, text) : QString();
    return translated.isEmpty() ? std::string(text) : translated.toStdString();
}

}  // namespace

QLocale::Language qtLanguage(Language language) {
    return language == Language::English ? QLocale::English : QLocale::Russian;
}

QString catalogueResource(Language language) {
    return QStringLiteral(":/i18n/kvillar_%1.qm")
        .arg(language == Language::English ? QStringLiteral("en") : QStringLiteral("ru"));
}

ProgramTranslation::ProgramTranslation(Language language) : language_(language) {
    if (language == Language::Russian) return;
    catalogue_ = std::make_unique<QTranslator>();
    // Built into the program: a catalogue that does not load is a broken build.
    if (!catalogue_->load(catalogueResource(language)))
        throw Failure("EResNotFound",
                      "Перевод " + catalogueResource(language).toStdString() + " не найден");
    current = catalogue_.get();
    setTranslateFunction(translateWithCatalogue);
}

ProgramTranslation::~ProgramTranslation() {
    // The application object may be gone first (main makes this before it), its list with it.
    if (installed_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(catalogue_.get());
    qtTranslations_.reset();
    if (catalogue_) {
        setTranslateFunction(nullptr);
        current = nullptr;
    }
}

void ProgramTranslation::install() {
    if (qtTranslations_) return;
    if (catalogue_) installed_ = QCoreApplication::installTranslator(catalogue_.get());
    qtTranslations_.emplace(qtLanguage(language_));
}

QString ProgramTranslation::missingRemark() const {
    return qtTranslations_ ? qtTranslations_->missingRemark() : QString();
}

}  // namespace kv
