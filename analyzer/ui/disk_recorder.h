#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/ui/record_file_dialog.h"

class QAction;
class QLabel;
class QTimer;
class QWidget;

namespace kv::stream {
class StreamFile;
}

namespace kv {

class DiskRecording;

// "Запись на диск…": the menu item, shown in the main window's "Файл" menu and in the viewer,
// that has the windows' captures written into a record file chosen by the user until it is
// chosen again ("Остановить запись на диск"). It owns the recording (DiskRecording), says what
// is written, and ends the recording with the reason when writing fails (a full disk), the
// file staying readable; the program's end closes the file.
class DiskRecorder : public QObject {
    Q_OBJECT
  public:
    // `sampled`: the main window's record; `dialogs`: the window the file dialog belongs to
    // when no window of the program is active.
    DiskRecorder(const CaptureRecord& sampled, QWidget* dialogs);
    ~DiskRecorder() override;

    // The item; checked while a recording runs.
    QAction* item() const { return item_; }

    // The file dialog; tests answer it. An empty path means it was cancelled.
    using FileChooser = std::function<FileAnswer(FileChoice choice, QWidget* parent)>;
    void setFileChooser(FileChooser chooser);
    // How the chosen file is made; tests fill its disk at a chosen byte. None: a file on disk.
    using FileMaker = std::function<std::unique_ptr<stream::StreamFile>(const std::string& path)>;
    void setFileMaker(FileMaker maker) { maker_ = std::move(maker); }

    // Handlers; they raise failures. start: into the file at path (replaced when there);
    // stop: the file closed, with the failure that stopped or closed it raised.
    void start(const QString& path);
    void stop();
    bool recording() const { return recording_ != nullptr; }

    // The main window's record gained samples: called wherever they are appended. Takes the
    // instrument lock (already held there or not).
    void takeSampled();
    // The viewer's capture by edges into `edges` gained samples; it ended.
    void takeEdges(const CaptureRecord& edges);
    void endEdges(const CaptureRecord& edges);
    // The record shown by the viewer was replaced: a capture by edges it showed is gone.
    void edgesGone();

    // What is being written: the file, the samples and the size; empty while none.
    QString statusText() const;
    // Has `label` show the status as it changes (text and accessible description), and only
    // while a recording runs.
    void showStatusIn(QLabel* label);

  signals:
    void statusChanged(const QString& text);

  private:
    void itemTriggered(bool on);
    void watch();
    void showStatus();
    // Ends the recording; the recording itself, to be closed outside the instrument lock.
    std::unique_ptr<DiskRecording> takeRecording();

    const CaptureRecord& sampled_;
    QWidget* dialogs_;
    QAction* item_;
    QTimer* watch_;
    FileChooser chooser_;
    FileMaker maker_;
    std::unique_ptr<DiskRecording> recording_;  // changed and read under the instrument lock
    QString shown_;
};

}  // namespace kv
