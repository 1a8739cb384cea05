#include "generator/engine/wave_shape.h"

#include <cstddef>

#include "core/translate.h"

namespace kv {

namespace {

// Line control values: 0x03 8N1 (10-bit frame), 0x1F 8E2 and 0x2F 8, parity forced to 1, 2 stop
// (12-bit frames), 0x01 6N1 (8-bit frame).
const WaveShape kMeander{{0x55, 0xFF, 0xFD, 0xF5, 0xD5}, 2, 5, 0x03};
const WaveShape kQ3{{0xDB, 0xFE, 0xFB, 0x9B}, 3, 4, 0x1F};
// The tail for a remainder of 2 is 0xF7, two one-bit pulses, so that trains of this shape carry
// exactly the periods asked for (0xFE would give one double-width pulse).
const WaveShape kQ4{{0x77, 0xFF, 0xF7}, 4, 3, 0x2F};
const WaveShape kQ5{{0xEF, 0xFF}, 5, 2, 0x03};
const WaveShape kQ6{{0xDF, 0xFF}, 6, 2, 0x2F};
const WaveShape kQ3of4{{0x04, 0x3C}, 4, 2, 0x01};
const WaveShape kQ4of5{{0x08, 0xF8}, 5, 2, 0x03};

}  // namespace

const WaveShape& waveShape(Shape shape) {
    switch (shape) {
        case Shape::Meander:
            return kMeander;
        case Shape::Q3:
            return kQ3;
        case Shape::Q4:
            return kQ4;
        case Shape::Q5:
            return kQ5;
        case Shape::Q6:
            return kQ6;
        case Shape::Q3of4:
            return kQ3of4;
        case Shape::Q4of5:
            return kQ4of5;
    }
    return kMeander;
}

std::string shapeHint(Shape shape) {
    switch (shape) {
        case Shape::Meander:
            return translate("WaveShape", "Меандр");
        case Shape::Q3:
            return "Q = 3";
        case Shape::Q4:
            return "Q = 4";
        case Shape::Q5:
            return "Q = 5";
        case Shape::Q6:
            return "Q = 6";
        case Shape::Q3of4:
            return "Q = 3/4";
        case Shape::Q4of5:
            return "Q = 4/5";
    }
    return "";
}

void applyShape(InstrumentState& state, Shape shape) {
    const WaveShape& row = waveShape(shape);
    for (std::size_t i = 0; i < row.pattern.size(); ++i) state.Pattern[i] = row.pattern[i];
    state.PeriodBits = row.periodBits;
    state.PeriodsPerChar = row.periodsPerChar;
    state.LineControl = row.lineControl;
}

}  // namespace kv
