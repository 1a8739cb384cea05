#pragma once

#include <QWidget>

class QToolButton;

namespace kv {

// An up/down picker: a pair of arrow buttons stepping a position between a minimum and a
// maximum, without wrapping. Click() follows every press of an arrow (or of the Up/Down keys)
// after the position has moved; setting the position from code emits nothing. While it has the
// focus the pair is framed with dots, as a speed button is.
class UpDown : public QWidget {
    Q_OBJECT
  public:
    explicit UpDown(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }
    void setPosition(int position);

  signals:
    void Click();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void step(int delta);

    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

}  // namespace kv
