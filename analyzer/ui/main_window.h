#pragma once

#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/analyzer_view.h"
#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/shared_analyzer_view.h"
#include "analyzer/ui/main_window_names.h"
#include "core/instrument_state.h"
#include "core/qt/hires_timer.h"
#include "core/uart_access.h"
#include "core/wake_signal.h"
#include "widgets/lamp.h"
#include "widgets/speed_button.h"
#include "widgets/trace_row.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QSocketNotifier;
class QStatusBar;

namespace kv {

class DiskRecorder;
class HelpWindow;
class RecordWindow;
class TAbout;
class TForm2;
class TForm4;

// "Квиллар", the analyzer's main window: the traces, lamps, run buttons, the status bar, and the
// menu that opens the other windows and selects the port. It owns the analyzer engine and its
// sampling timer. The timer's thread runs every tick whole; the engine sees the windows through
// a SharedAnalyzerView, and the window shows what the ticks changed a display frame at a time.
class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // The clock times the samples of the capture record, and the display's frames.
    TForm1(InstrumentState& state, UartAccess& uart, const Clock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows created after this one; their controls are read at tick and click time.
    void setWindows(TForm2* timebase, TAbout* about, TForm4* trigger, QWidget* outputLines);
    // The port check, shown by "Порт" → "Проверить порты…".
    void setPortsWindow(QWidget* ports) { ports_ = ports; }
    // The record's viewer, reached from the menu items "Запись", "Открыть запись…",
    // "Сохранить запись…" and "Сохранить картинку…"; the shortcuts of the first two work in the
    // viewer as well.
    void setRecordWindow(RecordWindow* record);
    // "Запись на диск…" in "Файл" (and in the viewer): the windows' captures into a record file.
    DiskRecorder& diskRecorder() const { return *disk_; }
    // The help, shown by "?" → "Справка" and F1.
    void setHelpWindow(HelpWindow* help) { help_ = help; }
    // Which hardware the instrument works on, shown at the right of the status bar; `remarks`,
    // when there are any, in its tooltip and accessible description.
    void setBackendLabel(const QString& text, const QString& remarks = {});

    // A serial device the menu "Порт" lists below the designed Com1..Com4, apart from them.
    struct SerialDeviceItem {
        QString path;  // what choosing it hands on
        QString text;
    };
    // The devices found now; the one chosen is checked whenever it is listed. None: the menu
    // is as designed.
    void setSerialDevices(const std::vector<SerialDeviceItem>& devices);
    // What choosing a listed device does (the program entry makes it the instrument's port),
    // and what choosing a COM port does first (gives back a device's place). They run inside
    // the failure boundary; a device refused leaves the previous choice checked.
    void setPortChooser(std::function<void(const QString& path)> deviceChosen,
                        std::function<void(int port)> comChosen);
    // The listed device in use; empty while a COM port is.
    const QString& chosenDevice() const { return chosenDevice_; }
    QList<QAction*> serialDeviceItems() const { return deviceItems_; }

    // Handlers. They raise failures; the connections run them inside the failure boundary.
    void FormCreate();
    // A tick run on the GUI thread (runTickNow): the whole tick, then what it changed shown at
    // once; its failure leaves it.
    void csHiResTimer1Timer();
    // A tick as the sampling thread runs it: the whole tick under the instrument lock, its
    // failure kept for the GUI thread; the GUI thread is woken when something shown changed, at
    // most once a display frame (by the window's clock). Tests run it by hand on a fake clock.
    void samplingThreadTick();
    // How many times the GUI thread was woken to show what the sampling thread's ticks changed.
    int sampledFrames() const { return sampledFrames_; }
    void SpeedButton1Click();
    void SpeedButton2Click();
    void CheckBox1Click();
    void ComClick(int portNumber);  // Com11Click .. Com41Click
    void DeviceClick(const QString& path);
    void N3Click();

    // The engine lives on the sampling thread while the timer runs: take the instrument lock
    // around what reads it there.
    AnalyzerEngine& engine() { return engine_; }
    const AnalyzerEngine& engine() const { return engine_; }
    // The record as the windows show it: the engine's, taken in at each frame. The GUI thread's
    // own; the viewer shows and saves it.
    const CaptureRecord& record() const { return shownRecord_; }
    // The hardware the next sweeps run on (CaptureRecord::setBackend).
    void setRecordBackend(const RecordBackend& backend);
    QString statusPanelText(int panel) const;
    // The failure the status bar shows as recurring on the ticks; empty when none.
    QString recurringFailureText() const;
    // What the status bar says of output 1 (its device sends nothing); empty: nothing.
    void setTransmitNotice(const QString& text);
    QString transmitNoticeText() const;

    // The run group's down button as shown.
    RunButton runButtonDown() const;
    // What the engine reads of the windows, as they published it.
    const AnalyzerView& analyzerView() const { return view_; }

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        QFrame* Bevel1 = nullptr;
        QLabel* Label8 = nullptr;
        QLabel* Label9 = nullptr;
        QLabel* Label10 = nullptr;
        QLabel* Label11 = nullptr;
        QLabel* Label12 = nullptr;
        TraceRow* Label2 = nullptr;
        QLabel* Label7 = nullptr;
        TraceRow* Label1 = nullptr;
        TraceRow* Label13 = nullptr;
        TraceRow* Label14 = nullptr;
        TraceRow* Label15 = nullptr;
        QLabel* Label3 = nullptr;
        QLabel* Label4 = nullptr;
        QLabel* Label5 = nullptr;
        QLabel* Label6 = nullptr;
        Lamp* Shape2 = nullptr;
        Lamp* Shape3 = nullptr;
        Lamp* Shape1 = nullptr;
        Lamp* Shape4 = nullptr;
        QCheckBox* CheckBox1 = nullptr;
        QCheckBox* CheckBox2 = nullptr;
        SpeedButton* SpeedButton2 = nullptr;
        SpeedButton* SpeedButton1 = nullptr;
        SpeedButton* SpeedButton4 = nullptr;
        SpeedButtonGroup* RunGroup = nullptr;
        QStatusBar* StatusBar1 = nullptr;
        QLabel* StatusPanel0 = nullptr;
        QLabel* StatusPanel1 = nullptr;
        QLabel* BackendLabel = nullptr;
        QLabel* FailurePanel = nullptr;
        QLabel* TransmitPanel = nullptr;
        QLabel* DiskPanel = nullptr;  // what "Запись на диск…" writes; hidden while it does not

        QMenu* FileMenu = nullptr;
        QAction* OpenRecordItem = nullptr;
        QAction* SaveRecordItem = nullptr;
        QAction* SaveSpanItem = nullptr;  // the span between the viewer's cursors, or in view
        QAction* SavePictureItem = nullptr;
        QAction* RecordToDiskItem = nullptr;
        QAction* N3 = nullptr;
        QAction* N7 = nullptr;
        QAction* N1 = nullptr;
        QAction* TxD1 = nullptr;
        QAction* RecordItem = nullptr;
        QMenu* PortMenu = nullptr;
        QActionGroup* PortGroup = nullptr;
        QAction* Com11 = nullptr;
        QAction* Com12 = nullptr;
        QAction* Com31 = nullptr;
        QAction* Com41 = nullptr;
        QAction* CheckPorts1 = nullptr;
        QMenu* N4 = nullptr;
        QAction* N5 = nullptr;
        QAction* HelpItem = nullptr;

        TcsHiResTimer* csHiResTimer1 = nullptr;

        // The same by what they are (the names in main_window_names.h); input 1..4.
        TraceRow* clockRow() const { return Label2; }
        TraceRow* traceRow(int input) const;
        QLabel* inputCaption(int input) const;
        Lamp* lamp(int input) const;
        QLabel* scaleMark(int mark) const;  // mark 1..5: 10 .. 50
        QCheckBox* lampsSwitch() const { return CheckBox1; }
        QCheckBox* triggerSwitch() const { return CheckBox2; }
        SpeedButton* continuousButton() const { return SpeedButton2; }
        SpeedButton* singleButton() const { return SpeedButton1; }
        SpeedButton* stopButton() const { return SpeedButton4; }
        QStatusBar* statusBar() const { return StatusBar1; }
        QLabel* clockPanel() const { return StatusPanel0; }   // "Такт = …"
        QLabel* lengthPanel() const { return StatusPanel1; }  // "Длина = …"
        QAction* exitItem() const { return N3; }
        QAction* timebaseItem() const { return N7; }
        QAction* triggerItem() const { return N1; }
        QAction* outputLinesItem() const { return TxD1; }
        QAction* portItem(int port) const;  // Com1 .. Com4
        QAction* checkPortsItem() const { return CheckPorts1; }
        QMenu* helpMenu() const { return N4; }
        QAction* aboutItem() const { return N5; }
        TcsHiResTimer* samplingTimer() const { return csHiResTimer1; }
    };
    const Controls& controls() const { return controls_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The engine's view: the windows' settings as published, and the sampling timer's.
    class TimerView final : public SharedAnalyzerView {
      public:
        TcsHiResTimer* timer = nullptr;
        std::optional<std::int64_t> tickLatenessNs() const override {
            return timer->tickLatenessNs();
        }
        Scheduling tickScheduling() const override { return timer->scheduling(); }
    };

    // One tick, whole, with the instrument lock held; its failure leaves it.
    void runTick();
    // The engine's record gained samples: they go on to the record file being written, if
    // any. Runs on the thread that ran the tick, with the instrument lock held.
    void recordGainedSamples();
    // The settings the engine reads, as the windows show them now.
    AnalyzerSettings shownSettings() const;
    void publishSettings();
    // Runs `work` on the engine under the instrument lock, then shows what it changed.
    template <class Work>
    void onEngine(Work&& work);
    // The sampling thread's side of a frame: wakes the GUI thread when something shown changed
    // and its frame is due.
    void wakeForFrame();
    // The GUI thread woken.
    void showFrame();
    // Takes what the engine changed and shows it: the run group, lamps, status panels, the
    // traces' and the record's copies, a new clock, and the failures of the ticks run since.
    void showEngineChanges();
    // Copies the traces' new samples; with the instrument lock held.
    void takeTraces();
    void restartClock(std::int32_t ms);
    void showLamp(int input, LampColour colour);
    void startRun(RunButton run);

    Controls controls_;
    void buildControls(QWidget* client);
    void buildMenu();
    void buildStatusBar();
    void placeScaleMarks();
    void showRecurringFailure(const QString& text);
    std::array<TraceRow*, 4> traceRows() const {
        return {controls_.Label1, controls_.Label13, controls_.Label14, controls_.Label15};
    }
    std::array<Lamp*, 4> lamps() const {
        return {controls_.Shape2, controls_.Shape3, controls_.Shape1, controls_.Shape4};
    }

    class AlertPanel;
    AlertPanel* failurePanel_ = nullptr;   // controls_.FailurePanel
    AlertPanel* transmitPanel_ = nullptr;  // controls_.TransmitPanel

    InstrumentState& state_;
    UartAccess& uart_;
    const Clock& clock_;
    TimerView view_;
    AnalyzerEngine engine_;

    // What the rows and the viewer show: copies the GUI thread takes at its frames.
    std::array<std::vector<std::uint8_t>, 4> shownTraces_;
    std::uint64_t shownEmptied_ = 0;  // the engine's tracesEmptied() they were copied at
    CaptureRecord shownRecord_;
    std::optional<std::uint64_t> shownChanges_;  // the engine record's changes() copied

    WakeSignal wake_;
    QSocketNotifier* wakeNotifier_ = nullptr;
    std::atomic<bool> wakePosted_{false};
    std::atomic<std::int64_t> nextFrameNs_{0};  // the frame is due then
    std::optional<std::int64_t> lastTickNs_;    // the sampling thread's
    int sampledFrames_ = 0;
    TForm2* timebase_ = nullptr;
    TAbout* about_ = nullptr;
    TForm4* trigger_ = nullptr;
    QWidget* outputLines_ = nullptr;
    QWidget* ports_ = nullptr;
    RecordWindow* record_ = nullptr;
    HelpWindow* help_ = nullptr;
    DiskRecorder* disk_ = nullptr;

    QList<QAction*> deviceItems_;  // with the separator after them, when there are any
    QString chosenDevice_;
    std::function<void(const QString&)> deviceChosen_;
    std::function<void(int)> comChosen_;
};

// Show a modeless window, or bring it forward when it is already shown.
void showWindow(QWidget* window);

}  // namespace kv
