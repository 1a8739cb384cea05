// A day at 1 ms (86,400,000 samples) written through the record file's writer from a generator
// (as fast as it takes them, not in real time), then opened, drawn and measured from it.
// Prints: long_record samples=N write_ns_per_sample=W open_ms=O redraw_ms=R measure_us=M
//         rss_mb=S measure_max_us=X tick_ns_per_sample=T open_cut_ms=C file_mb=F
//         redraw_by_zoom_ms=D/H/T/M/S/F viewer_open_ms=V viewer_pan_ms=P
// write_ns_per_sample: the writer thread's wall time a sample (it is the bottleneck here);
// tick_ns_per_sample: what the sampling side pays a sample (the queue's push); open_cut_ms:
// opening the same file without its index, as after a kill; redraw_ms: the worst median of
// 1000 columns from the summary at six zooms (from the whole day to 50 ms; at ten minutes a
// column is about a chunk); measure_us: the
// median of 200 measurements between random cursors (measure_max_us the slowest);
// viewer_open_ms: the viewer (offscreen) from "open" to the day drawn whole with its panel,
// viewer_pan_ms: the median of its lanes panned by a third and painted again at the ten-minute
// zoom, where every column is worked out from decoded chunks. Writes only
// in a folder of its own under the temporary folder, removed at the end.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/engine/stream/stream_recorder.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "bench/percentile.h"
#include "core/uart_registers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSamples = 86'400'000;
constexpr std::uint64_t kSweep = 65'535;  // as the command line's continuous capture runs

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The noisy 1 ms capture of the other benchmarks, to the microsecond as register reads are:
// input 1 a fast square wave, input 2 a slower one, input 3 short pulses, input 4 noise.
struct Generator {
    std::int64_t t = 1'000'000'000;
    std::uint32_t noise = 7;
    std::uint64_t i = 0;
    kv::stream::StreamSample next() {
        noise = noise * 1103515245u + 12345u;
        t += 1'000'000 + (static_cast<std::int64_t>(noise % 40) - 20) * 1'000;
        std::uint8_t status = 0;
        if (i / 3 % 2 == 1) status |= kv::uart::kMsrDcd;
        if (i / 50 % 2 == 1) status |= kv::uart::kMsrDsr;
        if (i % 97 == 0) status |= kv::uart::kMsrCts;
        if ((noise >> 20) % 3 == 0) status |= kv::uart::kMsrRi;
        kv::stream::StreamSample s;
        s.timeNs = t;
        s.status = status;
        s.flags = i % 9973 == 0 ? 0x04 : 0;
        ++i;
        return s;
    }
};

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kvillar-bench-long-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "day.kvr").string();

    // Writing: the generator is the sampling side; the recorder's thread writes.
    double writeMs = 0;
    double pushNs = 0;
    {
        kv::stream::StreamRecorder recorder(std::make_unique<kv::stream::StreamWriter>(
            kv::stream::createStreamFile(path), kv::kRegisterReadGrainNs));
        Generator g;
        kv::SweepSettings settings;
        settings.clockPeriodMs = 1;
        settings.clockCount = kSweep;
        settings.port = 2;
        const auto start = Clock::now();
        Clock::duration pushing{};
        for (std::uint64_t i = 0; i < kSamples; ++i) {
            if (i % kSweep == 0) recorder.beginSweep(settings, {"sim", "Симуляция"});
            const kv::stream::StreamSample s = g.next();
            // The queue full means the writer is behind: a real 1 ms clock never gets here.
            for (;;) {
                const auto before = Clock::now();
                const bool taken = recorder.append(s);
                if (i % 1024 == 0) pushing += Clock::now() - before;
                if (taken) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        recorder.close();
        writeMs = msSince(start);
        pushNs = std::chrono::duration<double, std::nano>(pushing).count() /
                 static_cast<double>(kSamples / 1024 + 1);
        if (recorder.written() != kSamples) return 1;
    }
    const auto bytes = std::filesystem::file_size(path);

    auto start = Clock::now();
    const auto file = kv::stream::StreamRecord::open(path);
    const double openMs = msSince(start);
    if (file->size() != kSamples || file->cutShort()) return 1;

    // Drawing: 1000 columns over the day, an hour, ten minutes, a minute, a second and 50 ms,
    // each at ten places of the day.
    std::mt19937_64 random(1);
    const auto t0 = static_cast<double>(file->startNs());
    const auto day = static_cast<double>(file->endNs() - file->startNs());
    std::vector<kv::ColumnLevels> columns(1000);
    double redrawMs = 0;
    std::string byZoom;
    for (double span : {day, 3.6e12, 6e11, 6e10, 1e9, 5e7}) {
        std::vector<double> times;
        for (int k = 0; k < 10; ++k) {
            const double from =
                t0 + std::uniform_real_distribution<double>(0, std::max(0.0, day - span))(random);
            start = Clock::now();
            file->columns(from, span / 1000, columns);
            times.push_back(msSince(start));
        }
        redrawMs = std::max(redrawMs, kv::bench::median(times));
        char each[16];
        std::snprintf(each, sizeof each, "%s%.1f", byZoom.empty() ? "" : "/",
                      kv::bench::median(times));
        byZoom += each;
    }

    // Measuring between random cursors, anywhere in the day.
    std::vector<double> measureUs;
    for (int k = 0; k < 200; ++k) {
        std::uniform_int_distribution<std::int64_t> at(file->startNs(), file->endNs());
        const std::int64_t a = at(random), b = at(random);
        start = Clock::now();
        const kv::InputMeasurements m = file->measureBetween(a, b);
        measureUs.push_back(msSince(start) * 1000);
        if (m[0].edges < 0) return 1;
    }
    const long rssMb = peakRssMb();

    // The viewer: opened as the menu opens a file, drawn whole; then panned at ten minutes.
    double viewerOpenMs = 0;
    double viewerPanMs = 0;
    {
        const kv::CaptureRecord live;
        kv::RecordWindow viewer(live);
        viewer.resize(1000, 600);
        start = Clock::now();
        viewer.openFile(QString::fromStdString(path));
        QImage picture(viewer.size(), QImage::Format_RGB32);
        viewer.render(&picture);
        viewerOpenMs = msSince(start);
        if (!viewer.showingFile()) return 1;
        kv::RecordLanes& lanes = *viewer.controls().Lanes;
        QImage canvas(lanes.size(), QImage::Format_RGB32);
        lanes.setView(lanes.viewStartNs() + day / 3, 6e11 / lanes.traceWidth());
        std::vector<double> pans;
        for (int k = 0; k < 10; ++k) {
            start = Clock::now();
            lanes.panPixels(lanes.traceWidth() / 3.0);
            QPainter painter(&canvas);
            lanes.paintPicture(painter);
            painter.end();
            pans.push_back(msSince(start));
        }
        viewerPanMs = kv::bench::median(pans);
    }

    // The same file as a kill leaves it: no index, every block's head read in turn.
    std::filesystem::resize_file(path, file->chunks().back().offset + 1);
    start = Clock::now();
    const auto cut = kv::stream::StreamRecord::open(path);
    const double openCutMs = msSince(start);
    const bool cutOk = cut->cutShort() && cut->size() == kSamples - file->chunks().back().count;
    std::filesystem::remove_all(folder);
    if (!cutOk) return 1;

    std::printf(
        "long_record samples=%ju write_ns_per_sample=%.0f open_ms=%.0f redraw_ms=%.1f "
        "measure_us=%.0f rss_mb=%ld measure_max_us=%.0f tick_ns_per_sample=%.0f open_cut_ms=%.0f "
        "file_mb=%.0f redraw_by_zoom_ms=%s viewer_open_ms=%.0f viewer_pan_ms=%.1f\n",
        static_cast<std::uintmax_t>(kSamples), writeMs * 1e6 / static_cast<double>(kSamples),
        openMs, redrawMs, kv::bench::median(measureUs), rssMb,
        *std::max_element(measureUs.begin(), measureUs.end()), pushNs, openCutMs,
        static_cast<double>(bytes) / 1e6, byZoom.c_str(), viewerOpenMs, viewerPanMs);
    return 0;
}
