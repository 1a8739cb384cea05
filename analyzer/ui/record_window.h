#pragma once

#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "analyzer/engine/edge_capture.h"
#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "core/clock.h"
#include "core/uart_access.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTimer;

namespace kv {

class RecordLanes;

// What a file dialog is asked for.
enum class FileChoice { OpenRecord, SaveRecord, SavePicture };

// What a record is saved as.
enum class RecordFileKind {
    ByName,          // by the file's extension: ".csv" a table, anything else a dump
    Vcd,             // a value change dump
    Csv,             // the table for scripts: "," and "."
    SpreadsheetCsv,  // the table for spreadsheets with a Russian locale: ";" and ","
};

// A file dialog's answer: the path (empty when cancelled) and, for a save, the type chosen.
struct FileAnswer {
    FileAnswer(QString chosen = {}, RecordFileKind as = RecordFileKind::ByName)
        : path(std::move(chosen)), kind(as) {}
    QString path;
    RecordFileKind kind;
};

// "Запись": the capture record on a time axis, with cursors, the measurements between them and
// the sampling figures of the sweep in view. It shows the analyzer's own record as it grows, or
// a record opened from a file; it saves the record shown (off the GUI thread) and its own
// picture.
class RecordWindow : public QWidget {
    Q_OBJECT
  public:
    explicit RecordWindow(const CaptureRecord& live, QWidget* parent = nullptr);
    ~RecordWindow() override;

    // Handlers of the main window's menu items; they raise failures.
    void openRecord();   // "Открыть запись…"
    void saveRecord();   // "Сохранить запись…"
    void savePicture();  // "Сохранить картинку…"

    // The file dialogs; tests answer them. An empty path means the dialog was cancelled.
    using FileChooser = std::function<FileAnswer(FileChoice choice, QWidget* parent)>;
    void setFileChooser(FileChooser chooser);

    // Reads a record file into the window (the current record stays when that fails).
    void openFile(const QString& path);
    // Starts saving the record shown to path in the background.
    void startSave(const QString& path, RecordFileKind kind = RecordFileKind::ByName);
    // Writes the window's picture (".svg" as SVG, else PNG).
    void writePicture(const QString& path);
    bool saving() const { return static_cast<bool>(save_); }
    // Waits until a background save has finished and its outcome has been reported.
    void waitForSave();

    // Takes in what changed in the record shown (the window polls this while it is shown).
    void refresh();
    // Back to the analyzer's own record after a file was opened.
    void showLiveRecord();
    bool showingFile() const { return opened_ != nullptr; }
    const CaptureRecord& shownRecord() const;

    // Capture by edges ("По фронтам") on the port the instrument uses; without this call the
    // button says it is not available.
    void setEdgeCapture(UartAccess& uart, const Clock& clock);
    // Starts a capture by edges into a record of its own, which the window then shows and
    // follows; stops it (the record stays shown). Failures are raised.
    void startEdgeCapture();
    void stopEdgeCapture();
    bool capturingEdges() const { return edges_ && edges_->running(); }

    // The sweep whose sampling figures are shown: the one in the middle of the view.
    std::optional<std::uint64_t> shownSweep() const { return shownSweep_; }

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        RecordLanes* Lanes = nullptr;
        QPushButton* FitButton = nullptr;
        QPushButton* ZoomInButton = nullptr;
        QPushButton* ZoomOutButton = nullptr;
        QPushButton* FollowButton = nullptr;
        QPushButton* LiveButton = nullptr;
        QPushButton* EdgeButton = nullptr;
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
    };
    const Controls& controls() const { return controls_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Controls controls_;
    struct SaveJob;

    void buildControls();
    void showRecord(const CaptureRecord& record);
    void syncScrollBar();
    void scrollBarMoved(int value);
    void updateCursorTexts();
    void updateMeasurements();
    void updateSweepPanel(bool force);
    void updateDroppedNote();
    void updateGlitchNote();
    void updateEdgeStatus();
    void saveFinished();

    const CaptureRecord& live_;
    std::unique_ptr<CaptureRecord> opened_;
    std::unique_ptr<RecordSamples> samples_;
    QString openedName_;
    std::uint64_t seenChanges_ = 0;
    std::uint64_t seenEnd_ = 0;
    std::optional<std::uint64_t> shownSweep_;
    std::uint64_t panelChanges_ = 0;
    bool syncingScroll_ = false;

    FileChooser chooser_;
    QTimer* poll_;
    std::unique_ptr<SaveJob> save_;
    QTimer* saveWatch_;

    UartAccess* uart_ = nullptr;
    const Clock* clock_ = nullptr;
    std::unique_ptr<EdgeCapture> edges_;  // writes into *opened_; declared after it, ends first
};

}  // namespace kv
