#pragma once

#include <QMainWindow>

#include <array>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/analyzer_view.h"
#include "core/instrument_state.h"
#include "core/qt/controls/lamp.h"
#include "core/qt/controls/speed_button.h"
#include "core/qt/controls/trace_row.h"
#include "core/qt/hires_timer.h"
#include "core/uart_access.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;

namespace kv {

class RecordWindow;
class TAbout;
class TForm2;
class TForm4;

// "Квиллар", the analyzer's main window: the traces, lamps, run buttons, the status bar, and the
// menu that opens the other windows and selects the port. It owns the analyzer engine and its
// sampling timer, and is the engine's view of the windows.
class TForm1 : public QMainWindow, public AnalyzerView {
    Q_OBJECT
  public:
    // The clock times the samples of the capture record.
    TForm1(InstrumentState& state, UartAccess& uart, const Clock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows created after this one; their controls are read at tick and click time.
    void setWindows(TForm2* timebase, TAbout* about, TForm4* trigger, QWidget* outputLines);
    // The port check, shown by "Порт" → "Проверить порты…".
    void setPortsWindow(QWidget* ports) { ports_ = ports; }
    // The record's viewer, reached from the menu items "Запись", "Открыть запись…",
    // "Сохранить запись…" and "Сохранить картинку…".
    void setRecordWindow(RecordWindow* record) { record_ = record; }
    // Which hardware the instrument works on, shown at the right of the status bar; `remarks`,
    // when there are any, in its tooltip and accessible description.
    void setBackendLabel(const QString& text, const QString& remarks = {});

    // Handlers. They raise failures; the connections run them inside the failure boundary.
    void FormCreate();
    void csHiResTimer1Timer();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void CheckBox1Click();
    void ComClick(int portNumber);  // Com11Click .. Com41Click
    void N3Click();

    AnalyzerEngine& engine() { return engine_; }
    const AnalyzerEngine& engine() const { return engine_; }
    QString statusPanelText(int panel) const;
    // The failure the status bar shows as recurring on the ticks; empty when none.
    QString recurringFailureText() const;
    // What the status bar says of output 1 (its device sends nothing); empty: nothing.
    void setTransmitNotice(const QString& text);
    QString transmitNoticeText() const;

    // AnalyzerView
    RunButton runButtonDown() const override;
    void pressStop() override;
    bool lampsOn() const override;
    bool triggerOn() const override;
    TriggerSource triggerSource() const override;
    TriggerEdge triggerEdge() const override;
    std::string clockPeriodText() const override;
    std::string clockCountText() const override;
    std::string analysisPeriodText() const override;
    void setStatusPanel(int panel, const std::string& text) override;
    void setLamp(int input, LampColour colour) override;
    void setSamplingPeriod(std::int32_t ms) override;
    std::int32_t samplingPeriodMs() const override;
    std::optional<std::int64_t> tickLatenessNs() const override;
    void tracesChanged() override;

    QFrame* Bevel1;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    TraceRow* Label2;
    QLabel* Label7;
    TraceRow* Label1;
    TraceRow* Label13;
    TraceRow* Label14;
    TraceRow* Label15;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    Lamp* Shape2;
    Lamp* Shape3;
    Lamp* Shape1;
    Lamp* Shape4;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    SpeedButton* SpeedButton2;
    SpeedButton* SpeedButton1;
    SpeedButton* SpeedButton4;
    SpeedButtonGroup* RunGroup;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QLabel* BackendLabel;
    QLabel* FailurePanel;
    QLabel* TransmitPanel;

    QMenu* FileMenu;
    QAction* OpenRecordItem;
    QAction* SaveRecordItem;
    QAction* SavePictureItem;
    QAction* N3;
    QAction* N7;
    QAction* N1;
    QAction* TxD1;
    QAction* RecordItem;
    QMenu* PortMenu;
    QActionGroup* PortGroup;
    QAction* Com11;
    QAction* Com12;
    QAction* Com31;
    QAction* Com41;
    QAction* CheckPorts1;
    QMenu* N4;
    QAction* N5;

    TcsHiResTimer* csHiResTimer1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls(QWidget* client);
    void buildMenu();
    void buildStatusBar();
    void placeScaleMarks();
    void showRecurringFailure(const QString& text);
    std::array<TraceRow*, 4> traceRows() const { return {Label1, Label13, Label14, Label15}; }
    std::array<Lamp*, 4> lamps() const { return {Shape2, Shape3, Shape1, Shape4}; }

    class AlertPanel;
    AlertPanel* failurePanel_ = nullptr;   // FailurePanel
    AlertPanel* transmitPanel_ = nullptr;  // TransmitPanel

    InstrumentState& state_;
    UartAccess& uart_;
    AnalyzerEngine engine_;
    TForm2* timebase_ = nullptr;
    TAbout* about_ = nullptr;
    TForm4* trigger_ = nullptr;
    QWidget* outputLines_ = nullptr;
    QWidget* ports_ = nullptr;
    RecordWindow* record_ = nullptr;
};

// Show a modeless window, or bring it forward when it is already shown.
void showWindow(QWidget* window);

}  // namespace kv
