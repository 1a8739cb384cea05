#pragma once

#include <QDialog>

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

    QLabel* AboutText;
    QPushButton* BitBtn1;
};

}  // namespace kv
