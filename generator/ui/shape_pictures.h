#pragma once

#include <QPoint>
#include <vector>

#include "generator/engine/wave_shape.h"

namespace kv {

// The waveform a shape button shows, as a polyline in the 32 × 10 design pixels of its picture
// (high at the top row, low at the bottom): the square wave as equal halves, "Q = 3" to "Q = 6"
// as narrow high pulses whose low stretch grows with Q, "Q = 3/4" and "Q = 4/5" as wide high
// stretches with narrow low gaps.
std::vector<QPoint> shapePolyline(Shape shape);

}  // namespace kv
