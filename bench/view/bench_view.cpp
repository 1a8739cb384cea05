// Cost of a full redraw of the record's lanes (the per-column summary worked out afresh and the
// picture painted) with 1,000 and with 1,000,000 samples in view.
// Prints: view_cost short_ns=X long_ns=Y ratio=R
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "analyzer/ui/record_lanes.h"
#include "bench/noisy_record.h"
#include "bench/percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 60;  // redraws per length; the median is reported

// The record fitted into a lanes widget of a usual size, then redrawn after small pans that
// make every column be worked out again.
double redrawNs(std::size_t samples) {
    kv::CaptureRecord record;
    kv::bench::fillNoisyRecord(record, samples);  // most columns hold edges at a million
    kv::RecordSamples view(record);
    kv::RecordLanes lanes;
    lanes.resize(1200, 360);
    lanes.setSamples(&view);
    lanes.fit();
    QImage canvas(lanes.size(), QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        lanes.paintPicture(painter);  // the summary takes the samples in once
    }
    std::vector<double> ns;
    for (int round = 0; round < kRounds; ++round) {
        lanes.panPixels(round % 2 == 0 ? 0.5 : -0.5);
        const auto t0 = Clock::now();
        QPainter painter(&canvas);
        lanes.paintPicture(painter);
        painter.end();
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    return kv::bench::median(ns);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    redrawNs(1'000);  // warm up
    const double shortNs = redrawNs(1'000);
    const double longNs = redrawNs(1'000'000);
    std::printf("view_cost short_ns=%.1f long_ns=%.1f ratio=%.2f\n", shortNs, longNs,
                longNs / shortNs);
    return 0;
}
