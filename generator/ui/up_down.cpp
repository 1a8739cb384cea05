/*
 * Implements a position picker whose two arrow buttons cover the whole widget. A click on either
 * arrow and the Up and Down keys all end in step(), which moves the position through setPosition()
 * and then emits Click(). Because the children hide the picker's own surface, the focus frame is
 * painted by the arrows, and the picker's focus handlers ask them to repaint.
 */
#include "generator/ui/up_down.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "widgets/focus_frame.h"

namespace kv {

namespace {

// The arrows cover the whole picker, so they draw its focus frame: each its own part of the one
// frame round the pair, while the picker has the focus.
class PickerArrow : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        const QWidget* picker = parentWidget();
        if (!picker->hasFocus()) return;
        QPainter painter(this);
        // Moves the origin to the picker's corner, so that both arrows draw the same frame and
        // each shows the part that falls inside it.
        painter.translate(-pos());
        drawFocusFrame(painter, picker->rect(), palette());
    }
};

}  // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    auto arrow = [this](Qt::ArrowType type, const char* name, const QString& accessible) {
        auto* b = new PickerArrow(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        b->setAutoRepeat(true);
        // The focus stays with the picker, whose key and focus handlers depend on it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAccessibleName(accessible);
        return b;
    };
    up_ = arrow(Qt::UpArrow, "up", tr("Больше"));
    down_ = arrow(Qt::DownArrow, "down", tr("Меньше"));
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // Pulls the current position into the new limits.
    setPosition(position_);
}

void UpDown::setPosition(int position) {
    // std::clamp needs minimum_ <= maximum_, so setRange() must be given its limits in that order.
    position_ = std::clamp(position, minimum_, maximum_);
    setAccessibleDescription(QString::number(position_));
}

void UpDown::step(int delta) {
    setPosition(position_ + delta);
    // Emitted also when the position was already at its limit and did not change.
    emit Click();
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        step(1);
    } else if (event->key() == Qt::Key_Down) {
        step(-1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void UpDown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    up_->update();
    down_->update();
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    up_->update();
    down_->update();
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 21 gives 10 and 11.
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace kv
