#include "app/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/line_events.h"
#include "core/qt/failure_boundary.h"
#include "core/translate.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_window.h"
#include "portcheck/engine/system_tree.h"
#include "portcheck/ui/ports_window.h"

namespace kv {

namespace {

// Why a folder or a file in it cannot be written, in the program's words.
std::string reasonText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return translate("Screenshots", "нет прав на запись");
        case EROFS:
            return translate("Screenshots", "файловая система только для чтения");
        case ENOENT:
            return translate("Screenshots", "путь не найден");
        case ENOTDIR:
        case EEXIST:
            return translate("Screenshots", "на этом пути файл, а не папка");
        case EISDIR:
            return translate("Screenshots", "с таким именем уже есть папка");
        case ENOSPC:
        case EDQUOT:
            return translate("Screenshots", "нет места на диске");
        case ENAMETOOLONG:
            return translate("Screenshots", "слишком длинное имя");
        case ELOOP:
            return translate("Screenshots", "слишком много символических ссылок");
        default:
            return withArguments(translate("Screenshots", "системная ошибка %1"),
                                 {std::to_string(error)});
    }
}

[[noreturn]] void failFolder(const std::string& dir, const std::string& reason) {
    throw Failure(
        withArguments(translate("Screenshots", "Не удалось записать снимки окон в папку «%1»: %2"),
                      {dir, reason}));
}

[[noreturn]] void failFile(const std::string& dir, const std::string& name,
                           const std::string& reason) {
    throw Failure(
        withArguments(translate("Screenshots", "Не удалось записать снимок «%1» в папку «%2»: %3"),
                      {name, dir, reason}));
}

// The folder exists (made if need be) and this process may create files in it.
void prepareFolder(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) failFolder(dir, reasonText(error.value()));
    if (::access(dir.c_str(), W_OK | X_OK) != 0) failFolder(dir, reasonText(errno));
}

void writeFile(const std::string& dir, const std::string& name, const QByteArray& bytes) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) failFile(dir, name, reasonText(errno));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            failFile(dir, name, reasonText(error));
        }
        done += n;
    }
    if (::close(fd) != 0) failFile(dir, name, reasonText(errno));
}

void save(QWidget* window, const std::string& dir, const std::string& name) {
    window->show();
    QApplication::processEvents();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!window->grab().save(&buffer, "PNG"))
        failFile(dir, name, translate("Screenshots", "картинку не удалось сжать в PNG"));
    writeFile(dir, name, png);
}

// Ticks of simulated time, `periodMs` apart.
void runTicks(const Windows& w, FakeClock& clock, int ticks, int periodMs) {
    for (int i = 0; i < ticks; ++i) {
        clock.advanceMs(periodMs);
        guarded([&] { w.form1->csHiResTimer1Timer(); });
    }
}

// The record behind the viewer's picture: the main window's sweep run to its end, then a
// triggered capture at a 10 ms clock, with the cursors on a pulse of input 2 in the capture.
void recordForViewer(const Windows& w, FakeClock& clock) {
    runTicks(w, clock, 10, 50);
    w.form2->controls().Edit1->setText(QStringLiteral("10"));
    w.form2->controls().Edit2->setText(QStringLiteral("300"));
    w.form2->controls().BitBtn1->click();
    runTicks(w, clock, 1, 50);  // applies the new timebase
    w.form1->controls().CheckBox2->setChecked(true);
    w.form1->controls().SpeedButton1->click();
    for (int i = 0; i < 1000 && !w.form1->controls().SpeedButton4->isChecked(); ++i)
        runTicks(w, clock, 1, 10);

    RecordLanes* lanes = w.record->controls().Lanes;
    w.record->refresh();
    lanes->fit();
    const CaptureRecord& record = w.record->shownRecord();
    if (record.empty()) return;
    const Sweep& capture = record.sweep(record.endSweep() - 1);
    constexpr std::uint8_t kInput2 = kLineInputBits[1];
    std::optional<std::int64_t> rise;
    for (std::uint64_t n = capture.firstSample + 1; n < record.endSample(); ++n) {
        const bool was = (record.at(n - 1).status & kInput2) != 0;
        const bool is = (record.at(n).status & kInput2) != 0;
        if (!rise && !was && is) rise = record.at(n).timeNs;
        if (rise && was && !is) {
            lanes->setCursor(0, *rise);
            lanes->setCursor(1, record.at(n).timeNs);
            break;
        }
    }
}

// The boot loader preset played once on the simulation, its ticks a few tens of microseconds
// late as on a real machine, so that the table shows planned and actual moments.
void savePatternWindow(const Windows& w, const std::string& dir, FakeClock& clock) {
    w.patterns->loadPreset("esp32-boot");
    w.patterns->StartButtonClick();
    const struct { std::int64_t afterMs, lateUs; } ticks[] = {{100, 38}, {150, 61}, {250, 45}};
    const std::int64_t start = clock.nowNs();
    for (const auto& t : ticks) {
        clock.advanceNs(start + t.afterMs * kNsPerMs + t.lateUs * kNsPerUs - clock.nowNs());
        w.patterns->controls().PatternTimer->runTickNow();
    }
    save(w.patterns, dir, "pattern-window.png");
}

