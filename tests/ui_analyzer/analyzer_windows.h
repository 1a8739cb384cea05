#pragma once

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/qt/failure_boundary.h"
#include "tests/support/unexpected_boxes.h"

// The analyzer's four windows on the simulated UART with its loopback plug, created as the
// program creates them, on the clock given; error boxes are recorded.
template <class ClockKind>
struct AnalyzerWindowsOn {
    ClockKind clock;
    kv::SimulatedUart sim{clock};
    kv::InstrumentState state;
    std::vector<std::string> messageBoxes;
    kv::UartAccess uart{state, sim, [this](const std::string& text, const std::string&) {
                            messageBoxes.push_back(text);
                        }};
    kv::TForm1 form1{state, uart, clock};
    QWidget outputLines;
    kv::TForm2 form2{state};
    kv::TAbout about;
    kv::TForm4 form4;
    std::vector<std::string> errorBoxes;
    FailurePresenterScope errorBoxRecorder{
        [this](const std::string& text) { errorBoxes.push_back(text); }};

    // The sampling timer runs from the moment the main window exists; tests stop it unless they
    // look at it, and drive the ticks themselves.
    explicit AnalyzerWindowsOn(bool stopTimer = true) {
        if (stopTimer) form1.controls().samplingTimer()->setEnabled(false);
        sim.setLoopbackPlug(true);
        form1.setWindows(&form2, &about, &form4, &outputLines);
        kv::guarded([this] { form1.FormCreate(); });
        uart.deriveUartBase();  // as the output lines window does when it is created
    }

    // The sampling timer's tick, run as the timer runs it.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) form1.controls().samplingTimer()->runTickNow();
    }
    std::size_t samples() const { return form1.engine().traces()[0].size(); }
    // Edges on the inputs from now, returned: a 50 us DSR pulse at 2 ms, then CTS rising at
    // 3 ms; a capture by edges keeps the pulse as long as it was.
    std::int64_t scheduleDsrPulseThenCts() {
        const std::int64_t start = clock.nowNs();
        sim.setInputEdges(state.UartBase, 0,
                          {{start + 2 * kv::kNsPerMs, kv::uart::kMsrDsr},
                           {start + 2 * kv::kNsPerMs + 50 * kv::kNsPerUs, 0},
                           {start + 3 * kv::kNsPerMs, kv::uart::kMsrCts}});
        return start;
    }
    // Output 2 (DTR) and output 3 (RTS) of the port; the plug loops them back to the inputs.
    void setOutputs(bool dtr, bool rts) {
        sim.writeRegister(
            state.UartBase + kv::uart::kModemControl,
            kv::uart::kMcrOut2 | (dtr ? kv::uart::kMcrDtr : 0) | (rts ? kv::uart::kMcrRts : 0));
    }
};

// On the injected clock, the ticks driven by the test.
using AnalyzerWindows = AnalyzerWindowsOn<kv::FakeClock>;
