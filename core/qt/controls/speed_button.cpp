/*
 * Draws a checkable tool button with one of four pictures, chosen from its state at paint time,
 * and groups such buttons so that one at most is down. Without a normal picture the button paints
 * as a plain QToolButton. The group leaves the exclusive switching to QButtonGroup.
 */
#include "core/qt/controls/speed_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kv {

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::StrongFocus);
}

void SpeedButton::setPictures(ButtonPictures pictures) {
    pictures_ = std::move(pictures);
    update();
}

const QPixmap& SpeedButton::currentPicture() const {
    // The order is the priority: a disabled button that is checked still shows the disabled
    // picture, and a press hides the checked one.
    if (!isEnabled()) return pictures_.disabled;
    if (isDown()) return pictures_.pressed;
    if (isChecked()) return pictures_.down;
    return pictures_.normal;
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Arrows only move the focus; returning here keeps the base class from acting on the same
        // key.
        case Qt::Key_Left:
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            focusNextPrevChild(true);
            return;
        default:
            QToolButton::keyPressEvent(event);
    }
}

void SpeedButton::paintEvent(QPaintEvent* event) {
    if (pictures_.normal.isNull()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws just the bevel; text or icon left in the option would show beneath the
    // picture.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QPixmap& picture = currentPicture();
    const QSizeF size = picture.deviceIndependentSize();
    QPointF topLeft((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    if (isDown() || isChecked()) topLeft += QPointF(1, 1);  // sunken, as the bevel
    painter.drawPixmap(topLeft, picture);
}

SpeedButtonGroup::SpeedButtonGroup(QObject* parent) : QButtonGroup(parent) {
    setExclusive(true);
}

void SpeedButtonGroup::add(SpeedButton* button, bool down) {
    addButton(button);
    if (down) button->setChecked(true);
}

SpeedButton* SpeedButtonGroup::downButton() const {
    // The cast is unchecked, so buttons must join through add(), which accepts only SpeedButton.
    return static_cast<SpeedButton*>(checkedButton());
}

void SpeedButtonGroup::setDownButton(SpeedButton* button) {
    button->setChecked(true);
}

}  // namespace kv
