#include "app/cli/cli_session.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "core/backends/capabilities.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "core/qt/failure_boundary.h"
#include "core/realtime/time_keeping.h"
#include "core/translate.h"

namespace kv {

namespace {

int interruptPipe[2] = {-1, -1};

// The signals that end a command as Ctrl-C does: what was done is finished and saved.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(interruptPipe[1], &byte, 1);
    // A second Ctrl-C ends the program at once, should the clean stop hang.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

CliSession::CliSession(int& argc, char** argv, const BackendOptions& options, int port)
    : state_(instrumentState()) {
    // The port permission must be taken before any thread exists; Qt starts threads of its own.
    // What real time the process may have outlasts its capabilities (as limits).
    prepareTimeKeeping();
    if (options.backend == BackendKind::Direct)
        directIo_ = acquireDirectIo();
    else
        dropAllCapabilities();
    app_ = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("Kvillar");

    setFailurePresenter([this](const std::string& text) { fail(text); });
    setMessageBoxPresenter([this](const std::string& text, const std::string&) { fail(text); });

    hardware_ = makeHardware(options, clock_, directIo_ ? &*directIo_ : nullptr);
    if (!hardware_->backend.notice.empty()) printRemark(hardware_->backend.notice);
    // A simulation must never pass for the port: auto says when it fell back to one.
    if (hardware_->backend.simulatedForWantOfPorts)
        printRemark(translate("CliSession",
                              "Ни один из COM1..COM4 не доступен через драйвер последовательного "
                              "порта: работает симуляция (что мешает портам, покажет kvillar "
                              "ports)"));
    // A command ends with the device: there is no menu to choose it again from.
    if (auto* driver = dynamic_cast<SerialDriverBackend*>(hardware_->backend.registers.get()))
        driver->setReconnectAdvice({});
    state_.PortNumber = static_cast<std::uint16_t>(port);
    uart_ = std::make_unique<UartAccess>(state_, *hardware_->backend.registers, showMessageBox);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, interruptPipe) == 0) {
        interruptNotifier_ =
            std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(interruptNotifier_.get(), &QSocketNotifier::activated, app_.get(),
                         [this] { interrupted(); });
        for (int signal : kEndingSignals) std::signal(signal, onSignal);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

CliSession::~CliSession() {
    for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
    interruptNotifier_.reset();
    for (int& fd : interruptPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    setFailurePresenter({});
    setMessageBoxPresenter({});
    uart_.reset();
    // The serial component puts back the settings it found, the driver's drop of DTR and RTS on
    // the last close among them; the registers' own handle is closed last, so it decides.
    hardware_->comm.reset();
    if (keepLines_)
        if (auto* driver = dynamic_cast<SerialDriverBackend*>(hardware_->backend.registers.get()))
            driver->keepModemLinesOnClose();
    hardware_.reset();  // before the application it delivers its events through
}

void CliSession::interrupted() {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(interruptPipe[0], &byte, 1);
    if (onInterrupt)
        run(onInterrupt);
    else
        finish(0);
}

int CliSession::exec() {
    if (!status_) QCoreApplication::exec();
    return status_.value_or(0);
}

void CliSession::finish(int status) {
    if (status_) return;
    printNewRemarks();
    status_ = status;
    QCoreApplication::exit(status);
}

void CliSession::fail(const std::string& message) {
    printNewRemarks();  // before the failure, which they often explain
    std::fprintf(stderr, "kvillar: %s\n", withEchoesShortened(message).c_str());
    finish(1);
}

bool CliSession::run(const std::function<void()>& handler) {
    try {
        handler();
        printNewRemarks();
        return true;
    } catch (const std::exception& failure) {
        fail(withClosingPeriod(failure.what()));
        return false;
    }
}

int CliSession::printNewRemarks() {
    int printed = 0;
    if (hardware_)
        for (const std::string& remark : hardware_->backend.registers->notes())
            printed += printRemark(remark) ? 1 : 0;
    if (const auto remark = timeKeepingRemark()) printed += printRemark(*remark) ? 1 : 0;
    return printed;
}

bool CliSession::printRemark(const std::string& remark) {
    if (std::find(remarksPrinted_.begin(), remarksPrinted_.end(), remark) != remarksPrinted_.end())
        return false;
    remarksPrinted_.push_back(remark);
    std::fprintf(stderr, "kvillar: %s\n", withClosingPeriod(withEchoesShortened(remark)).c_str());
    return true;
}

}  // namespace kv
