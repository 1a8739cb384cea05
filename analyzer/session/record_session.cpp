/*
 * Decides which record is shown (live, opened from a file or captured by edges) and runs opens and
 * saves as background jobs. startOpen() and startSave() launch a FileJob; the holder then calls
 * finishOpen() or finishSave() until it returns true, and a failure of the job is raised there.
 * New content is prepared in full before replaceShown() swaps it in, so a failed or cancelled open
 * leaves the shown record as it was. poll() keeps a running edge capture going.
 */
#include "analyzer/session/record_session.h"

#include <cctype>
#include <filesystem>
#include <tuple>
#include <utility>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/file_input.h"
#include "analyzer/engine/record/sample_source.h"
#include "analyzer/engine/record/sweep_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

// Letter case does not matter: "DUMP.CSV" matches, "dump.csv.vcd" does not. The cast to unsigned
// char is needed because tolower() is undefined for negative values.
bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".csv";
}

}  // namespace

// The file an open reads and what it read; none when cancelled. A record file is read by its
// own reader, a dump through InputFile.
struct RecordSession::OpenResult {
    explicit OpenResult(const std::string& path) {
        if (!stream::isRecordFile(path)) file.emplace(path);
    }
    std::optional<InputFile> file;
    std::optional<VcdContents> contents;
    std::unique_ptr<stream::StreamRecord> stream;
};

RecordSession::RecordSession(const CaptureRecord& live) : live_(live) {}

RecordSession::~RecordSession() = default;

// An edge capture that has stopped still counts as Edges, because edges_ is kept until the shown
// record is replaced.
RecordSource RecordSession::source() const {
    if (file_) return RecordSource::File;
    if (!opened_) return RecordSource::Live;
    return edges_ ? RecordSource::Edges : RecordSource::File;
}

void RecordSession::replaceShown(std::unique_ptr<CaptureRecord> record,
                                 std::unique_ptr<EdgeCapture> edges,
                                 std::unique_ptr<stream::StreamRecord> file, std::string fileName,
                                 std::string leftOutNote) {
    // The capture appends to the record in opened_, so it is stopped and destroyed before that
    // record goes.
    stopEdgeCapture();
    // Kept until the holder has let go of them.
    const std::unique_ptr<CaptureRecord> previous = std::move(opened_);
    const std::unique_ptr<stream::StreamRecord> previousFile = std::move(file_);
    edges_.reset();
    opened_ = std::move(record);
    file_ = std::move(file);
    edges_ = std::move(edges);
    fileName_ = std::move(fileName);
    leftOutNote_ = std::move(leftOutNote);
    if (onShownChanged) onShownChanged();
}

void RecordSession::showLive() {
    replaceShown(nullptr, nullptr);
}

void RecordSession::startOpen(const std::string& path) {
    if (opening()) throw Failure(translate("RecordSession", "Файл ещё открывается"));
    // InputFile is opened here on the caller's thread, so its failure comes out of startOpen() and
    // no job is started. The result is shared because both the job and the session hold it; the
    // session reads it only after finish() has joined the thread.
    auto result = std::make_shared<OpenResult>(path);  // refuses at once
    open_ = std::make_unique<FileJob>(path, [result, path](const WriteControl& control) {
        if (result->file)
            result->contents = readVcd(*result->file, control);
        else
            result->stream = stream::StreamRecord::open(path, control);
    });
    opening_ = std::move(result);
}

bool RecordSession::finishOpen() {
    if (!open_ || !open_->done()) return false;
    // Both are moved out before finish() can throw, so a failed open leaves the session ready for
    // another.
    const std::unique_ptr<FileJob> job = std::move(open_);
    const std::shared_ptr<OpenResult> result = std::move(opening_);
    job->finish();  // raised here, on the holder's thread
    const std::string name = std::filesystem::path(job->path()).filename().string();
    if (result->stream) {
        std::string note;
        if (result->stream->cutShort())
            note = withArguments(translate("RecordSession",
                                           "Файл оборван: запись не была закрыта; показано всё "
                                           "до последнего целого блока (отсчётов: %1)"),
                                 {std::to_string(result->stream->size())});
        replaceShown(nullptr, nullptr, std::move(result->stream), name, std::move(note));
        return true;
    }
    // True means that the job is over, not that something new is shown.
    if (!result->contents) return true;  // cancelled
    VcdContents& contents = *result->contents;
    auto record = std::make_unique<CaptureRecord>(std::move(contents.record));
    std::string leftOut;
    // The time is given from the record's first sample: with that at 5000 ns and the cut at 25000
    // ns, the note gets 20000. An empty record has no first sample to count from.
    if (contents.momentsLeftOut > 0 && !record->empty())
        leftOut = leftOutText(record->size(), contents.momentsLeftOut,
                              contents.leftOutFromNs - record->at(record->firstSample()).timeNs,
                              contents.leftOutFromStamp);
    replaceShown(std::move(record), nullptr, nullptr, name + signalsNote(contents),
                 std::move(leftOut));
    return true;
}

