#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/scheduling.h"

namespace kv {

// The analyzer windows' settings as they start: the timebase window's three fields and the
// sampling timer's Interval before the first run.
inline constexpr const char* kStartClockPeriod = "50";       // timebase Edit1, ms
inline constexpr const char* kStartClockCount = "50";        // timebase Edit2
inline constexpr const char* kStartAnalysisPeriod = "2500";  // timebase Edit3, ms
inline constexpr std::int32_t kStartSamplingPeriodMs = 100;

enum class RunButton { Single, Continuous, Stop };
enum class TriggerSource { Input1, Input2, Input3, Input4, Output2Clocks, Output3Clocks };
enum class TriggerEdge { Rising, Falling };
enum class LampColour { White, Red, Blue, Yellow };

// The settings the analyzer reads from the windows but the run group's down button, as they
// start.
struct AnalyzerSettings {
    bool lamps = true;  // "Вкл. светодиоды" starts checked
    bool trigger = false;
    TriggerSource source = TriggerSource::Input4;
    TriggerEdge edge = TriggerEdge::Rising;
    std::string clockPeriod = kStartClockPeriod;
    std::string clockCount = kStartClockCount;
    std::string analysisPeriod = kStartAnalysisPeriod;
};

// What the analyzer reads from and writes to the windows: the main window's run group, check
// boxes, lamps and status bar, the trigger window's groups and the timebase window's fields.
// SharedAnalyzerView (shared_analyzer_view.h) carries it between the windows and an engine that
// ticks on the sampling timer's thread; PlainAnalyzerView (plain_analyzer_view.h) holds it as
// plain values where there are no windows.
class AnalyzerView {
  public:
    virtual ~AnalyzerView() = default;

    virtual RunButton runButtonDown() const = 0;
    // Make "Стоп" the down button of the run group without running any click action.
    virtual void pressStop() = 0;
    virtual bool lampsOn() const = 0;    // "Вкл. светодиоды"
    virtual bool triggerOn() const = 0;  // "Вкл. синхрониз."
    virtual TriggerSource triggerSource() const = 0;
    virtual TriggerEdge triggerEdge() const = 0;

    virtual std::string clockPeriodText() const = 0;     // timebase Edit1
    virtual std::string clockCountText() const = 0;      // timebase Edit2
    virtual std::string analysisPeriodText() const = 0;  // timebase Edit3

    virtual void setStatusPanel(int panel, const std::string& text) = 0;
    // input is 1..4
    virtual void setLamp(int input, LampColour colour) = 0;
    // The sampling timer's Interval, then its Resolution, to the same value.
    virtual void setSamplingPeriod(std::int32_t ms) = 0;
    // The sampling timer's Interval as it runs now.
    virtual std::int32_t samplingPeriodMs() const = 0;
    // How long after its deadline the tick being run began, in ns; none when the tick does not
    // come from a timer that can tell.
    virtual std::optional<std::int64_t> tickLatenessNs() const { return std::nullopt; }
    // The scheduling of the thread the ticks keep time on; Unknown when nobody can tell.
    virtual Scheduling tickScheduling() const { return {}; }
    // The traces were appended to or emptied.
    virtual void tracesChanged() = 0;
};

}  // namespace kv
