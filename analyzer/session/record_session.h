#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analyzer/engine/edge_capture.h"
#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/session/file_job.h"
#include "core/clock.h"
#include "core/line_events.h"
#include "core/uart_access.h"

namespace kv {

// What a record is saved as.
enum class RecordFileKind {
    ByName,          // by the file's extension: ".csv" a table, anything else a dump
    Vcd,             // a value change dump
    Csv,             // the table for scripts: "," and "."
    SpreadsheetCsv,  // the table for spreadsheets with a Russian locale: ";" and ","
};

// Where the record shown comes from.
enum class RecordSource {
    Live,   // the analyzer's own record, as it grows
    File,   // a record opened from a file
    Edges,  // a capture by edges, running or ended
};

// The record viewer's session without its widgets: which record is shown, the background save
// and open of record files, and the life of a capture by edges. Lives on the GUI thread; only
// the file jobs run elsewhere, on what they were given. Its holder calls poll() and the two
// finish calls from a timer, and is told through onShownChanged when the record shown was
// replaced: the record shown before is still alive then, so views holding it can let it go.
//
// A record file (.kvr) is shown from the file itself, never read whole: shownFile() is it, and
// shown() is then an empty record.
class RecordSession {
  public:
    explicit RecordSession(const CaptureRecord& live);
    ~RecordSession();
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // Called after the record shown was replaced (an open ended, a capture by edges began, the
    // live record came back).
    std::function<void()> onShownChanged;

    const CaptureRecord& shown() const { return opened_ ? *opened_ : file_ ? noRecord_ : live_; }
    // The record file shown; none when the record shown is in memory.
    const stream::StreamRecord* shownFile() const { return file_.get(); }
    const CaptureRecord& live() const { return live_; }
    RecordSource source() const;
    // The file shown, with what its signals became: "запись.vcd (входы 1–4: D0, —, —, —)";
    // "" unless a file is shown.
    const std::string& fileName() const { return fileName_; }
    // What of the file shown the record could not hold, or that a record file was cut short;
    // "" when nothing.
    const std::string& leftOutNote() const { return leftOutNote_; }
    // Back to the analyzer's own record; a capture by edges ends.
    void showLive();

    // Starts reading a record file in the background; the record shown stays until the file
    // has been read whole (a .kvr: its index, or its blocks when it was cut short). What cannot be
    // read as a record (a folder, a FIFO, a device, a file too large) is refused at once, and so is
    // a second open while one runs.
    void startOpen(const std::string& path);
    const FileJob* openJob() const { return open_.get(); }
    bool opening() const { return open_ != nullptr; }
    // Ends an open that is done: its failure raised here, its record shown. False while it
    // runs or when there is none.
    bool finishOpen();

    // Starts saving the record shown to path in the background, from a copy taken now; with a
    // span, only its samples taken from spanNs->first to spanNs->second (the samples' times).
    void startSave(const std::string& path, RecordFileKind kind = RecordFileKind::ByName,
                   std::optional<std::pair<std::int64_t, std::int64_t>> spanNs = std::nullopt);
    const FileJob* saveJob() const { return save_.get(); }
    bool saving() const { return save_ != nullptr; }
    // Ends a save that is done, its failure raised here. False while it runs or when there is
    // none.
    bool finishSave();
    void cancelOpen();
    void cancelSave();

    // Capture by edges on the port the instrument uses; without this call it is unavailable.
    void setEdgeCapture(UartAccess& uart, const Clock& clock);
    // Starts a capture by edges into a record of its own, which is then shown (failures are
    // raised and leave the record shown); stops it, the record staying shown.
    void startEdgeCapture();
    void stopEdgeCapture();
    bool capturingEdges() const { return edges_ && edges_->running(); }
    // Readable while a running capture by edges has something to take (EdgeCapture::wakeFd);
    // -1 when none runs or its source cannot tell.
    int edgeWakeFd() const { return capturingEdges() ? edges_->wakeFd() : -1; }
    // The capture by edges shown, running or ended; none when the record shown is not one.
    std::optional<LineEventStatus> edgeStatus() const;
    // Takes in what a running capture by edges gathered; a device gone ends it, keeping what
    // it got.
    void poll();

  private:
    // Shows `record` (none: the live one) in place of what was shown; the previous record is
    // let go after the holder was told.
    void replaceShown(std::unique_ptr<CaptureRecord> record, std::unique_ptr<EdgeCapture> edges,
                      std::unique_ptr<stream::StreamRecord> file = {}, std::string fileName = {},
                      std::string leftOutNote = {});

    const CaptureRecord& live_;
    std::unique_ptr<CaptureRecord> opened_;       // a file's or a capture by edges', when shown
    std::unique_ptr<stream::StreamRecord> file_;  // a record file, when shown
    const CaptureRecord noRecord_{1};
    std::string fileName_;
    std::string leftOutNote_;

    std::unique_ptr<FileJob> save_;
    std::unique_ptr<FileJob> open_;
    struct OpenResult;
    std::shared_ptr<OpenResult> opening_;  // what the open reads into

    UartAccess* uart_ = nullptr;
    const Clock* clock_ = nullptr;
    std::unique_ptr<EdgeCapture> edges_;  // writes into *opened_; declared after it, ends first
};

}  // namespace kv
