#include "generator/ui/shape_pictures.h"

#include <algorithm>

namespace kv {

namespace {

constexpr int kWidth = 32;
constexpr int kHigh = 0;  // the line's upper row; it is two pixels thick
constexpr int kLow = 8;

// A lead at the low level, then the (high, low) widths repeated to the right edge.
std::vector<QPoint> train(int lead, int high, int low) {
    std::vector<QPoint> points{{0, kLow}};
    int x = lead;
    bool atHigh = false;
    while (x < kWidth) {
        points.push_back({x, atHigh ? kHigh : kLow});
        atHigh = !atHigh;
        points.push_back({x, atHigh ? kHigh : kLow});
        x += atHigh ? high : low;
    }
    points.push_back({kWidth, atHigh ? kHigh : kLow});
    return points;
}

}  // namespace

std::vector<QPoint> shapePolyline(Shape shape) {
    constexpr int pulse = 3;
    switch (shape) {
        case Shape::Meander:
            return train(4, 8, 8);
        case Shape::Q3:
            return train(2, pulse, 2 * pulse);
        case Shape::Q4:
            return train(2, pulse, 3 * pulse);
        case Shape::Q5:
            return train(2, pulse, 4 * pulse);
        case Shape::Q6:
            return train(2, pulse, 5 * pulse);
        case Shape::Q3of4:
            return train(2, 3 * pulse, pulse);
        case Shape::Q4of5:
            return train(2, 4 * pulse, pulse);
    }
    return train(4, 8, 8);
}

}  // namespace kv
