/*
 * Feeds one record at a time into the recorder, with feeding_ telling which. takeEdges() switches
 * from the sampled record to an edge capture; endEdges() or edgesGone() switches back. Each switch
 * repositions feed_, and once the recorder has failed no more samples are taken.
 */
#include "analyzer/session/disk_recording.h"

#include <filesystem>
#include <system_error>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

DiskRecording::DiskRecording(const std::string& path, const CaptureRecord& sampled)
    : DiskRecording(stream::createStreamFile(path), path, sampled) {}

DiskRecording::DiskRecording(std::unique_ptr<stream::StreamFile> file, std::string path,
                             const CaptureRecord& sampled)
    : sampled_(sampled),
      path_(std::move(path)),
      recorder_(std::make_unique<stream::StreamWriter>(std::move(file), sampled.timeGrainNs())),
      feed_(recorder_),
      feeding_(&sampled) {}

void DiskRecording::startNow() {
    feed_.restartAt(sampled_.endSample());
}

DiskRecording::~DiskRecording() {
    try {
        close();
    } catch (...) {
        // Told by failed() while it ran; the file keeps what was written.
    }
}

void DiskRecording::takeSampled() {
    if (feeding_ == &sampled_ && !recorder_.failed()) feed_.take(sampled_);
}

void DiskRecording::takeEdges(const CaptureRecord& edges) {
    if (recorder_.failed()) return;
    if (feeding_ != &edges) {
        // What the sampled record gained before the switch goes in first, which keeps the file in
        // time order.
        if (feeding_ == &sampled_) feed_.take(sampled_);
        feeding_ = &edges;
        feed_.restartAt(edges.firstSample());
    }
    feed_.take(edges);
}

void DiskRecording::endEdges(const CaptureRecord& edges) {
    if (feeding_ != &edges) return;
    if (!recorder_.failed()) {
        feed_.take(edges);
        // Comes after the last samples and before feed_ is moved back to the sampled record.
        feed_.amendNewest(edges);
    }
    edgesGone();
}

void DiskRecording::edgesGone() {
    if (feeding_ == &sampled_) return;
    feeding_ = &sampled_;
    // Skips what was sampled meanwhile: if the record's end moved from 1000 to 1400 during the
    // capture, those 400 samples stay out. The old edge record is not touched, as it may be gone.
    feed_.restartAt(sampled_.endSample());
}

std::uint64_t DiskRecording::fileBytes() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

std::string DiskRecording::failure() const {
    if (recorder_.failed()) return recorder_.failure();
    if (recorder_.lost() != 0)
        return withArguments(
            translate("DiskRecording", "Запись на диск не успевала: потеряно отсчётов: %1"),
            {std::to_string(recorder_.lost())});
    return {};
}

void DiskRecording::close() {
    recorder_.close();  // throws the writer's failure
    // The file is closed by now; lost samples still count as a failure of the recording.
    if (recorder_.lost() != 0) throw Failure("EWriteError", failure());
}

}  // namespace kv
