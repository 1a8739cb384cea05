#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "app/hardware.h"
#include "app/start_up.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"

namespace kv::bench {

// Runs the event loop until done() or the limit; false when the limit came first.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(limit.count())) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds span) {
    pumpUntil([] { return false; }, span);
}

// The program's windows on the simulation, created as the program creates them, the main one
// shown. A failure must not open a modal box nobody can close: it is counted and printed, with
// the benchmark's name.
struct WindowsOnSim {
    int failures = 0;
    SteadyClock clock;
    std::unique_ptr<Hardware> hardware;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    Windows windows;

    WindowsOnSim(const char* benchmark, SimInputs inputs) {
        const std::string name = benchmark;
        setFailurePresenter([this, name](const std::string& text) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
        });
        setMessageBoxPresenter([name](const std::string& text, const std::string&) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
        });
        BackendOptions options;
        options.backend = BackendKind::Simulated;
        options.simInputs = inputs;
        hardware = makeHardware(options, clock, nullptr);
        uart = std::make_unique<UartAccess>(state, *hardware->backend.registers, showMessageBox);
        windows = createWindows(state, *uart, clock, *hardware->comm);
        windows.form1->setBackendLabel(QString::fromStdString(hardware->backend.label));
        windows.form1->show();
    }
    ~WindowsOnSim() {
        destroyWindows(windows);
        setFailurePresenter({});
        setMessageBoxPresenter({});
    }
    WindowsOnSim(const WindowsOnSim&) = delete;
    WindowsOnSim& operator=(const WindowsOnSim&) = delete;

    // The timebase window's clock and count, applied, the sampling timer on.
    void applyClock(int clockMs, int clocks) {
        const TForm2::Controls& timebase = windows.form2->controls();
        timebase.Edit1->setText(QString::number(clockMs));
        timebase.Edit2->setText(QString::number(clocks));
        timebase.BitBtn1->click();
        windows.form1->controls().csHiResTimer1->setEnabled(true);
    }
};

}  // namespace kv::bench
