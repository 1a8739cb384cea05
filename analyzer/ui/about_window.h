#pragma once

#include <QDialog>

#include "analyzer/ui/about_window_names.h"

class QLabel;
class QPushButton;

namespace kv {

// "О программе": a fixed window without title-bar buttons, closed by its OK button.
class TAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TAbout(QWidget* parent = nullptr);

    // No creation actions.
    void FormCreate() {}
    void BitBtn1Click();

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        QLabel* AboutText = nullptr;
        QPushButton* BitBtn1 = nullptr;

        QPushButton* okButton() const { return BitBtn1; }  // about_window_names.h
    };
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
};

}  // namespace kv
