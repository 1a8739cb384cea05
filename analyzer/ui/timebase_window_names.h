#pragma once

namespace kv::timebase_window {

// The timebase window's controls by what they are, each with its name in the design (its
// objectName). The window is built from these and the tests find its controls by them.
inline constexpr const char* kClockPeriodCaption = "Label1";  // "Такт анализа"
inline constexpr const char* kClockPeriodField = "Edit1";
inline constexpr const char* kClockPeriodUnit = "Label2";        // "мс"
inline constexpr const char* kAnalysisPeriodCaption = "Label5";  // "Период анализа"
inline constexpr const char* kAnalysisPeriodField = "Edit3";
inline constexpr const char* kAnalysisPeriodUnit = "Label4";  // "мс"
inline constexpr const char* kClockCountField = "Edit2";
inline constexpr const char* kClockCountCaption = "Label3";  // "тактов"
inline constexpr const char* kApplyButton = "BitBtn1";       // "Применить"

}  // namespace kv::timebase_window
