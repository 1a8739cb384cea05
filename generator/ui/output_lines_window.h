#pragma once

#include <QDialog>

#include <array>
#include <optional>

#include "core/instrument_state.h"
#include "core/qt/controls/speed_button.h"
#include "core/qt/hires_timer.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "generator/engine/generator_view.h"
#include "generator/engine/pattern/pattern.h"
#include "generator/engine/serial_port.h"
#include "generator/ui/up_down.h"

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

// A TcsHiResTimer as the generator sees it.
struct HiResTimerControl final : GeneratorTimer {
    TcsHiResTimer* timer = nullptr;
    bool Enabled() const override { return timer->Enabled(); }
    void setEnabled(bool enabled) override { timer->setEnabled(enabled); }
    void setInterval(int ms) override { timer->setInterval(ms); }
    void setResolution(int ms) override { timer->setResolution(ms); }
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

    // Output 1
    QFrame* Bevel2;
    QLabel* Label20;
    SpeedButton* SpeedButton1;
    SpeedButton* SpeedButton3;
    SpeedButton* SpeedButton4;
    SpeedButton* SpeedButton5;
    SpeedButton* SpeedButton7;
    SpeedButton* SpeedButton19;
    SpeedButton* SpeedButton6;
    SpeedButtonGroup* ShapeGroup;  // group 1
    QFrame* Bevel6;
    QLabel* Label10;
    QFrame* Bevel1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label7;
    UpDown* UpDown1;
    UpDown* UpDown2;
    UpDown* UpDown3;
    UpDown* UpDown4;
    UpDown* UpDown5;
    QLabel* Label1;
    QLabel* Label8;
    QLabel* Label5;
    QLabel* Label9;
    SpeedButton* SpeedButton8;
    SpeedButton* SpeedButton10;
    SpeedButton* SpeedButton9;
    SpeedButton* SpeedButton2;
    SpeedButtonGroup* ModeGroup;  // group 2
    QFrame* Bevel3;
    QLabel* Label13;
    QLabel* Label11;
    QLineEdit* MaskEdit1;
    QLabel* Label12;
    QLineEdit* MaskEdit2;
    QLabel* Label14;

    // Outputs 2 and 3
    QFrame* Bevel5;
    QLabel* Label16;
    QLabel* Label15;
    SpeedButton* SpeedButton13;
    SpeedButton* SpeedButton14;
    SpeedButton* SpeedButton11;
    SpeedButton* SpeedButton12;
    SpeedButton* SpeedButton15;
    SpeedButton* SpeedButton16;
    SpeedButton* SpeedButton17;
    SpeedButton* SpeedButton18;
    SpeedButtonGroup* Output2Group;  // group 3
    SpeedButtonGroup* Output3Group;  // group 4
    QLabel* Label17;
    QFrame* Bevel4;
    QFrame* Bevel7;
    QLabel* Label18;
    QLabel* Label21;

    TcsHiResTimer* csHiResTimer1;  // bursts
    TcsHiResTimer* csHiResTimer2;  // output 2 toggles
    TcsHiResTimer* csHiResTimer3;  // output 3 toggles

    SerialPort& hgComm1;

  protected:
    bool event(QEvent* event) override;

  private:
    void buildOutput1();
    void buildOutputs23();
    void buildTimers();
    std::array<UpDown*, 5> pickers() const { return {UpDown1, UpDown2, UpDown3, UpDown4, UpDown5}; }
    std::array<QLabel*, 5> digitLabels() const { return {Label2, Label3, Label4, Label6, Label7}; }

    // A level or square-wave button takes the lines back from a pattern before it acts.
    void releasePatternLines();

    GeneratorEngine engine_;
    PatternLines* patterns_ = nullptr;
    HiResTimerControl burstTimer_;
    HiResTimerControl toggleTimer2_;
    HiResTimerControl toggleTimer3_;
};

}  // namespace kv
