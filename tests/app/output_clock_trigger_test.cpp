// The analyzer triggered by the generator's own square wave: both real windows on one simulated
// port, ticks of both timers driven by the test.

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/backends/sim_transmitter.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/qt/failure_boundary.h"
#include "generator/serial/comm_factory.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/ui/output_lines_window.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

struct Instrument : ::testing::Test {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SimulatedUart sim{clock};
    SimTransmitLines lines;
    InstrumentState state;
    UartAccess uart{state, sim, showMessageBox};
    std::unique_ptr<ThgComm> comm = makeSimulatedComm(sim, lines, clock, scheduler);
    std::vector<std::string> boxes;
    FailurePresenterScope boxRecorder{[this](const std::string& text) { boxes.push_back(text); }};
    TForm1 form1{state, uart, clock};
    TForm3 form3{state, uart, *comm};
    TForm2 form2{state};
    TAbout about;
    TForm4 form4;

    Instrument() {
        form1.controls().samplingTimer()->setEnabled(false);
        guarded([this] { form1.FormCreate(); });
        guarded([this] { form3.FormCreate(); });
        form1.setWindows(&form2, &about, &form4, &form3);
    }

    // One analyzer clock; output 3 toggles every `toggleEvery` clocks.
    void run(int clocks, int toggleEvery) {
        for (int i = 1; i <= clocks; ++i) {
            clock.advanceMs(50);
            if (i % toggleEvery == 0)
                guarded([this] { form3.engine().onSquareWaveTick(HandshakeOutput::Output3); });
            guarded([this] { form1.csHiResTimer1Timer(); });
        }
    }
    std::size_t samples() const { return form1.engine().traces()[0].size(); }
};

TEST_F(Instrument, ASquareWaveOnOutputThreeTriggersACapture) {
    form2.controls().clockCountField()->setText("10");
    form4.controls().sourceButton(kv::TriggerSource::Output3Clocks)->click();  // "по тактам вых. 3"
    form1.controls().triggerSwitch()->setChecked(true);
    form1.controls().singleButton()->click();  // "Однократно"

    run(5, 1000);  // output 3 still idle: armed, nothing recorded
    EXPECT_EQ(samples(), 0u);
    EXPECT_TRUE(form1.controls().singleButton()->isChecked());

    form3.controls()
        .squareWaveButton(kv::HandshakeOutput::Output3)
        ->click();  // square wave on output 3
    form3.controls()
        .toggleTimer(kv::HandshakeOutput::Output3)
        ->setEnabled(false);  // its toggles are driven below
    run(1, 1);                // RTS rises: the trigger sample
    EXPECT_EQ(samples(), 1u);
    run(10, 3);
    EXPECT_EQ(samples(), 11u);
    EXPECT_TRUE(form1.controls().stopButton()->isChecked())
        << "a single capture ends with Стоп down";
    EXPECT_TRUE(boxes.empty());
    // The loopback plug shows the same wave on inputs 3 and 4 (RTS -> CTS and RI).
    const auto& rts = form1.engine().traces()[2];
    EXPECT_TRUE(rts.high(0));
}

}  // namespace
