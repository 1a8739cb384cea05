#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "app/command_line.h"
#include "app/hardware.h"
#include "app/program_translation.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "portcheck/ui/ports_window.h"
#include "tests/support/unexpected_boxes.h"

namespace kv::test {

// The program's windows on the simulation, created as `kvillar --backend sim` creates them,
// in the language given (none: the program's own, Russian, with no translation loaded), the
// sampling timer off and the port check on a system with no ports. Boxes are recorded.
struct ProgramWindows {
    std::optional<ProgramTranslation> translation;
    FakeClock clock;
    std::vector<std::string> boxes;
    ::FailurePresenterScope boxRecorder{[this](const std::string& text) { boxes.push_back(text); }};
    std::unique_ptr<Hardware> hardware;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    Windows w;
    std::unique_ptr<PortsWindow> ports;

    explicit ProgramWindows(std::optional<Language> language) {
        if (language) {
            translation.emplace(*language);
            translation->install();
        }
        const char* argv[] = {"kvillar", "--backend", "sim"};
        hardware = makeHardware(parseCommandLine(3, argv).backend, clock, nullptr);
        uart = std::make_unique<UartAccess>(state, *hardware->backend.registers, showMessageBox);
        w = createWindows(state, *uart, clock, *hardware->comm);
        w.form1->controls().samplingTimer()->setEnabled(false);
        ports = std::make_unique<PortsWindow>([] { return PortReport{}; });
        addPortsWindow(w, ports.get());
    }
    ~ProgramWindows() {
        ports.reset();
        destroyWindows(w);
    }
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::vector<QWidget*> windows() const {
        return {w.form1,  w.form2,    w.form3,     w.form4, w.about,
                w.record, w.patterns, ports.get(), w.help};
    }
    QWidget* window(const std::string& name) const {
        for (QWidget* window : windows())
            if (window->objectName().toStdString() == name) return window;
        return nullptr;
    }
};

}  // namespace kv::test