void RecordSession::startSave(const std::string& path, RecordFileKind kind,
                              std::optional<std::pair<std::int64_t, std::int64_t>> spanNs) {
    if (saving()) throw Failure(translate("RecordSession", "Запись ещё сохраняется"));
    // By name, whatever does not end in .csv is written as VCD; the spreadsheet style has to be
    // asked for.
    if (kind == RecordFileKind::ByName)
        kind = endsWithCsv(path) ? RecordFileKind::Csv : RecordFileKind::Vcd;
    // Captures by value, as it runs on the job's thread after startSave() has returned.
    auto write = [kind, path](const SampleSource& samples, const WriteControl& control) {
        if (kind == RecordFileKind::Vcd)
            writeVcd(samples, path, control);
        else
            writeCsv(samples, path, control,
                     kind == RecordFileKind::Csv ? CsvStyle::Machine : CsvStyle::Spreadsheet);
    };
    // Called before a job exists, so an empty span is raised to the caller at once and no file is
    // written.
    const auto nothingInSpan = [] {
        throw Failure("ESaveError", translate("RecordSession", "На участке нет отсчётов"));
    };
    if (file_) {
        // The range stops before end: a file of 500 samples saved whole runs from 0 to 500.
        std::uint64_t first = 0, end = file_->size();
        if (spanNs) {
            std::tie(first, end) =
                spanOfTimes(spanNs->first, spanNs->second,
                            [this](std::int64_t t) { return file_->firstAtOrAfter(t); });
            if (first >= end) nothingInSpan();
        }
        // Streamed from the file by a reader of the job's own: the one shown stays the GUI's.
        save_ = std::make_unique<FileJob>(
            path, [write, from = file_->path(), first, end](const WriteControl& control) {
                const auto file = stream::StreamRecord::open(from);
                write(stream::FileSpan(*file, first, end), control);
            });
        return;
    }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> seqs;
    if (spanNs) {
        seqs = recordSpanOf(shown(), spanNs->first, spanNs->second);
        if (seqs->first >= seqs->second) nothingInSpan();
    }
    // The job works on a copy, so the shown record may go on growing or be replaced during the
    // save. It is held by shared_ptr because std::function copies its callable, and the samples
    // should not be copied with it.
    auto snapshot = std::make_shared<const CaptureRecord>(shown());
    save_ = std::make_unique<FileJob>(path, [snapshot, write, seqs](const WriteControl& control) {
        if (seqs)
            write(RecordSpanSource(*snapshot, seqs->first, seqs->second), control);
        else
            write(RecordSampleSource(*snapshot), control);
    });
}

bool RecordSession::finishSave() {
    if (!save_ || !save_->done()) return false;
    // Moved out first, so that a failed save does not block the next one.
    const std::unique_ptr<FileJob> job = std::move(save_);
    job->finish();  // raised here, on the holder's thread
    return true;
}

void RecordSession::cancelOpen() {
    // Only asks the job to stop; it stays in open_ until finishOpen() collects it.
    if (open_) open_->cancel();
}

void RecordSession::cancelSave() {
    if (save_) save_->cancel();
}

void RecordSession::setEdgeCapture(UartAccess& uart, const Clock& clock) {
    // Only the addresses are kept, so both objects must outlive their use here.
    uart_ = &uart;
    clock_ = &clock;
}

void RecordSession::startEdgeCapture() {
    if (uart_ == nullptr || clock_ == nullptr)
        throw Failure(translate("EdgeCapture", kEdgeCaptureUnavailable));
    if (capturingEdges()) return;
    auto record = std::make_unique<CaptureRecord>();
    RecordBackend backend{"", uart_->registers().description()};
    // The name comes from the live record's newest backend and stays empty when it has none.
    if (!live_.backends().empty()) backend.name = live_.backends().back().name;
    record->setBackend(backend);
    auto capture = std::make_unique<EdgeCapture>(uart_->registers(), *record, *clock_);
    // Started before anything shown is touched: if this raises, the new record and capture are
    // dropped and the view stays.
    capture->start(uart_->state().UartBase, uart_->state().PortNumber);  // may raise
    // Moving the pointer does not move the record, so the reference the capture was built with
    // stays valid.
    replaceShown(std::move(record), std::move(capture));
}

void RecordSession::stopEdgeCapture() {
    if (capturingEdges()) edges_->stop();
}

std::optional<LineEventStatus> RecordSession::edgeStatus() const {
    if (!edges_) return std::nullopt;
    return edges_->status();
}

void RecordSession::poll() {
    if (!capturingEdges()) return;
    edges_->poll();
    // A device gone ends the capture; what it got stays.
    if (edges_->status().mode == LineEventMode::Ended) edges_->stop();
}

}  // namespace kv
