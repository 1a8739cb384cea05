#include "app/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/qt/failure_boundary.h"
#include "generator/ui/output_lines_window.h"

namespace kv {

namespace {

bool save(QWidget* window, const QString& path) {
    window->show();
    QApplication::processEvents();
    return window->grab().save(path, "PNG");
}

}  // namespace

bool writeScreenshots(const QString& dir, const Windows& w, FakeClock& clock) {
    QDir().mkpath(dir);
    // Ticks are driven here, one sampling period of simulated time each, so the picture does
    // not depend on how fast this machine renders.
    w.form1->csHiResTimer1->setEnabled(false);
    w.form1->SpeedButton1->click();  // "Однократно" with the timebase window's 50 clocks
    constexpr int kTicks = 40;
    for (int i = 0; i < kTicks; ++i) {
        clock.advanceMs(50);
        guarded([&] { w.form1->csHiResTimer1Timer(); });
    }
    bool ok = true;
    ok &= save(w.form1, dir + "/main-window.png");
    ok &= save(w.form3, dir + "/output-lines-window.png");
    ok &= save(w.form2, dir + "/timebase-window.png");
    ok &= save(w.form4, dir + "/trigger-window.png");
    ok &= save(w.about, dir + "/about-window.png");
    return ok;
}

}  // namespace kv
