// Cost of one analyzer tick of the main window together with the repaint of its four trace
// rows, while the traces are short and while they hold a full sweep.
// Prints: draw_cost short_ns=X long_ns=Y ratio=R
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "bench/percentile.h"
#include "bench/toggled_lines.h"

namespace {

using kv::bench::ToggledLines;

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 8;     // ticks timed together
constexpr int kRounds = 300;  // batches per length; the median is reported

struct Rig {
    kv::InstrumentState state;
    ToggledLines lines;
    kv::UartAccess uart{state, lines, {}};
    kv::SteadyClock clock;
    kv::TForm1 form1{state, uart, clock};
    QWidget outputLines;
    kv::TForm2 form2{state};
    kv::TAbout about;
    kv::TForm4 form4;
    std::array<QImage, 4> canvases;

    Rig() {
        form1.setWindows(&form2, &about, &form4, &outputLines);
        form1.controls().csHiResTimer1->setEnabled(false);  // ticks are driven here
        form1.FormCreate();
        state.PortNumber = 2;
        uart.deriveUartBase();
        form2.controls().Edit2->setText(QStringLiteral("65535"));
        for (std::size_t i = 0; i < 4; ++i)
            canvases[i] = QImage(rows()[i]->size(), QImage::Format_RGB32);
    }

    std::array<kv::TraceRow*, 4> rows() const {
        return {form1.controls().Label1, form1.controls().Label13, form1.controls().Label14,
                form1.controls().Label15};
    }

    // One tick and the repaint it causes.
    void tickAndDraw() {
        form1.csHiResTimer1Timer();
        for (std::size_t i = 0; i < 4; ++i) rows()[i]->render(&canvases[i]);
    }

    double timedBatchNs() {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) tickAndDraw();
        const auto t1 = Clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch;
    }

    std::size_t length() const { return form1.engine().traces()[0].size(); }
};

// Short traces: each round starts a continuous run afresh and times the ticks after the 10th.
double shortCostNs(Rig& rig) {
    std::vector<double> perTick;
    for (int round = 0; round < kRounds; ++round) {
        rig.form1.controls().SpeedButton2->click();
        while (rig.length() < 10) rig.tickAndDraw();
        perTick.push_back(rig.timedBatchNs());
    }
    return kv::bench::median(perTick);
}

// Long traces: one run grown close to 65,535 samples untimed, then timed to the sweep's end.
double longCostNs(Rig& rig) {
    rig.form1.controls().SpeedButton2->click();
    while (rig.length() < 65535 - kBatch * kRounds) rig.form1.csHiResTimer1Timer();
    std::vector<double> perTick;
    for (int round = 0; round < kRounds; ++round) perTick.push_back(rig.timedBatchNs());
    return kv::bench::median(perTick);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Rig rig;
    shortCostNs(rig);  // warm up
    const double shortNs = shortCostNs(rig);
    const double longNs = longCostNs(rig);
    std::printf("draw_cost short_ns=%.1f long_ns=%.1f ratio=%.2f\n", shortNs, longNs,
                longNs / shortNs);
    return 0;
}
