#pragma once

#include <QDialog>

#include "analyzer/ui/timebase_window_names.h"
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

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        QLabel* Label1 = nullptr;
        QLineEdit* Edit1 = nullptr;
        QLabel* Label2 = nullptr;
        QLabel* Label5 = nullptr;
        QLineEdit* Edit3 = nullptr;
        QLabel* Label4 = nullptr;
        QLineEdit* Edit2 = nullptr;
        QLabel* Label3 = nullptr;
        QPushButton* BitBtn1 = nullptr;

        // The same by what they are (the names in timebase_window_names.h).
        QLabel* clockPeriodCaption() const { return Label1; }
        QLineEdit* clockPeriodField() const { return Edit1; }
        QLabel* analysisPeriodCaption() const { return Label5; }
        QLineEdit* analysisPeriodField() const { return Edit3; }
        QLineEdit* clockCountField() const { return Edit2; }
        QLabel* clockCountCaption() const { return Label3; }
        QPushButton* applyButton() const { return BitBtn1; }
    };
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
    InstrumentState& state_;
};

}  // namespace kv
