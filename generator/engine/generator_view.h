#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/periodic_timer.h"

namespace kv {

// The timers the generator sets: the bursts' and the handshake outputs' toggles.
using GeneratorTimer = PeriodicTimer;

// The output lines window's fields as they start (the divisor pickers' are kStartDigits in
// bit_rate.h).
inline constexpr const char* kStartBurstSize = "49";                               // MaskEdit1
inline constexpr const char* kStartBurstPeriod = "125";                            // MaskEdit2, ms
inline constexpr std::array<const char*, 2> kStartToggleIntervals{"1000", "500"};  // Label18, 21

// Output 1's mode group: "Непрерывно", "Пачками", "Однократно", "Стоп".
enum class ModeButton { Continuous, Bursts, Single, Stop };

// The handshake outputs: 2 (DTR) and 3 (RTS).
enum class HandshakeOutput { Output2, Output3 };

// What the generator reads from and writes to the output lines window. The window implements it;
// PlainGeneratorView (plain_generator_view.h) holds it as plain values where there is none.
class GeneratorView {
  public:
    virtual ~GeneratorView() = default;

    virtual ModeButton modeButtonDown() const = 0;
    // Make "Стоп" the down button of the mode group without running any click action.
    virtual void pressStop() = 0;

    virtual std::string sizeText() const = 0;         // MaskEdit1
    virtual std::string burstPeriodText() const = 0;  // MaskEdit2
    virtual void setBurstPeriodText(const std::string& text) = 0;

    // picker 1..5 (UpDown1..UpDown5): ten-thousands to units.
    virtual int digitPosition(int picker) const = 0;
    virtual void setDigitPosition(int picker, int position) = 0;
    // The digit label beside picker 1..5 (Label2, Label3, Label4, Label6, Label7).
    virtual void setDigitLabel(int picker, const std::string& text) = 0;
    virtual void setFrequencyText(const std::string& text) = 0;  // Label5
    virtual void setPeriodText(const std::string& text) = 0;     // Label9
    // The user's locale decimal separator, for the shown and the typed numbers.
    virtual char decimalSeparator() const = 0;

    // The "1" button of the output is down (SpeedButton11, SpeedButton12).
    virtual bool levelHighDown(HandshakeOutput output) const = 0;
    // The toggle interval caption of the output (Label18, Label21).
    virtual std::string toggleIntervalText(HandshakeOutput output) const = 0;

    virtual GeneratorTimer& burstTimer() = 0;                         // csHiResTimer1
    virtual GeneratorTimer& toggleTimer(HandshakeOutput output) = 0;  // csHiResTimer2, 3
};

}  // namespace kv