// A sampled sweep at 1 ms on scripted edges: DSR a 10 ms square wave, DCD a 60 us pulse and
// CTS a 200 us dip between two samples, RI a 150 us pulse: each marked as a glitch. The view
// shows the sweep.
void glitchesForViewer(const Windows& w, FakeClock& clock, SimulatedUart& sim) {
    constexpr std::uint8_t kDcd = kLineInputBits[0], kDsr = kLineInputBits[1],
                           kCts = kLineInputBits[2], kRi = kLineInputBits[3];
    w.form1->controls().CheckBox2->setChecked(false);
    w.form2->controls().Edit1->setText(QStringLiteral("1"));
    w.form2->controls().Edit2->setText(QStringLiteral("40"));
    w.form2->controls().BitBtn1->click();
    runTicks(w, clock, 1, 10);  // applies the new timebase
    const std::int64_t t0 = clock.nowNs() + kNsPerMs / 2;
    std::vector<SimulatedUart::InputEdge> edges;
    auto at = [&](std::int64_t ns, std::uint8_t lines) { edges.push_back({t0 + ns, lines}); };
    at(0, kCts);
    at(5 * kNsPerMs, kCts | kDsr);
    at(8 * kNsPerMs + 300 * kNsPerUs, kCts | kDsr | kDcd);
    at(8 * kNsPerMs + 360 * kNsPerUs, kCts | kDsr);
    at(15 * kNsPerMs, kCts);
    at(21 * kNsPerMs + 100 * kNsPerUs, 0);
    at(21 * kNsPerMs + 300 * kNsPerUs, kCts);
    at(25 * kNsPerMs, kCts | kDsr);
    at(29 * kNsPerMs + 200 * kNsPerUs, kCts | kDsr | kRi);
    at(29 * kNsPerMs + 350 * kNsPerUs, kCts | kDsr);
    at(35 * kNsPerMs, kCts);
    sim.setInputEdges(w.uart->state().UartBase, kCts, edges);
    w.form1->controls().SpeedButton1->click();
    for (int i = 0; i < 100 && !w.form1->controls().SpeedButton4->isChecked(); ++i)
        runTicks(w, clock, 1, 1);
    w.record->refresh();
    RecordLanes* lanes = w.record->controls().Lanes;
    lanes->setCursor(0, std::nullopt);
    lanes->setCursor(1, std::nullopt);
    lanes->setFollowing(false);
    lanes->setView(static_cast<double>(t0 - kNsPerMs), 45.0 * kNsPerMs / lanes->traceWidth());
}

// A capture by edges of a train with pulses far shorter than any clock: 50 us on DSR, 20, 100
// and 300 us on CTS, 150 us on RI; DCD rises for good.
void edgesForViewer(const Windows& w, FakeClock& clock, SimulatedUart& sim) {
    constexpr std::uint8_t kDcd = kLineInputBits[0], kDsr = kLineInputBits[1],
                           kCts = kLineInputBits[2], kRi = kLineInputBits[3];
    const std::int64_t t0 = clock.nowNs();
    std::vector<SimulatedUart::InputEdge> edges;
    auto at = [&](std::int64_t us, std::uint8_t lines) {
        edges.push_back({t0 + us * kNsPerUs, lines});
    };
    at(200, kDsr);
    at(250, 0);
    at(400, kCts);
    at(420, 0);
    at(600, kCts);
    at(700, 0);
    at(900, kCts);
    at(1200, 0);
    at(1400, kRi);
    at(1550, 0);
    at(1700, kDcd);
    sim.setInputEdges(w.uart->state().UartBase, 0, edges);
    guarded([&] { w.record->startEdgeCapture(); });
    for (int i = 0; i < 20; ++i) {
        clock.advanceNs(100 * kNsPerUs);
        w.record->refresh();
    }
    guarded([&] { w.record->stopEdgeCapture(); });
    w.record->controls().Lanes->fit();
}

}  // namespace

void writeScreenshots(const std::string& dir, const Windows& w, FakeClock& clock) {
    prepareFolder(dir);
    // Ticks are driven here, one sampling period of simulated time each, so the picture does
    // not depend on how fast this machine renders.
    w.form1->controls().csHiResTimer1->setEnabled(false);
    w.form1->controls().SpeedButton1->click();  // "Однократно" with the timebase window's 50 clocks
    constexpr int kTicks = 40;
    for (int i = 0; i < kTicks; ++i) {
        clock.advanceMs(50);
        w.form1->controls().csHiResTimer1->runTickNow();
    }
    save(w.form1, dir, "main-window.png");
    save(w.form3, dir, "output-lines-window.png");
    save(w.form2, dir, "timebase-window.png");
    save(w.form4, dir, "trigger-window.png");
    save(w.about, dir, "about-window.png");
    // The port check on a sample system's files, never on this machine's ports.
    QTemporaryDir sample;
    if (!sample.isValid())
        failFolder(sample.path().toStdString(),
                   translate("Screenshots", "временная папка не создана"));
    const PortCheckEnvironment environment =
        writeSampleSystem(sample.path().toStdString(), std::make_shared<TableSerialInfoQuery>());
    PortsWindow ports([&environment] { return checkPorts(BackendOptions{}, environment); });
    save(&ports, dir, "ports-window.png");
    if (w.record != nullptr) {
        w.record->resize(960, 600);
        w.record->show();
        QApplication::processEvents();
        recordForViewer(w, clock);
        save(w.record, dir, "record-window.png");
        if (auto* sim = w.uart ? dynamic_cast<SimulatedUart*>(&w.uart->registers()) : nullptr) {
            glitchesForViewer(w, clock, *sim);
            save(w.record, dir, "record-glitches.png");
            edgesForViewer(w, clock, *sim);
            w.record->resize(960, 680);  // room for the capture's own account
            QApplication::processEvents();
            w.record->controls().Lanes->fit();
            save(w.record, dir, "record-edges.png");
        }
    }
    if (w.patterns != nullptr) savePatternWindow(w, dir, clock);
    if (w.help != nullptr) {
        w.help->showFor(w.record);
        save(w.help, dir, "help-window.png");
    }
}

}  // namespace kv
