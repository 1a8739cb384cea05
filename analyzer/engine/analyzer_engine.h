#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/engine/analyzer_view.h"
#include "analyzer/engine/record/capture_record.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/line_events.h"
#include "core/uart_access.h"

namespace kv {

// Trace characters: "¯" (U+00AF) for a set status bit, "_" for a clear one.
inline constexpr const char* kTraceHigh = "\u00AF";
inline constexpr const char* kTraceLow = "_";

// The clock periods the sampling timer can serve, in ms.
inline constexpr std::int32_t kMinClockPeriodMs = 1;
inline constexpr std::int32_t kMaxClockPeriodMs = 1'000'000;

// The longest sweep: a triggered capture of 65535 clocks and its trigger sample.
inline constexpr std::size_t kLongestSweepSamples = 65'536;

// One trace: the samples as high/low flags plus its UTF-8 text, grown one sample at a time.
// Its storage for the longest sweep is made and written when it is created, so that appending
// never allocates or faults a page in; clearing keeps it for the next sweep.
class Trace {
  public:
    Trace();
    void append(bool high);
    void clear();
    std::size_t size() const { return levels_.size(); }
    bool high(std::size_t i) const { return levels_[i] != 0; }
    const std::string& text() const { return text_; }

  private:
    std::vector<std::uint8_t> levels_;
    std::string text_;
};

// The analyzer: run start, the sampling tick and the operations they share. Every sample that
// goes into the traces also goes into the capture record, with the clock's time of its read; a
// sweep of the record is what the traces hold between two emptyings. A recorded sample also
// carries a glitch mark for each input that changed since the status read before it without
// the two reads showing it (its change bit or the driver's counters say so).
class AnalyzerEngine {
  public:
    AnalyzerEngine(InstrumentState& state, UartAccess& uart, AnalyzerView& view,
                   const Clock& clock);

    // "Однократно" or "Непрерывно": the run group's down button selects the mode.
    void startRun();
    // The sampling timer's tick: the read, then the rest.
    void onSamplingTick();
    // Creation of the main window: traces emptied, SampleCounter untouched.
    void emptyTraces();

    const std::array<Trace, 4>& traces() const { return traces_; }
    // How many times the traces were emptied: a copy of them that counted fewer starts over.
    std::uint64_t tracesEmptied() const { return tracesEmptied_; }
    CaptureRecord& record() { return record_; }
    const CaptureRecord& record() const { return record_; }

  private:
    // Where the trigger level comes from: the status bit TriggerMask, or one of the generator's
    // handshake outputs as held in the modem control shadow. Chosen at a triggered run start.
    enum class LevelSource { StatusBit, Output2, Output3 };

    // What a tick reads of the port, taken together at one moment: when and what the status
    // read gave, the driver's counters read with it, the modem control register as the
    // generator held it then, and how late the tick ran (none: nobody could tell).
    struct StatusRead {
        std::int64_t timeNs = 0;
        LineLook look;
        std::uint8_t modemControl = 0;
        std::optional<std::int64_t> latenessNs;
    };

    // A tick's read alone: it changes nothing in the engine, with `latenessNs` as the timer
    // tells it.
    StatusRead readForTick(std::optional<std::int64_t> latenessNs) const;
    // The rest of a tick, on a read made by readForTick.
    void onSamplingTick(const StatusRead& read);
    void appendSample(std::uint8_t status);
    void clearTraces();
    void refreshTimebase();
    void applyTimebase();
    void freeRunTick();
    void triggeredTick();
    bool triggerLevel() const;
    // SampleCounter + 1; true when the sweep has passed SampleLimit (the counter is then left
    // for the caller to reset).
    bool advanceCounter();
    void beginRecordSweep();
    TickPace tickPace() const;
    // readModemStatus now, noting what changed unseen since the read before.
    std::uint8_t readStatus();
    // The same for a read made before.
    std::uint8_t takeRead(const LineLook& look);

    InstrumentState& state_;
    UartAccess& uart_;
    AnalyzerView& view_;
    std::array<Trace, 4> traces_;
    std::uint64_t tracesEmptied_ = 0;
    LevelSource levelSource_ = LevelSource::StatusBit;

    const Clock& clock_;
    CaptureRecord record_;
    std::int64_t readTimeNs_ = 0;                   // when the last status read began
    std::optional<std::int64_t> readLatenessNs_;    // how late its tick ran
    std::optional<std::uint8_t> readModemControl_;  // the generator's lines at that read
    bool sweepOpen_ = false;  // the traces' samples so far went into the record's sweep
    bool triggerSampleNext_ = false;
    TriggerSource runSource_ = TriggerSource::Input4;  // as chosen at a triggered run start
    std::optional<LineLook> lastLook_;  // the last status read, with the counters read with it
    std::uint8_t hidden_ = 0;           // what changed unseen before the last read
};

}  // namespace kv
