#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/engine/stream/stream_writer.h"
#include "analyzer/ui/disk_recorder.h"
#include "analyzer/ui/record_window.h"
#include "core/clock.h"
#include "core/failure.h"
#include "tests/support/pump.h"
#include "tests/support/vanishing_port.h"
#include "tests/ui_analyzer/analyzer_windows.h"

using kv::kNsPerMs;
using kv::kNsPerUs;

namespace {

// The analyzer's windows with the viewer, a timebase of 1 ms × 100 and inputs that change every
// few milliseconds; the file dialog of "Запись на диск…" answers with a file in a folder of the
// test's own.
struct DiskRecordingTest : ::testing::Test {
    AnalyzerWindows w;
    kv::RecordWindow viewer{w.form1.engine().record()};
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("ночь.kvr"));
    std::vector<kv::FileChoice> asked;

    DiskRecordingTest() {
        w.form1.setRecordWindow(&viewer);
        w.sim.setInputScript(w.state.UartBase, [](std::int64_t nowNs) {
            const std::int64_t ms = nowNs / kNsPerMs;
            return static_cast<std::uint8_t>((ms % 7 < 3 ? kv::uart::kMsrDcd : 0) |
                                             (ms % 11 < 5 ? kv::uart::kMsrCts : 0));
        });
        w.form2.controls().clockPeriodField()->setText(QStringLiteral("1"));
        w.form2.controls().clockCountField()->setText(QStringLiteral("100"));
        w.form2.controls().applyButton()->click();
        tickMs(1);
        recorder().setFileChooser([this](kv::FileChoice choice, QWidget*) {
            asked.push_back(choice);
            return kv::FileAnswer(path);
        });
    }
    ~DiskRecordingTest() override { viewer.hide(); }

    kv::DiskRecorder& recorder() { return w.form1.diskRecorder(); }
    QAction* item() const { return w.form1.controls().RecordToDiskItem; }
    void tickMs(int n) {
        for (int i = 0; i < n; ++i) {
            w.clock.advanceMs(1);
            w.tick();
        }
    }
};

void expectSameSamples(const kv::stream::StreamRecord& file, const kv::CaptureRecord& record,
                       std::uint64_t from, std::uint64_t fileFrom = 0) {
    for (std::uint64_t i = 0; i < record.endSample() - from; ++i) {
        const kv::RecordSample a = file.at(fileFrom + i);
        const kv::RecordSample& b = record.at(from + i);
        ASSERT_EQ(a.timeNs, b.timeNs) << i;
        ASSERT_EQ(a.status, b.status) << i;
        ASSERT_EQ(a.flags, b.flags) << i;
    }
}

// "Файл" → "Запись на диск…": the file chosen gets every sample of the sweeps taken from then on
// with their settings, the item is checked and the status bar says what is written until the
// item is chosen again; the file then opens whole.
TEST_F(DiskRecordingTest, TheMainWindowsSweepsGoIntoTheFileChosenInTheMenu) {
    const QList<QAction*> file = w.form1.controls().FileMenu->actions();
    ASSERT_TRUE(file.contains(item()));
    EXPECT_LT(file.indexOf(item()), file.indexOf(w.form1.controls().exitItem()));
    EXPECT_EQ(item()->text().toStdString(), "Запись на диск…");
    EXPECT_FALSE(w.form1.controls().DiskPanel->isVisibleTo(&w.form1));

    item()->trigger();
    ASSERT_EQ(asked, std::vector<kv::FileChoice>{kv::FileChoice::RecordToDisk});
    ASSERT_TRUE(recorder().recording());
    EXPECT_TRUE(item()->isChecked());
    EXPECT_EQ(item()->text().toStdString(), "Остановить запись на диск");
    EXPECT_TRUE(w.form1.controls().DiskPanel->isVisibleTo(&w.form1));
    EXPECT_TRUE(w.form1.controls().DiskPanel->text().startsWith(
        QStringLiteral("Запись на диск: ночь.kvr, отсчётов: ")))
        << w.form1.controls().DiskPanel->text().toStdString();

    const kv::CaptureRecord& record = w.form1.engine().record();
    const std::uint64_t from = record.endSample();
    w.form1.controls().continuousButton()->click();
    tickMs(350);  // three whole sweeps and part of a fourth
    EXPECT_TRUE(kv::test::pumpUntil([&] {
        return w.form1.controls().DiskPanel->text().contains(QStringLiteral("отсчётов: 35"));
    })) << w.form1.controls().DiskPanel->text().toStdString();
    item()->trigger();
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(item()->isChecked());
    EXPECT_FALSE(w.form1.controls().DiskPanel->isVisibleTo(&w.form1));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    const auto opened = kv::stream::StreamRecord::open(path.toStdString());
    EXPECT_FALSE(opened->cutShort());
    ASSERT_EQ(opened->size(), record.endSample() - from);
    ASSERT_GE(opened->size(), 349u);
    expectSameSamples(*opened, record, from);
    const std::uint64_t firstSweep = record.sweepNumber(record.at(from));
    ASSERT_EQ(opened->sweepCount(), record.endSweep() - firstSweep);
    ASSERT_GE(opened->sweepCount(), 4u);
    for (std::size_t n = 0; n < opened->sweepCount(); ++n) {
        const kv::Sweep& sweep = record.sweep(firstSweep + n);
        EXPECT_EQ(opened->sweep(n).settings.clockPeriodMs, sweep.settings.clockPeriodMs);
        EXPECT_EQ(opened->sweep(n).settings.clockCount, sweep.settings.clockCount);
        if (n > 0) {
            EXPECT_EQ(opened->sweep(n).firstSample, sweep.firstSample - from) << n;
        }
    }
}

