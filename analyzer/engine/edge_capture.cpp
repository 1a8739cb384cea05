/*
 * Turns the line events a backend gathers into samples of one sweep in the capture record. start
 * opens the watch and resets the capture's state, poll moves waiting events through add, and stop
 * drains the rest and may append a closing sample. The sweep begins only with the first event, and
 * from then on its settings are amended when the backend reports another resolution.
 */
#include "analyzer/engine/edge_capture.h"

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

EdgeCapture::EdgeCapture(UartRegisters& registers, CaptureRecord& record, const Clock& clock)
    : registers_(registers), record_(record), clock_(clock) {}

// Ends only the watch: a caller that wants the last events and the closing sample has to call stop
// first.
EdgeCapture::~EdgeCapture() {
    if (running_ && source_) source_->stopLineEvents();
}

void EdgeCapture::start(std::uint16_t base, std::uint16_t port) {
    if (running_) stop();
    LineEventSource* source = registers_.lineEvents();
    if (!source) throw Failure(translate("EdgeCapture", kEdgeCaptureUnavailable));
    // This may throw, so the capture's fields are set only after it; a failed start leaves
    // running_ false.
    source->startLineEvents(base);
    source_ = source;
    port_ = port;
    running_ = true;
    sweepBegun_ = false;
    taken_ = 0;
    last_.reset();
    final_ = {};
    gathered_ = LineEventMode::Off;
}

void EdgeCapture::noteMode(LineEventMode mode) {
    if (mode != LineEventMode::Off) gathered_ = mode;
}

std::size_t EdgeCapture::poll() {
    if (!running_) return 0;
    events_.clear();
    source_->takeLineEvents(events_);
    if (events_.empty()) return 0;
    const LineEventStatus status = source_->lineEventStatus();  // once for all of them
    noteMode(status.mode);
    std::size_t added = 0;
    for (const LineEvent& e : events_) {
        // Events past the limit are dropped for good, as the next poll clears events_.
        if (full()) break;
        add(e, status);
        ++added;
    }
    if (sweepBegun_) noteResolution(status);
    return added;
}

void EdgeCapture::noteResolution(const LineEventStatus& status) {
    // An unchanged resolution is not written again, because each amendment counts as a change of
    // the record.
    if (status.resolutionNs == settings_.resolutionNs &&
        status.resolutionText == settings_.resolutionNote)
        return;
    settings_.resolutionNs = status.resolutionNs;
    settings_.resolutionNote = status.resolutionText;
    record_.amendNewestSweep(settings_);
}

void EdgeCapture::add(const LineEvent& event, const LineEventStatus& status) {
    if (!sweepBegun_) {
        // Begun with the first event, when the backend has measured how exactly it times them.
        SweepSettings& s = settings_;
        s = {};
        s.kind = SweepKind::Edges;
        s.ticksMeasured = false;
        s.port = port_;
        s.wallStartNs = clock_.wallNs() - (clock_.nowNs() - event.timeNs);
        s.resolutionNs = status.resolutionNs;
        s.resolutionNote = status.resolutionText;
        s.riTrailingOnly = status.riTrailingEdgesOnly;
        s.scheduling = status.scheduling;
        record_.beginSweep(s);
        sweepBegun_ = true;
    }
    const LineLook look{event.lines,
                        event.countsKnown ? std::optional<LineCounts>(event.counts) : std::nullopt};
    const std::uint8_t flags = last_ ? hiddenChanges(*last_, look, status.riTrailingEdgesOnly) : 0;
    // Times never run backwards in a record, even where two threads' clocks disagree.
    std::int64_t time = event.timeNs;
    // An event at 900 after a sample at 1000 is stored at 1000; the sample compared with may
    // belong to an earlier sweep.
    if (!record_.empty() && time < record_.at(record_.endSample() - 1).timeNs)
        time = record_.at(record_.endSample() - 1).timeNs;
    record_.append(time, event.lines & kLineLevelMask, TickPace::Unknown, flags);
    last_ = look;
    ++taken_;
}

void EdgeCapture::stop() {
    if (!running_) return;
    noteMode(source_->lineEventStatus().mode);  // a watch that is stopped says Off
    source_->stopLineEvents();
    // running_ must still be true here, or poll would return without taking the events left after
    // the watch ended.
    poll();
    final_ = source_->lineEventStatus();
    noteMode(final_.mode);
    if (sweepBegun_) noteResolution(final_);
    running_ = false;
    if (sweepBegun_ && last_ && !full()) {
        // The last levels held until now: the capture's length shows.
        std::int64_t now = clock_.nowNs();
        const std::int64_t lastTime = record_.at(record_.endSample() - 1).timeNs;
        if (now < lastTime) now = lastTime;
        record_.append(now, last_->status & kLineLevelMask, TickPace::Unknown, 0);
    }
}

LineEventStatus EdgeCapture::status() const {
    if (running_) return source_->lineEventStatus();
    return final_;
}

}  // namespace kv
