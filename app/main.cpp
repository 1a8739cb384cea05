// Kvillar: an RS-232 port as a four-input logic analyzer and a signal generator.

#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "app/backend_panel.h"
#include "app/cli/commands.h"
#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/hardware.h"
#include "app/help_text.h"
#include "app/port_choice.h"
#include "app/program_translation.h"
#include "app/screenshots.h"
#include "app/start_up.h"
#include "app/toolkit_options.h"
#include "app/transmit_stall_notice.h"
#include "core/backends/capabilities.h"
#include "core/backends/direct_io_backend.h"
#include "core/failure.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/realtime/time_keeping.h"
#include "core/translate.h"
#include "core/uart_access.h"
#include "generator/ui/output_lines_window.h"
#include "portcheck/engine/port_check.h"
#include "portcheck/ui/ports_window.h"

int main(int argc, char** argv) {
    // The language first: every message speaks it, the command line's mistakes too (the
    // commands read it through core/translate.h; the windows install it once they have an
    // application object).
    kv::ProgramTranslation translation(kv::chooseLanguage(argc, argv));
    if (const auto status = kv::runCommand(argc, argv)) return *status;
    kv::CommandLine commandLine;
    try {
        commandLine = kv::parseCommandLine(argc, argv);
    } catch (const std::exception& failure) {
        // As the commands do: the mistake and where the help is, not the whole help.
        const std::string text = kv::withArguments(
            kv::translate("Commands", "kvillar: %1\nСправка: kvillar --help\n"), {failure.what()});
        std::fputs(text.c_str(), stderr);
        return 2;
    }
    if (commandLine.help || commandLine.version) {
        std::fputs((commandLine.help ? kv::usage() : kv::versionText()).c_str(), stdout);
        return 0;
    }
    const bool screenshots = commandLine.screenshotDir.has_value();
    if (screenshots) {
        // Pictures are always taken on the simulation, without a display.
        commandLine.backend.backend = kv::BackendKind::Simulated;
        commandLine.backend.simInputs = kv::SimInputs::Demo;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // The I/O port permission must be taken before any thread exists: threads started earlier
    // would not share it. The GUI toolkit starts threads of its own.
    std::optional<kv::DirectIoAccess> directIo;
    // What real time the process may have outlasts its capabilities (as limits).
    kv::prepareTimeKeeping();
    // A binary given cap_sys_rawio keeps nothing it does not use.
    if (commandLine.backend.backend == kv::BackendKind::Direct)
        directIo = kv::acquireDirectIo();
    else
        kv::dropAllCapabilities();

    // A toolkit that cannot start (no display) says so in the program's words, not by aborting.
    auto toolkitStart = std::make_unique<kv::ToolkitStart>(commandLine.toolkitArguments);
    QApplication app(argc, argv);
    toolkitStart.reset();
    kv::identifyApplication();
    translation.install();
    if (const QString remark = translation.missingRemark(); !remark.isEmpty())
        std::fprintf(stderr, "kvillar: %s\n", remark.toLocal8Bit().constData());

    kv::SteadyClock steadyClock;
    kv::FakeClock pictureClock;
    const kv::Clock& clock =
        screenshots ? static_cast<const kv::Clock&>(pictureClock) : steadyClock;

    std::unique_ptr<kv::Hardware> hardware;
    try {
        hardware = kv::makeHardware(commandLine.backend, clock, directIo ? &*directIo : nullptr);
    } catch (const std::exception& failure) {
        // The backend asked for cannot be had (direct I/O refused): a failure, not a mistake.
        std::fprintf(stderr, "kvillar: %s\n", kv::withClosingPeriod(failure.what()).c_str());
        return 1;
    }
    kv::InstrumentState& state = kv::instrumentState();
    kv::UartAccess uart(state, *hardware->backend.registers, kv::showMessageBox);

    kv::Windows windows = kv::createWindows(state, uart, clock, *hardware->comm);
    // The port check looks at this system only when its window is shown.
    auto* ports = new kv::PortsWindow(
        [options = commandLine.backend] {
            return kv::checkPorts(options, kv::PortCheckEnvironment::thisSystem());
        },
        windows.form1);
    kv::addPortsWindow(windows, ports);
    kv::showBackendPanel(*windows.form1, *hardware->backend.registers);
    const std::string backendName = kv::backendKindName(hardware->backend.kind);
    windows.form1->setRecordBackend({backendName, hardware->backend.label});

    if (screenshots) {
        try {
            kv::writeScreenshots(*commandLine.screenshotDir, windows, pictureClock);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "kvillar: %s\n", failure.what());
            return 1;
        }
        return 0;
    }

    // The serial devices beyond COM1..COM4, listed in "Порт" as they are plugged in and out.
    std::optional<kv::SerialPortChoice> portChoice;
    portChoice.emplace(*windows.form1, state, uart, hardware->devices, hardware->guard);
    portChoice->setOnChange(
        [&] { kv::showBackendPanel(*windows.form1, *hardware->backend.registers, &*portChoice); });
    // The backend's own account of itself follows the port in use and, on the serial driver,
    // the bit rate the driver really runs at once output 1 has programmed a divisor, and any
    // remark it has made since.
    const kv::BackendPanelFollower backendPanel(
        *windows.form1, *hardware->backend.registers,
        [&](const std::string& description) {
            windows.form1->setRecordBackend({backendName, description});
        },
        &*portChoice);

    std::optional<kv::TransmitStallNotice> stallNotice;
    stallNotice.emplace(clock, *hardware->scheduler, state, *hardware->comm, *windows.form1);

    kv::showMainWindow(windows);
    if (!hardware->backend.notice.empty())
        kv::guarded([&] { kv::showMessageBox(hardware->backend.notice, kv::kApplicationTitle); });
    if (commandLine.recordFile) kv::openRecordFile(windows, *commandLine.recordFile);
    const int code = QApplication::exec();
    stallNotice.reset();
    portChoice.reset();
    kv::destroyWindows(windows);
    return code;
}