// The viewer shows the same item; a capture by edges while it writes goes into the file between
// the sampled sweeps, in time order, with its own sweep and its pulses as long as they were.
TEST_F(DiskRecordingTest, TheViewersCaptureByEdgesGoesIntoTheFileBetweenTheSweeps) {
    viewer.setEdgeCapture(w.uart, w.clock);
    viewer.show();
    QToolButton* button = viewer.controls().DiskButton;
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->defaultAction(), item());
    EXPECT_FALSE(button->accessibleName().isEmpty());
    button->click();
    ASSERT_TRUE(recorder().recording());
    EXPECT_TRUE(viewer.controls().DiskStatusLabel->isVisible());

    const kv::CaptureRecord& record = w.form1.engine().record();
    const std::uint64_t from = record.endSample();
    w.form1.controls().singleButton()->click();
    tickMs(100);
    const std::uint64_t sampled = record.endSample() - from;
    ASSERT_EQ(sampled, 100u);

    w.scheduleDsrPulseThenCts();
    viewer.controls().EdgeButton->click();
    ASSERT_TRUE(viewer.capturingEdges());
    w.clock.advanceMs(5);
    // Nobody calls refresh(): the capture's own timer takes the edges (the simulation cannot
    // wake the window).
    EXPECT_TRUE(kv::test::pumpUntil([&] { return viewer.shownRecord().size() >= 4; }));
    viewer.controls().EdgeButton->click();
    const kv::CaptureRecord edges = viewer.shownRecord();  // let go of by the live record
    ASSERT_EQ(edges.size(), 5u);
    viewer.controls().LiveButton->click();
    w.clock.advanceMs(1);
    w.form1.controls().singleButton()->click();
    tickMs(100);
    button->click();
    ASSERT_FALSE(recorder().recording());
    EXPECT_FALSE(viewer.controls().DiskStatusLabel->isVisible());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    const auto opened = kv::stream::StreamRecord::open(path.toStdString());
    ASSERT_EQ(opened->size(), sampled + 5 + 100);
    ASSERT_EQ(opened->sweepCount(), 3u);
    EXPECT_EQ(opened->sweep(1).settings.kind, kv::SweepKind::Edges);
    EXPECT_EQ(opened->sweep(1).firstSample, sampled);
    EXPECT_EQ(opened->at(sampled + 2).timeNs - opened->at(sampled + 1).timeNs, 50 * kNsPerUs);
    for (std::uint64_t i = 1; i < opened->size(); ++i)
        ASSERT_LE(opened->at(i - 1).timeNs, opened->at(i).timeNs) << i;
    expectSameSamples(*opened, edges, 0, sampled);
    expectSameSamples(*opened, record, record.endSample() - 100, sampled + 5);
}

