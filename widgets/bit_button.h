#pragma once

#include <QPushButton>

namespace kv {

// The design's bitmap button: a push button with a picture beside its caption. While it has the
// focus it is framed with dots as the speed buttons are, so that a keyboard user sees it as
// plainly as any other stop of the Tab chain.
class BitButton : public QPushButton {
    Q_OBJECT
  public:
    BitButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kv
