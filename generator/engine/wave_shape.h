#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/instrument_state.h"

namespace kv {

// The seven shapes of output 1, in the order of their buttons in the window.
enum class Shape { Meander, Q3, Q4, Q5, Q6, Q3of4, Q4of5 };

inline constexpr std::array<Shape, 7> kAllShapes{
    Shape::Meander, Shape::Q3, Shape::Q4, Shape::Q5, Shape::Q6, Shape::Q3of4, Shape::Q4of5};

// One shape: the pattern bytes it stores (element 1 carries PeriodsPerChar whole periods,
// element k + 1 is the tail for a remainder of k), the bits of one period, and the frame format
// the bytes go out in.
struct WaveShape {
    std::vector<std::uint8_t> pattern;
    std::uint16_t periodBits;
    std::uint16_t periodsPerChar;
    std::uint8_t lineControl;
};

const WaveShape& waveShape(Shape shape);

// The shape's hint, also the accessible name of its button: "Меандр", "Q = 3", ..., in the
// program's language.
std::string shapeHint(Shape shape);

// Stores the row into the state; Pattern elements the row does not list keep their values.
void applyShape(InstrumentState& state, Shape shape);

}  // namespace kv
