#pragma once

#include <QDialog>

#include "core/instrument_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

// "Развертка": the clock period and number of clocks of a sweep, and their product. The analyzer
// reads the fields directly; Apply only marks a new timebase pending.
class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(InstrumentState& state, QWidget* parent = nullptr);

    // No creation actions.
    void FormCreate() {}
    // Change of Edit1 or Edit2: Edit3 := Edit1 × Edit2 in 32-bit arithmetic. On a failure Edit3
    // keeps its text.
    void Edit2Change();
    void BitBtn1Click();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLabel* Label5;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit2;
    QLabel* Label3;
    QPushButton* BitBtn1;

  private:
    InstrumentState& state_;
};

}  // namespace kv
