#include "app/start_up.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/failure.h"
#include "core/qt/failure_boundary.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_window.h"

namespace kv {

namespace {

// A window failing while it is being constructed has no handler boundary around it.
template <class W, class... Args>
W* construct(Args&&... args) {
    try {
        return new W(std::forward<Args>(args)...);
    } catch (const std::exception& failure) {
        reportApplicationErrorAndExit(failure);
    }
}

// A creation handler runs before the main window is shown: its failure waits for
// showMainWindow, so that no box stands alone before the windows, and a failure that several
// handlers raise (the port they all use) has one box.
template <class F>
void created(Windows& windows, F&& handler) noexcept {
    std::string text;
    try {
        std::forward<F>(handler)();
        return;
    } catch (const std::exception& failure) {
        text = failure.what();
    } catch (...) {
        text = "Unknown failure";
    }
    std::vector<std::string>& kept = windows.startUpFailures;
    if (std::find(kept.begin(), kept.end(), text) == kept.end()) kept.push_back(text);
}

}  // namespace

Windows createWindows(InstrumentState& state, UartAccess& uart, const Clock& clock,
                      SerialPort& serialPort) {
    Windows windows;
    windows.form1 = construct<TForm1>(state, uart, clock);
    created(windows, [&] { windows.form1->FormCreate(); });
    windows.form3 = construct<TForm3>(state, uart, serialPort);
    created(windows, [&] { windows.form3->FormCreate(); });
    windows.form2 = construct<TForm2>(state);
    created(windows, [&] { windows.form2->FormCreate(); });
    windows.about = construct<TAbout>();
    created(windows, [&] { windows.about->FormCreate(); });
    windows.form4 = construct<TForm4>();
    created(windows, [&] { windows.form4->FormCreate(); });
    windows.form1->setWindows(windows.form2, windows.about, windows.form4, windows.form3);
    // The record's viewer comes after the instrument's own windows.
    windows.record = construct<RecordWindow>(windows.form1->record());
    windows.form1->setRecordWindow(windows.record);
    windows.record->setEdgeCapture(uart, clock);
    // So does the pattern editor that "Произв." opens.
    windows.patterns = construct<PatternWindow>(*windows.form3, uart, clock);
    // And the help, with F1 in every window but the main one, whose menu item has it.
    windows.help = construct<HelpWindow>();
    windows.form1->setHelpWindow(windows.help);
    for (QWidget* window :
         std::initializer_list<QWidget*>{windows.form3, windows.form2, windows.about, windows.form4,
                                         windows.record, windows.patterns})
        windows.help->addHelpKey(window);
    windows.uart = &uart;
    return windows;
}

void showMainWindow(Windows& windows) {
    windows.form1->show();
    const std::vector<std::string> failures = std::move(windows.startUpFailures);
    windows.startUpFailures.clear();
    for (const std::string& text : failures) reportFailure(Failure(text));
}

void addPortsWindow(const Windows& windows, QWidget* ports) {
    windows.form1->setPortsWindow(ports);
    windows.help->addHelpKey(ports);
}

void openRecordFile(const Windows& windows, const std::string& path) {
    showWindow(windows.record);
    // Read in the background as the menu's open reads: the windows answer meanwhile.
    guarded([&] { windows.record->startOpen(QFile::decodeName(path.c_str())); });
}

void destroyWindows(Windows& windows) {
    delete windows.help;
    delete windows.patterns;
    delete windows.record;  // before the record it shows
    delete windows.form4;
    delete windows.about;
    delete windows.form2;
    delete windows.form3;
    delete windows.form1;
    windows = {};
}

}  // namespace kv
