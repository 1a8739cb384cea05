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

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 60;  // redraws per length; the median is reported

// A 1 ms capture with the timer's jitter: every input busy, so that most columns hold edges
// when a million samples are in view. Sweeps of 10,000 clocks.
void fill(kv::CaptureRecord& r, std::size_t samples) {
    std::int64_t t = 1'000'000'000;
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < samples; ++i) {
        if (i % 10'000 == 0) {
            kv::SweepSettings s;
            s.clockPeriodMs = 1;
            s.clockCount = 10'000;
            r.beginSweep(s);
        }
        noise = noise * 1103515245u + 12345u;
        t += 1'000'000 + static_cast<std::int64_t>(noise % 40'000) - 20'000;
        std::uint8_t status = 0;
        if (i / 3 % 2 == 1) status |= 0x80;
        if (i / 50 % 2 == 1) status |= 0x20;
        if (i % 97 == 0) status |= 0x10;
        if ((noise >> 20) % 3 == 0) status |= 0x40;
        r.append(t, status, kv::TickPace::OnTime);
    }
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The record fitted into a lanes widget of a usual size, then redrawn after small pans that
// make every column be worked out again.
double redrawNs(std::size_t samples) {
    kv::CaptureRecord record;
    fill(record, samples);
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
    return median(ns);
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
