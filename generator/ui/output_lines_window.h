#pragma once

#include <QDialog>

#include <array>
#include <optional>

#include "core/instrument_state.h"
#include "core/qt/hires_timer.h"
#include "core/qt/hires_timer_control.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "generator/engine/generator_view.h"
#include "generator/engine/pattern/pattern.h"
#include "generator/engine/serial_port.h"
#include "generator/ui/output_lines_names.h"
#include "generator/ui/up_down.h"
#include "widgets/speed_button.h"

class QFrame;
class QLabel;
class QLineEdit;

namespace kv {

// What the output lines window asks of the pattern editor.
class PatternLines {
  public:
    virtual ~PatternLines() = default;
    // "Произв." shows the editor.
    virtual void openEditor() = 0;
    // A level or square-wave button takes the lines back: a playing pattern stops.
    virtual void releaseLines() = 0;
    // The step that set the lines last, while a pattern holds them.
    virtual std::optional<PatternStep> heldStep() const = 0;
};

// "Режимы выходных линий": the generator's control panel. The left column drives output 1 (the
// transmit line) through the serial port; the right columns drive outputs 2 and 3 (DTR, RTS).
// Closing it only hides it; what it started keeps running. The serial port is the program's,
// on whichever backend it chose; the window uses it for the whole run.
class TForm3 : public QDialog, public GeneratorView {
    Q_OBJECT
  public:
    TForm3(InstrumentState& state, UartAccess& uart, SerialPort& port, QWidget* parent = nullptr);
    ~TForm3() override;

    // Creation handler, run by the program entry inside the failure boundary once the window is
    // constructed: square-wave row, Divisor 1000, UartBase, the port opened and closed once.
    void FormCreate();
    void FormActivate();

    // The controls' handlers, each forwarding to the engine. SpeedButton13Click serves
    // SpeedButton11 and SpeedButton13, SpeedButton14Click SpeedButton12 and SpeedButton14,
    // SpeedButton17Click both "Произв." buttons; UpDown1Click all five pickers.
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton7Click();
    void SpeedButton19Click();
    void SpeedButton6Click();
    void UpDown1Click();
    void SpeedButton8Click();   // "Непрерывно"
    void SpeedButton9Click();   // "Однократно"
    void SpeedButton10Click();  // "Пачками"
    void SpeedButton2Click();   // "Стоп"
    void csHiResTimer1Timer();  // the burst
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton15Click();
    void SpeedButton16Click();
    void SpeedButton17Click();
    void csHiResTimer2Timer();  // output 2's square wave
    void csHiResTimer3Timer();  // output 3's square wave

    GeneratorEngine& engine() { return engine_; }

    // The pattern editor that "Произв." opens (set by the editor).
    void setPatternLines(PatternLines* patterns) { patterns_ = patterns; }
    // "Произв." down in both groups, no click action: a pattern drives both lines.
    void showPatternDown();

    // GeneratorView
    ModeButton modeButtonDown() const override;
    void pressStop() override;
    std::string sizeText() const override;
    std::string burstPeriodText() const override;
    void setBurstPeriodText(const std::string& text) override;
    int digitPosition(int picker) const override;
    void setDigitPosition(int picker, int position) override;
    void setDigitLabel(int picker, const std::string& text) override;
    void setFrequencyText(const std::string& text) override;
    void setPeriodText(const std::string& text) override;
    char decimalSeparator() const override;
    bool levelHighDown(HandshakeOutput output) const override;
    std::string toggleIntervalText(HandshakeOutput output) const override;
    GeneratorTimer& burstTimer() override { return burstTimer_; }
    GeneratorTimer& toggleTimer(HandshakeOutput output) override;

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        // Output 1
        QFrame* Bevel2 = nullptr;
        QLabel* Label20 = nullptr;
        SpeedButton* SpeedButton1 = nullptr;
        SpeedButton* SpeedButton3 = nullptr;
        SpeedButton* SpeedButton4 = nullptr;
        SpeedButton* SpeedButton5 = nullptr;
        SpeedButton* SpeedButton7 = nullptr;
        SpeedButton* SpeedButton19 = nullptr;
        SpeedButton* SpeedButton6 = nullptr;
        SpeedButtonGroup* ShapeGroup = nullptr;  // group 1
        QFrame* Bevel6 = nullptr;
        QLabel* Label10 = nullptr;
        QFrame* Bevel1 = nullptr;
        QLabel* Label2 = nullptr;
        QLabel* Label3 = nullptr;
        QLabel* Label4 = nullptr;
        QLabel* Label6 = nullptr;
        QLabel* Label7 = nullptr;
        UpDown* UpDown1 = nullptr;
        UpDown* UpDown2 = nullptr;
        UpDown* UpDown3 = nullptr;
        UpDown* UpDown4 = nullptr;
        UpDown* UpDown5 = nullptr;
        QLabel* Label1 = nullptr;
        QLabel* Label8 = nullptr;
        QLabel* Label5 = nullptr;
        QLabel* Label9 = nullptr;
        SpeedButton* SpeedButton8 = nullptr;
        SpeedButton* SpeedButton10 = nullptr;
        SpeedButton* SpeedButton9 = nullptr;
        SpeedButton* SpeedButton2 = nullptr;
        SpeedButtonGroup* ModeGroup = nullptr;  // group 2
        QFrame* Bevel3 = nullptr;
        QLabel* Label13 = nullptr;
        QLabel* Label11 = nullptr;
        QLineEdit* MaskEdit1 = nullptr;
        QLabel* Label12 = nullptr;
        QLineEdit* MaskEdit2 = nullptr;
        QLabel* Label14 = nullptr;

