#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "analyzer/session/record_session.h"
#include "analyzer/ui/record_file_dialog.h"
#include "core/clock.h"
#include "core/uart_access.h"

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSocketNotifier;
class QTableWidget;
class QTimer;
class QToolButton;

namespace kv {

class DiskRecorder;
class RecordLanes;

// "Запись": the capture record on a time axis, with cursors, the measurements between them and
// the sampling figures of the sweep in view. It shows the analyzer's own record as it grows, or
// a record opened from a file; it opens files and saves the record shown off the GUI thread, with
// a progress bar and a button that cancels, and saves its own picture. What is shown, the file
// jobs and the capture by edges are its RecordSession's; the window lays out and forwards.
class RecordSearchWindow;

class RecordWindow : public QWidget {
    Q_OBJECT
  public:
    explicit RecordWindow(const CaptureRecord& live, QWidget* parent = nullptr);
    ~RecordWindow() override;

    // Handlers of the main window's menu items; they raise failures.
    void openRecord();  // "Открыть запись…"
    void saveRecord();  // "Сохранить запись…"
    void saveSpan();  // "Сохранить участок…": between the cursors, or the part in view
    void savePicture();  // "Сохранить картинку…"

    // The file dialogs; tests answer them. An empty path means the dialog was cancelled.
    using FileChooser = std::function<FileAnswer(FileChoice choice, QWidget* parent)>;
    void setFileChooser(FileChooser chooser);

    // Starts reading a record file in the background; the record shown stays until the file
    // has been read whole. What cannot be read as a record (a folder, a FIFO, a device, a file
    // too large) is refused at once. The failures of the reading are raised on the GUI thread
    // when it ends, inside the handler that watches it.
    void startOpen(const QString& path);
    // The same, waiting for the reading to end, its failure raised here (the program's file
    // argument).
    void openFile(const QString& path);
    bool opening() const { return session_.opening(); }
    // Waits until a background open has finished and its outcome has been reported.
    void waitForOpen();
    // Starts saving the record shown to path in the background.
    void startSave(const QString& path, RecordFileKind kind = RecordFileKind::ByName,
                   std::optional<std::pair<std::int64_t, std::int64_t>> spanNs = std::nullopt);
    // The span "Сохранить участок…" saves, in the samples' time: from the earlier cursor to the
    // later when both are placed, else the part of the record in view.
    std::pair<std::int64_t, std::int64_t> spanToSave() const;
    // Writes the window's picture (".svg" as SVG, else PNG).
    void writePicture(const QString& path);
    bool saving() const { return session_.saving(); }
    // Waits until a background save has finished and its outcome has been reported.
    void waitForSave();

    // Takes in what changed in the record shown, now.
    void refresh();
    // The analyzer's record gained samples or sweeps (the main window says so at its frames):
    // a shown window follows it at its next frame.
    void liveRecordChanged();
    // Back to the analyzer's own record after a file was opened.
    void showLiveRecord();
    bool showingFile() const { return session_.source() != RecordSource::Live; }
    const CaptureRecord& shownRecord() const { return session_.shown(); }
    const RecordSession& session() const { return session_; }

    // Capture by edges ("По фронтам") on the port the instrument uses; without this call the
    // button says it is not available.
    void setEdgeCapture(UartAccess& uart, const Clock& clock);
    // Starts a capture by edges into a record of its own, which the window then shows and
    // follows; stops it (the record stays shown). Failures are raised.
    void startEdgeCapture();
    void stopEdgeCapture();
    bool capturingEdges() const { return session_.capturingEdges(); }

    // "Запись на диск…" shown here too (the main window's item); a capture by edges goes into
    // the file it writes.
    void setDiskRecorder(DiskRecorder* recorder);

    // The sweep whose sampling figures are shown: the one in the middle of the view.
    std::optional<std::uint64_t> shownSweep() const { return shownSweep_; }

    // Its controls by our names (not a designed window); it owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        RecordLanes* Lanes = nullptr;
        QPushButton* FitButton = nullptr;
        QPushButton* ZoomInButton = nullptr;
        QPushButton* ZoomOutButton = nullptr;
        QPushButton* FollowButton = nullptr;
        QPushButton* LiveButton = nullptr;
        QPushButton* EdgeButton = nullptr;
        QPushButton* SearchButton = nullptr;  // opens RecordSearchWindow
        QToolButton* DiskButton = nullptr;    // "Запись на диск…", once given
        QLabel* DiskStatusLabel = nullptr;    // what it writes, while it does
        QLabel* SourceLabel = nullptr;
        QScrollBar* TimeScroll = nullptr;
        QLabel* CursorT1 = nullptr;
        QLabel* CursorT2 = nullptr;
        QLabel* CursorDelta = nullptr;
        QLabel* CursorFrequency = nullptr;
        QTableWidget* MeasureTable = nullptr;
        QLabel* SweepLabel = nullptr;
        QLabel* ClockLabel = nullptr;
        QLabel* IntervalLabel = nullptr;
        QLabel* LateLabel = nullptr;
        QLabel* PaceLabel = nullptr;
        QLabel* DroppedLabel = nullptr;
        QLabel* ResolutionLabel = nullptr;
        QLabel* GlitchLabel = nullptr;
        QLabel* EdgeStatusLabel = nullptr;
        QProgressBar* SaveProgress = nullptr;
        QPushButton* SaveCancelButton = nullptr;
        QProgressBar* OpenProgress = nullptr;
        QPushButton* OpenCancelButton = nullptr;
    };
    const Controls& controls() const { return controls_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // "Поиск…": the search window over the record shown, made the first time.
    RecordSearchWindow& searchWindow();

  private:
    Controls controls_;

    void buildControls();
    QLayout* buildToolbar();
    QLayout* buildReadouts();
    QWidget* buildPanel();
    QLayout* buildJobBars();
    void connectControls();
    void showRecord(const CaptureRecord& record);
    void syncScrollBar();
    void scrollBarMoved(int value);
    void updateCursorTexts();
    void updateMeasurements();
    void updateSweepPanel(bool force);
    void updateDroppedNote();
    void updateGlitchNote();
    void updateEdgeStatus();
    void showJob(QProgressBar* bar, QPushButton* cancel, const QString& format);
    void saveFinished();
    void openFinished();
    // The view brought up to the record shown; true when the record had changed.
    bool followRecord();
    // followRecord at most every 50 ms, while the window is shown: woken by what changed
    // (the analyzer's frames, a capture's edges), never polling. After a change one more look
    // follows, which shows an ended sweep's final figures.
    void followSoon();
    // A capture by edges is looked at when its source says there is something to take (its
    // wake descriptor), or on a timer of its own where the source cannot tell; either way
    // whether the window is shown or not.
    void watchEdges();
    void takeEdges();

    RecordSession session_;
    std::unique_ptr<RecordSamples> samples_;
    std::uint64_t seenChanges_ = 0;
    std::uint64_t seenEnd_ = 0;
    std::optional<std::uint64_t> shownSweep_;
    std::uint64_t panelChanges_ = 0;
    bool syncingScroll_ = false;

    FileChooser chooser_;
    QTimer* follow_;             // single shot, a frame after the last look at most
    QElapsedTimer sinceFollow_;  // since the last look
    QTimer* jobWatch_;
    RecordSearchWindow* search_ = nullptr;  // made when first asked for
    QSocketNotifier* edgeWake_ = nullptr;   // while a capture by edges can wake the window
    QTimer* edgePoll_;                      // while it cannot
    QPointer<DiskRecorder> disk_;           // the main window's, which may go first
};

}  // namespace kv
