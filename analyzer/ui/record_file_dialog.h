#pragma once

#include <QString>

#include "analyzer/session/record_session.h"

class QWidget;

namespace kv {

// What a file dialog is asked for.
enum class FileChoice { OpenRecord, SaveRecord, SavePicture, RecordToDisk };

// A file dialog's answer: the path (empty when cancelled) and, for a save, the type chosen.
struct FileAnswer {
    FileAnswer(QString chosen = {}, RecordFileKind as = RecordFileKind::ByName)
        : path(std::move(chosen)), kind(as) {}
    QString path;
    RecordFileKind kind;
};

// The viewer's file dialogs. A save's name typed without an extension takes the one of the type
// chosen before anything is asked, and a file already there is replaced only once the user has
// said so ("Заменить"); otherwise the dialog comes back for another name. The save dialog is
// named "SaveFileDialog", the question "ReplaceQuestion" with the buttons "ReplaceButton" and
// "KeepButton", for tests.
FileAnswer chooseFile(FileChoice choice, QWidget* parent);

// Asks whether the file at path, which is there already, is to be replaced.
bool confirmReplace(QWidget* parent, const QString& path);

}  // namespace kv
