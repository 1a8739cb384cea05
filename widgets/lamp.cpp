/*
 * Keeps a colour and its spoken meaning and paints the circle from the colour; setting the same
 * values again causes no repaint and no new description.
 */
#include "widgets/lamp.h"

#include <QPainter>

namespace kv {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::setFill(const QColor& colour, const QString& meaning) {
    if (colour != fill_) {
        fill_ = colour;
        update();
    }
    // Checked apart from the colour, as the meaning can change while the colour stays.
    if (meaning != accessibleDescription()) setAccessibleDescription(meaning);
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill_);
    // The pen straddles the edge, so half a pixel inwards keeps the whole outline inside the
    // widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace kv