// A disk that fills ends the recording with the reason and what was kept said in a box; the
// item is no longer checked, and the file opens with the samples written before.
TEST_F(DiskRecordingTest, AFullDiskEndsTheRecordingWithTheReasonAndTheFileOpens) {
    class FullDisk final : public kv::stream::StreamFile {
      public:
        FullDisk(std::unique_ptr<kv::stream::StreamFile> file, std::uint64_t room)
            : file_(std::move(file)), room_(room) {}
        void write(std::span<const std::uint8_t> bytes) override {
            const std::uint64_t fits = std::min<std::uint64_t>(bytes.size(), room_ - written_);
            file_->write(bytes.first(static_cast<std::size_t>(fits)));
            written_ += fits;
            if (fits < bytes.size())
                throw kv::Failure("EWriteError", "Не удалось записать файл: на диске нет места");
        }
        void read(std::uint64_t offset, std::span<std::uint8_t> into) override {
            file_->read(offset, into);
        }
        void sync() override { file_->sync(); }
        void truncate(std::uint64_t size) override {
            file_->truncate(size);
            written_ = size;
        }

      private:
        std::unique_ptr<kv::stream::StreamFile> file_;
        std::uint64_t room_;
        std::uint64_t written_ = 0;
    };
    recorder().setFileMaker([](const std::string& file) {
        return std::make_unique<FullDisk>(kv::stream::createStreamFile(file), 3'000);
    });
    item()->trigger();
    ASSERT_TRUE(recorder().recording());
    w.form1.controls().continuousButton()->click();
    // Sweeps of 100 samples, a chunk each: a few fit in 3000 bytes.
    for (int i = 0; i < 40 && w.errorBoxes.empty(); ++i) {
        tickMs(100);
        kv::test::pumpFor(std::chrono::milliseconds(60));
    }
    ASSERT_TRUE(kv::test::pumpUntil([&] { return !w.errorBoxes.empty(); }));
    EXPECT_EQ(w.errorBoxes[0],
              "Не удалось записать файл: на диске нет места; запись на диск остановлена, "
              "записанное сохранено.");
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(item()->isChecked());
    const auto opened = kv::stream::StreamRecord::open(path.toStdString());
    EXPECT_TRUE(opened->cutShort());
    ASSERT_GE(opened->size(), 100u) << "a whole sweep fitted";
    const kv::CaptureRecord& record = w.form1.engine().record();
    const std::uint64_t from =
        record.sweep(record.sweepNumber(record.at(record.firstSample()))).firstSample;
    for (std::uint64_t i = 0; i < opened->size(); ++i)
        ASSERT_EQ(opened->at(i).timeNs, record.at(from + i).timeNs) << i;
}

// The program's end (its windows closed and destroyed) closes the file whole: it opens with its
// index, not as a file cut short.
TEST(DiskRecordingEnd, ClosingTheProgramClosesTheFileWhole) {
    kv::FakeClock clock;
    kv::SimulatedUart sim{clock};
    kv::InstrumentState state;
    kv::UartAccess uart{state, sim, [](const std::string&, const std::string&) {}};
    auto form1 = std::make_unique<kv::TForm1>(state, uart, clock);
    form1->controls().samplingTimer()->setEnabled(false);
    kv::guarded([&] { form1->FormCreate(); });
    uart.deriveUartBase();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("до выхода.kvr"));
    form1->diskRecorder().setFileChooser(
        [&](kv::FileChoice, QWidget*) { return kv::FileAnswer(path); });
    form1->controls().RecordToDiskItem->trigger();
    ASSERT_TRUE(form1->diskRecorder().recording());
    form1->controls().continuousButton()->click();
    for (int i = 0; i < 30; ++i) {
        clock.advanceMs(100);
        form1->controls().samplingTimer()->runTickNow();
    }
    const std::uint64_t samples = form1->engine().record().endSample();
    ASSERT_GT(samples, 20u);
    form1->close();
    form1.reset();
    const auto opened = kv::stream::StreamRecord::open(path.toStdString());
    EXPECT_FALSE(opened->cutShort());
    EXPECT_EQ(opened->size(), samples) << "every sample taken since the start";
}

// The viewer's capture by edges sleeps on its source's wake descriptor: what the source gathers
// is taken when it is raised, without the window's timer and while the window is hidden, and
// not before.
TEST(DiskRecordingEdges, TheViewersCaptureByEdgesWakesOnItsSourcesDescriptor) {
    kv::test::VanishingPort port;
    port.wakes = true;
    kv::InstrumentState state;
    state.PortNumber = 2;
    kv::UartAccess uart(state, port, [](const std::string&, const std::string&) {});
    uart.deriveUartBase();
    kv::FakeClock clock;
    kv::CaptureRecord live;
    kv::RecordWindow viewer(live);
    viewer.setEdgeCapture(uart, clock);
    viewer.controls().EdgeButton->click();
    ASSERT_TRUE(viewer.capturingEdges());
    ASSERT_FALSE(viewer.isVisible());
    const std::int64_t t = clock.nowNs();
    port.pending = {{t, 0, {0, 0, 0, 0}, true},
                    {t + 100 * kNsPerUs, kv::uart::kMsrDsr, {0, 1, 0, 0}, true}};
    kv::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(viewer.shownRecord().size(), 0u) << "not looked at before the source wakes it";
    port.wake.raise();
    ASSERT_TRUE(kv::test::pumpUntil([&] { return viewer.shownRecord().size() == 2; }));
    port.pending = {{t + 300 * kNsPerUs, 0, {0, 2, 0, 0}, true}};
    port.wake.raise();
    ASSERT_TRUE(kv::test::pumpUntil([&] { return viewer.shownRecord().size() == 3; }));
    EXPECT_EQ(viewer.shownRecord().at(2).timeNs - viewer.shownRecord().at(1).timeNs,
              200 * kNsPerUs);
    viewer.controls().EdgeButton->click();
    EXPECT_FALSE(viewer.capturingEdges());
}

}  // namespace