        // Outputs 2 and 3
        QFrame* Bevel5 = nullptr;
        QLabel* Label16 = nullptr;
        QLabel* Label15 = nullptr;
        SpeedButton* SpeedButton13 = nullptr;
        SpeedButton* SpeedButton14 = nullptr;
        SpeedButton* SpeedButton11 = nullptr;
        SpeedButton* SpeedButton12 = nullptr;
        SpeedButton* SpeedButton15 = nullptr;
        SpeedButton* SpeedButton16 = nullptr;
        SpeedButton* SpeedButton17 = nullptr;
        SpeedButton* SpeedButton18 = nullptr;
        SpeedButtonGroup* Output2Group = nullptr;  // group 3
        SpeedButtonGroup* Output3Group = nullptr;  // group 4
        QLabel* Label17 = nullptr;
        QFrame* Bevel4 = nullptr;
        QFrame* Bevel7 = nullptr;
        QLabel* Label18 = nullptr;
        QLabel* Label21 = nullptr;

        TcsHiResTimer* csHiResTimer1 = nullptr;  // bursts
        TcsHiResTimer* csHiResTimer2 = nullptr;  // output 2 toggles
        TcsHiResTimer* csHiResTimer3 = nullptr;  // output 3 toggles

        // The same by what they are (the names in output_lines_names.h).
        SpeedButton* shapeButton(Shape shape) const;
        QLabel* digitLabel(int picker) const;  // picker 1..5, ten-thousands to units
        UpDown* digitPicker(int picker) const;
        QLabel* frequencyLabel() const { return Label5; }
        QLabel* periodLabel() const { return Label9; }
        SpeedButton* continuousButton() const { return SpeedButton8; }
        SpeedButton* burstsButton() const { return SpeedButton10; }
        SpeedButton* singleTrainButton() const { return SpeedButton9; }
        SpeedButton* stopButton() const { return SpeedButton2; }
        QLineEdit* burstSizeField() const { return MaskEdit1; }
        QLineEdit* burstPeriodField() const { return MaskEdit2; }
        SpeedButton* lowButton(HandshakeOutput output) const;
        SpeedButton* highButton(HandshakeOutput output) const;
        SpeedButton* squareWaveButton(HandshakeOutput output) const;
        SpeedButton* freeButton(HandshakeOutput output) const;
        QLabel* toggleIntervalLabel(HandshakeOutput output) const;
        TcsHiResTimer* burstTimer() const { return csHiResTimer1; }
        TcsHiResTimer* toggleTimer(HandshakeOutput output) const;
    };
    const Controls& controls() const { return controls_; }

  protected:
    bool event(QEvent* event) override;

  private:
    Controls controls_;
    SerialPort& hgComm1;  // the serial component, the program's for the whole run
    void buildOutput1();
    void buildOutputs23();
    void buildTimers();
    std::array<UpDown*, 5> pickers() const {
        return {controls_.UpDown1, controls_.UpDown2, controls_.UpDown3, controls_.UpDown4,
                controls_.UpDown5};
    }
    std::array<QLabel*, 5> digitLabels() const {
        return {controls_.Label2, controls_.Label3, controls_.Label4, controls_.Label6,
                controls_.Label7};
    }

    // A level or square-wave button takes the lines back from a pattern before it acts.
    void releasePatternLines();

    GeneratorEngine engine_;
    PatternLines* patterns_ = nullptr;
    HiResTimerControl burstTimer_;
    HiResTimerControl toggleTimer2_;
    HiResTimerControl toggleTimer3_;
};

}  // namespace kv
