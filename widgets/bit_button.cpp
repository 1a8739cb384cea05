/*
 * Lets the push button paint itself first and adds the focus frame on top, so that the button's
 * own painting cannot cover the dots.
 */
#include "widgets/bit_button.h"

#include <QPainter>

#include "widgets/focus_frame.h"

namespace kv {

BitButton::BitButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent) {}

void BitButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    drawFocusFrame(painter, rect(), palette());
}

}  // namespace kv
