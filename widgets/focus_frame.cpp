#include "widgets/focus_frame.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRect>

namespace kv {

void drawFocusFrame(QPainter& painter, const QRect& control, const QPalette& colours) {
    painter.save();
    painter.setPen(QPen(colours.color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A stroked rectangle covers one pixel more than its size: three pixels in on every side.
    painter.drawRect(control.adjusted(3, 3, -4, -4));
    painter.restore();
}

}  // namespace kv
