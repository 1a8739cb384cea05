#pragma once

#include <array>

namespace kv::main_window {

// The main window's controls by what they are, each with its name in the design (its
// objectName). The window is built from these and the tests find its controls by them.

inline constexpr const char* kFrame = "Bevel1";
inline constexpr const char* kClockRow = "Label2";  // the clock's trace row, "_¯" pairs
inline constexpr const char* kClockCaption = "Label7";
// Inputs 1..4: trace row, caption and lamp.
inline constexpr std::array<const char*, 4> kTraceRows{"Label1", "Label13", "Label14", "Label15"};
inline constexpr std::array<const char*, 4> kInputCaptions{"Label3", "Label4", "Label5", "Label6"};
inline constexpr std::array<const char*, 4> kLamps{"Shape2", "Shape3", "Shape1", "Shape4"};
// The scale marks over the rows: 10, 20 .. 50.
inline constexpr std::array<const char*, 5> kScaleMarks{"Label8", "Label9", "Label10", "Label11",
                                                        "Label12"};
inline constexpr const char* kLampsSwitch = "CheckBox1";    // "Вкл. светодиоды"
inline constexpr const char* kTriggerSwitch = "CheckBox2";  // "Вкл. синхрониз."
inline constexpr const char* kContinuousButton = "SpeedButton2";
inline constexpr const char* kSingleButton = "SpeedButton1";
inline constexpr const char* kStopButton = "SpeedButton4";
inline constexpr const char* kStatusBar = "StatusBar1";

inline constexpr const char* kMenuBar = "MainMenu1";
inline constexpr const char* kExitItem = "N3";           // "Выход"
inline constexpr const char* kTimebaseItem = "N7";       // "Развертка"
inline constexpr const char* kTriggerItem = "N1";        // "Синхронизация"
inline constexpr const char* kOutputLinesItem = "TxD1";  // "Выходные линии"
// "Com1" .. "Com4".
inline constexpr std::array<const char*, 4> kPortItems{"Com11", "Com12", "Com31", "Com41"};
inline constexpr const char* kCheckPortsItem = "CheckPorts1";
inline constexpr const char* kHelpMenu = "N4";   // "?"
inline constexpr const char* kAboutItem = "N5";  // "О программе"

inline constexpr const char* kSamplingTimer = "csHiResTimer1";

}  // namespace kv::main_window
