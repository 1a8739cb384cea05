#pragma once

#include <array>

#include "generator/engine/generator_view.h"
#include "generator/engine/wave_shape.h"

namespace kv::output_lines {

// The output lines window's controls by what they are, each with its name in the design (its
// objectName). The window is built from these and the tests find its controls by them.

// Output 1.
inline constexpr const char* kOutput1Frame = "Bevel2";
inline constexpr const char* kOutput1Caption = "Label20";  // "ВЫХОД 1"
// The shape buttons, in the order of kAllShapes.
inline constexpr std::array<const char*, 7> kShapeButtons{
    "SpeedButton1", "SpeedButton3",  "SpeedButton4", "SpeedButton5",
    "SpeedButton7", "SpeedButton19", "SpeedButton6"};
inline constexpr const char* kDivisorFrame = "Bevel6";
inline constexpr const char* kDivisorCaption = "Label10";  // " Делитель"
inline constexpr const char* kDigitsFrame = "Bevel1";
// The divisor's digits and their pickers, ten-thousands to units.
inline constexpr std::array<const char*, 5> kDigitLabels{"Label2", "Label3", "Label4", "Label6",
                                                         "Label7"};
inline constexpr std::array<const char*, 5> kDigitPickers{"UpDown1", "UpDown2", "UpDown3",
                                                          "UpDown4", "UpDown5"};
inline constexpr const char* kFrequencyCaption = "Label1";
inline constexpr const char* kPeriodCaption = "Label8";
inline constexpr const char* kFrequencyLabel = "Label5";
inline constexpr const char* kPeriodLabel = "Label9";
// The mode buttons, top to bottom.
inline constexpr const char* kContinuousButton = "SpeedButton8";
inline constexpr const char* kBurstsButton = "SpeedButton10";
inline constexpr const char* kSingleTrainButton = "SpeedButton9";
inline constexpr const char* kStopButton = "SpeedButton2";
inline constexpr const char* kBurstFrame = "Bevel3";
inline constexpr const char* kBurstCaption = "Label13";  // "Пачка:"
inline constexpr const char* kBurstSizeCaption = "Label11";
inline constexpr const char* kBurstSizeField = "MaskEdit1";
inline constexpr const char* kBurstPeriodCaption = "Label12";
inline constexpr const char* kBurstPeriodField = "MaskEdit2";
inline constexpr const char* kBurstPeriodUnit = "Label14";  // "мс"

// Outputs 2 and 3 (DTR, RTS): one of each per output, output 2 first.
inline constexpr const char* kOutputs23Frame = "Bevel5";
inline constexpr std::array<const char*, 2> kOutputCaptions{"Label16", "Label15"};
inline constexpr std::array<const char*, 2> kLowButtons{"SpeedButton13", "SpeedButton14"};
inline constexpr std::array<const char*, 2> kHighButtons{"SpeedButton11", "SpeedButton12"};
inline constexpr std::array<const char*, 2> kSquareWaveButtons{"SpeedButton15", "SpeedButton16"};
inline constexpr std::array<const char*, 2> kFreeButtons{"SpeedButton17", "SpeedButton18"};
inline constexpr const char* kToggleCaption = "Label17";  // "Такт изменения"
inline constexpr std::array<const char*, 2> kToggleFrames{"Bevel4", "Bevel7"};
inline constexpr std::array<const char*, 2> kToggleIntervalLabels{"Label18", "Label21"};

inline constexpr const char* kBurstTimer = "csHiResTimer1";
inline constexpr std::array<const char*, 2> kToggleTimers{"csHiResTimer2", "csHiResTimer3"};

// Output 2 or 3 as an index of the tables above.
constexpr std::size_t slot(HandshakeOutput output) {
    return output == HandshakeOutput::Output2 ? 0 : 1;
}
// The shape as an index of kShapeButtons.
constexpr std::size_t slot(Shape shape) {
    return static_cast<std::size_t>(shape);
}

}  // namespace kv::output_lines
