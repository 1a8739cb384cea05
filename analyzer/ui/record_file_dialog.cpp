/*
 * Asks the user for a record or picture file and turns the answer into a path and a file kind.
 * Opening goes straight to Qt's own static dialog, while the three save choices share chooseSave
 * and differ in title, suggested name and table of types. A table row links the filter shown, the
 * extension added to a bare name and the kind returned. When the chosen file exists, control
 * passes through confirmReplace, and a refusal leads back to the same dialog.
 */
#include "analyzer/ui/record_file_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace kv {

namespace {

// The context must match the one in the tables' QT_TRANSLATE_NOOP marks, or the lookup misses and
// the Russian source text is shown.
QString text(const char* source) {
    return QCoreApplication::translate("RecordFileDialog", source);
}

// A dialog's file types, in its order, with the extension each gives a name typed without one.
struct FileType {
    const char* filter;
    const char* suffix;
    // Needed beside the suffix because two record types both end in "csv", so the path alone could
    // not tell them apart.
    RecordFileKind kind;
};
// The first row is the type in force when the dialog opens, so it should agree with the name
// chooseFile suggests, here "запись.vcd".
constexpr std::array<FileType, 3> kRecordTypes{{
    {"VCD (*.vcd)", "vcd", RecordFileKind::Vcd},
    {"CSV (*.csv)", "csv", RecordFileKind::Csv},
    {QT_TRANSLATE_NOOP("RecordFileDialog",
                       "Таблица для LibreOffice и Excel с русскими настройками (*.csv)"),
     "csv", RecordFileKind::SpreadsheetCsv},
}};
constexpr std::array<FileType, 1> kDiskTypes{{
    {QT_TRANSLATE_NOOP("RecordFileDialog", "Запись Квиллара (*.kvr)"), "kvr",
     RecordFileKind::ByName},
}};
constexpr std::array<FileType, 2> kPictureTypes{{
    {"PNG (*.png)", "png", RecordFileKind::ByName},
    {"SVG (*.svg)", "svg", RecordFileKind::ByName},
}};

// Matches on translated text, since that is what the dialog hands back. An unknown filter gives
// the first row, so a table needs at least one.
template <std::size_t N>
const FileType& typeOf(const std::array<FileType, N>& types, const QString& filter) {
    for (const FileType& t : types)
        if (filter == text(t.filter)) return t;
    return types.front();
}

template <std::size_t N>
FileAnswer chooseSave(QWidget* parent, const QString& title, const QString& name,
                      const std::array<FileType, N>& types) {
    QStringList filters;
    for (const FileType& t : types) filters << text(t.filter);
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The dialog's own question would come before the extension is added, and in English: the
    // question is asked below, of the name with its extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const auto follow = [&dialog, &types](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromUtf8(typeOf(types, filter).suffix));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    // filterSelected comes only when the user changes the type, so the first type's suffix is set
    // by hand.
    follow(filters.front());
    dialog.selectFile(name);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const FileType& type = typeOf(types, dialog.selectedNameFilter());
        // A typed "run" becomes "run.csv" under a CSV type, while "run.txt" keeps its own
        // extension; the kind comes from the chosen type either way.
        QString path = dialog.selectedFiles().front();
        // A dialog of the desktop's own may give the name as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + QString::fromUtf8(type.suffix);
        if (QFileInfo::exists(path) && !confirmReplace(&dialog, path)) continue;
        return {path, type.kind};
    }
}

}  // namespace

// True only when the replace button was clicked: Esc or closing the box counts as a refusal.
bool confirmReplace(QWidget* parent, const QString& path) {
    QMessageBox box(
        QMessageBox::Question, QCoreApplication::translate("RecordFileDialog", "Квиллар"),
        QCoreApplication::translate("RecordFileDialog", "Файл «%1» уже есть. Заменить его?")
            .arg(QFileInfo(path).fileName()),
        QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ReplaceQuestion"));
    box.setInformativeText(QFileInfo(path).absoluteFilePath());
    QPushButton* replace = box.addButton(
        QCoreApplication::translate("RecordFileDialog", "Заменить"), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("ReplaceButton"));
    QPushButton* keep =
        box.addButton(QCoreApplication::translate("RecordFileDialog", "Выбрать другое имя"),
                      QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("KeepButton"));
    // Enter therefore picks the button that leaves the existing file alone.
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == replace;
}

FileAnswer chooseFile(FileChoice choice, QWidget* parent) {
    switch (choice) {
        case FileChoice::OpenRecord:
            // The plain QString becomes a FileAnswer through its implicit constructor, with the
            // kind left at ByName.
            return QFileDialog::getOpenFileName(
                parent, QCoreApplication::translate("RecordFileDialog", "Открыть запись"),
                QString(),
                QCoreApplication::translate(
                    "RecordFileDialog",
                    "Записи Квиллара и VCD (*.kvr *.vcd);;Записи Квиллара (*.kvr);;"
                    "Записи VCD (*.vcd);;Все файлы (*)"));
        case FileChoice::SaveRecord:
            return chooseSave(
                parent, QCoreApplication::translate("RecordFileDialog", "Сохранить запись"),
                QCoreApplication::translate("RecordFileDialog", "запись.vcd"), kRecordTypes);
        case FileChoice::SavePicture:
            return chooseSave(
                parent, QCoreApplication::translate("RecordFileDialog", "Сохранить картинку"),
                QCoreApplication::translate("RecordFileDialog", "запись.png"), kPictureTypes);
        case FileChoice::RecordToDisk:
            return chooseSave(
                parent, QCoreApplication::translate("RecordFileDialog", "Запись на диск"),
                QCoreApplication::translate("RecordFileDialog", "запись.kvr"), kDiskTypes);
    }
    return {};
}

}  // namespace kv
