/*
 * Paints the speed buttons and steers keyboard focus within their groups. Painting derives bevel,
 * face, picture and caption from the button's enabled, held and checked state. Arrow keys ask the
 * group for a neighbour and move only the focus; each change of focus or of the down button makes
 * the group work out its Tab stop again and reset the focus policies. Buttons must join through
 * add(), because the group casts its members to SpeedButton unchecked.
 */
#include "widgets/speed_button.h"

#include <qdrawutil.h>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include "widgets/focus_frame.h"

namespace kv {

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A tool button takes focus by Tab alone by default; this adds the click. A group later
    // narrows it for the buttons that are not its Tab stop.
    setFocusPolicy(Qt::StrongFocus);
}

void SpeedButton::setPictures(ButtonPictures pictures) {
    pictures_ = std::move(pictures);
    update();
}

// The order decides where states overlap: disabled wins over held, and held over checked, so a
// down button pressed again shows the pressed picture.
const QPixmap& SpeedButton::currentPicture() const {
    if (!isEnabled()) return pictures_.disabled;
    if (isDown()) return pictures_.pressed;
    if (isChecked()) return pictures_.down;
    return pictures_.normal;
}

namespace {

// Null for a button in no group or in a plain QButtonGroup; callers must test for it.
SpeedButtonGroup* groupOf(const SpeedButton* button) {
    return qobject_cast<SpeedButtonGroup*>(button->group());
}

}  // namespace

void SpeedButton::keyPressEvent(QKeyEvent* event) {
    bool next = true;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            next = false;
            [[fallthrough]];
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Outside a group the arrows walk the Tab chain instead. In both cases the key ends
            // here, even when no neighbour can take the focus, and never reaches the base class's
            // own arrow handling.
            if (SpeedButtonGroup* group = groupOf(this)) {
                if (SpeedButton* to = group->neighbour(this, next))
                    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            } else {
                focusNextPrevChild(next);
            }
            return;
        default:
            QToolButton::keyPressEvent(event);
    }
}

void SpeedButton::focusInEvent(QFocusEvent* event) {
    QToolButton::focusInEvent(event);
    if (SpeedButtonGroup* group = groupOf(this)) group->updateTabStop();
}

void SpeedButton::focusOutEvent(QFocusEvent* event) {
    QToolButton::focusOutEvent(event);
    // If the focus left the group, the Tab stop returns to the down button; if it moved within the
    // group, the newly focused button becomes the stop.
    if (SpeedButtonGroup* group = groupOf(this)) group->updateTabStop();
}

void SpeedButton::paintEvent(QPaintEvent*) {
    // The design's speed button: a raised bevel when up; sunken when held or down, and the face
    // of the down button filled with a fine check of light and shadow, so that the down button
    // of a group shows at a glance.
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool sunken = isDown() || isChecked();
    // While a down button is held, the check pattern gives way to the plain sunken face.
    const bool down = isChecked() && !isDown();
    qDrawWinButton(&painter, rect(), colours, sunken, &colours.brush(QPalette::Button));
    const QRect face = rect().adjusted(2, 2, -2, -2);
    if (down) {
        painter.fillRect(face, colours.color(QPalette::Mid));
        painter.fillRect(face, QBrush(colours.color(QPalette::Light), Qt::Dense4Pattern));
    }
    const QPoint shift = sunken ? QPoint(1, 1) : QPoint(0, 0);
    // The normal picture alone decides whether the button counts as having pictures, so a set
    // without it draws none in any state.
    if (!pictures_.normal.isNull()) {
        const QPixmap& picture = currentPicture();
        // Logical size, so that high-density pictures are centred properly: 52 stored pixels at
        // ratio 2 count as 26 and start at x = 7 in a button 40 wide.
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(
            QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0) + shift,
            picture);
    }
    if (!text().isEmpty())
        style()->drawItemText(&painter, face.translated(shift),
                              Qt::AlignCenter | Qt::TextShowMnemonic, colours, isEnabled(), text(),
                              QPalette::ButtonText);
    // A dotted frame inside the bevel: the arrow keys move it without pressing anything.
    if (hasFocus()) drawFocusFrame(painter, rect(), colours);
}

SpeedButtonGroup::SpeedButtonGroup(QObject* parent) : QButtonGroup(parent) {
    setExclusive(true);
    // A button made down from code, with the focus elsewhere, is where Tab enters next.
    connect(this, &QButtonGroup::buttonToggled, this, [this] { updateTabStop(); });
}

void SpeedButtonGroup::add(SpeedButton* button, bool down) {
    // Joining comes before checking, so that the group's exclusivity releases the button that was
    // down until then.
    addButton(button);
    if (down) button->setChecked(true);
    updateTabStop();
}

SpeedButton* SpeedButtonGroup::downButton() const {
    return static_cast<SpeedButton*>(checkedButton());
}

void SpeedButtonGroup::setDownButton(SpeedButton* button) {
    button->setChecked(true);
}

SpeedButton* SpeedButtonGroup::neighbour(const SpeedButton* from, bool next) const {
    const QList<QAbstractButton*> members = buttons();
    const qsizetype n = members.size();
    const qsizetype start = members.indexOf(from);
    // A button that is not a member has no neighbours.
    if (start < 0) return nullptr;
    for (qsizetype step = 1; step < n; ++step) {
        // C++'s % keeps the sign, so n is added before the second %: with four buttons, one step
        // back from 0 gives -1, then 3.
        const qsizetype i = ((next ? start + step : start - step) % n + n) % n;
        QAbstractButton* b = members[i];
        // Asks whether the button would show within its window, so the answer also holds while the
        // window itself is hidden.
        if (b != from && b->isEnabled() && b->isVisibleTo(b->window()))
            return static_cast<SpeedButton*>(b);
    }
    return nullptr;
}

SpeedButton* SpeedButtonGroup::tabStop() const {
    for (QAbstractButton* b : buttons())
        if (b->hasFocus()) return static_cast<SpeedButton*>(b);
    if (SpeedButton* down = downButton()) return down;
    // With nothing focused or down, the first button is the stop, so that Tab can still enter the
    // group.
    return buttons().isEmpty() ? nullptr : static_cast<SpeedButton*>(buttons().first());
}

// An empty group has no stop, and the loop then has nothing to set.
void SpeedButtonGroup::updateTabStop() {
    const SpeedButton* stop = tabStop();
    // The others keep click focus: a mouse press still focuses the button it presses.
    for (QAbstractButton* b : buttons())
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace kv
