#pragma once

#include <QButtonGroup>
#include <QPixmap>
#include <QToolButton>

namespace kv {

// A picture in the four states a picture button shows.
struct ButtonPictures {
    QPixmap normal;
    QPixmap disabled;
    QPixmap pressed;  // held down by the mouse
    QPixmap down;     // the down button of its group
};

// A push button of an exclusive group. "Down" is the checked state. Its click action is
// connected to clicked(), which runs on every press by the user, also of the button that is
// already down; setting it down from code (setChecked) runs no click action. It is drawn as the
// design's speed buttons are: raised when up, sunken with a checked face when down, and framed
// with dots while it has the focus.
class SpeedButton : public QToolButton {
    Q_OBJECT
  public:
    explicit SpeedButton(QWidget* parent = nullptr);

    // A picture-only button: it shows one of the four pictures, centred, for its state.
    void setPictures(ButtonPictures pictures);
    const ButtonPictures& pictures() const { return pictures_; }
    // The picture shown for the present state.
    const QPixmap& currentPicture() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Inside a group the arrow keys move the focus from button to button, wrapping at the ends,
    // and press nothing: moving along the run buttons must not start a run. Space presses the
    // focused button.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    ButtonPictures pictures_;
};

// Exactly one button down: pressing one makes it the only down button, pressing the down one
// again keeps it down (its clicked() still runs).
//
// From the keyboard a group is one stop of the Tab chain: Tab enters it on the down button and
// leaves it for the next control, whichever of its buttons has the focus; the arrow keys move
// along it. Only one button of the group, the focused one or else the down one, takes Tab focus.
class SpeedButtonGroup : public QButtonGroup {
    Q_OBJECT
  public:
    explicit SpeedButtonGroup(QObject* parent = nullptr);

    void add(SpeedButton* button, bool down = false);
    SpeedButton* downButton() const;
    // No click action runs.
    void setDownButton(SpeedButton* button);

    // The button the arrow keys move to from `from`: the next (or previous) enabled, visible
    // one in the order the buttons were added, wrapping at the ends; null when there is none.
    SpeedButton* neighbour(const SpeedButton* from, bool next) const;
    // The button that Tab stops at.
    SpeedButton* tabStop() const;
    void updateTabStop();
};

}  // namespace kv
