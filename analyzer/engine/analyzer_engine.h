#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analyzer/engine/analyzer_view.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"

namespace kv {

// Trace characters: "¯" (U+00AF) for a set status bit, "_" for a clear one.
inline constexpr const char* kTraceHigh = "\u00AF";
inline constexpr const char* kTraceLow = "_";

// The four inputs' status bits, input 1..4.
inline constexpr std::array<std::uint8_t, 4> kInputMasks{0x80, 0x20, 0x10, 0x40};

// One trace: the samples as high/low flags plus its UTF-8 text, grown one sample at a time.
class Trace {
public:
    void append(bool high);
    void clear();
    std::size_t size() const { return levels_.size(); }
    bool high(std::size_t i) const { return levels_[i]; }
    const std::string& text() const { return text_; }

private:
    std::basic_string<bool> levels_;
    std::string text_;
};

// The analyzer: run start, the sampling tick and the operations they share.
class AnalyzerEngine {
public:
    AnalyzerEngine(InstrumentState& state, UartAccess& uart, AnalyzerView& view);

    // "Однократно" and "Непрерывно" clicks; the run group's down button selects the mode.
    void SpeedButton1Click() { startRun(); }
    void SpeedButton2Click() { startRun(); }
    // The sampling timer's tick.
    void csHiResTimer1Timer();

    void AppendSample(std::uint8_t status);
    void ClearTraces();
    void RefreshTimebase();
    // Creation of the main window: traces emptied, SampleCounter untouched.
    void EmptyTraces();

    const std::array<Trace, 4>& traces() const { return traces_; }

private:
    void startRun();

    InstrumentState& state_;
    UartAccess& uart_;
    AnalyzerView& view_;
    std::array<Trace, 4> traces_;
};

}  // namespace kv
