#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "generator/engine/bit_rate.h"
#include "generator/engine/generator_view.h"

namespace kv {

// The output lines window as plain values, for the generator without windows (the command
// line, the guest's checks, benchmarks) and as the base of the tests' view. Everything starts
// as the window does; which timers tick is the holder's (a high-resolution timer, a Qt timer,
// a test's fields), so the two timer calls are left to it.
class PlainGeneratorView : public GeneratorView {
  public:
    ModeButton mode = ModeButton::Stop;
    std::string size = kStartBurstSize;
    std::string burstPeriod = kStartBurstPeriod;
    DivisorDigits digits = kStartDigits;
    std::array<std::string, 5> digitLabels = digitTexts(kStartDigits);
    std::string frequency, period;  // Label5, Label9 as the engine last set them
    char separator = '.';
    std::array<bool, 2> high{false, false};  // the "1" buttons of outputs 2 and 3
    std::array<std::string, 2> toggleIntervals{kStartToggleIntervals[0], kStartToggleIntervals[1]};
    std::function<void()> onStop;  // the engine showed "Стоп" down (a single train ended)

    ModeButton modeButtonDown() const override { return mode; }
    void pressStop() override {
        mode = ModeButton::Stop;
        if (onStop) onStop();
    }
    std::string sizeText() const override { return size; }
    std::string burstPeriodText() const override { return burstPeriod; }
    void setBurstPeriodText(const std::string& text) override { burstPeriod = text; }
    int digitPosition(int picker) const override { return digits.at(slot(picker)); }
    void setDigitPosition(int picker, int position) override { digits.at(slot(picker)) = position; }
    void setDigitLabel(int picker, const std::string& text) override {
        digitLabels.at(slot(picker)) = text;
    }
    void setFrequencyText(const std::string& text) override { frequency = text; }
    void setPeriodText(const std::string& text) override { period = text; }
    char decimalSeparator() const override { return separator; }
    bool levelHighDown(HandshakeOutput output) const override { return high[index(output)]; }
    std::string toggleIntervalText(HandshakeOutput output) const override {
        return toggleIntervals[index(output)];
    }

    static std::size_t index(HandshakeOutput output) {
        return output == HandshakeOutput::Output2 ? 0 : 1;
    }

  private:
    static std::size_t slot(int picker) { return static_cast<std::size_t>(picker - 1); }
    static std::array<std::string, 5> digitTexts(const DivisorDigits& d) {
        std::array<std::string, 5> texts;
        for (std::size_t i = 0; i < d.size(); ++i) texts[i] = std::to_string(d[i]);
        return texts;
    }
};

}  // namespace kv
