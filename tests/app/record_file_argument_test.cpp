// `kvillar --backend sim FILE`: the windows start as they always do, then the record's viewer
// shows FILE; a file that cannot be read is one error box, and the viewer goes on with the
// analyzer's own record.

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_window.h"
#include "app/command_line.h"
#include "app/hardware.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

// Four 1-bit wires as other tools write them; DCD changes at four moments.
const char kDump[] =
    "$date today $end\n"
    "$timescale 1us $end\n"
    "$scope module port $end\n"
    "$var wire 1 ! DCD $end\n"
    "$var wire 1 \" DSR $end\n"
    "$var wire 1 # CTS $end\n"
    "$var wire 1 $ RI $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n$dumpvars\n0!\n1\"\n0#\n0$\n$end\n"
    "#100\n1!\n#250\n0!\n#400\n1!\n";

struct StartedWithAFile : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    std::vector<std::string> boxes;
    FailurePresenterScope boxRecorder{[this](const std::string& text) { boxes.push_back(text); }};
    std::unique_ptr<Hardware> hardware;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    Windows w;

    ~StartedWithAFile() override { destroyWindows(w); }

    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Start-up as the program makes it for `kvillar --backend sim FILE`, the sampling timer
    // left to the test.
    void start(const QString& file) {
        const QByteArray path = QFile::encodeName(file);
        const char* argv[] = {"kvillar", "--backend", "sim", path.constData()};
        const CommandLine line = parseCommandLine(4, argv);
        ASSERT_EQ(line.recordFile, path.toStdString());
        hardware = makeHardware(line.backend, clock, nullptr);
        uart = std::make_unique<UartAccess>(state, *hardware->backend.registers, showMessageBox);
        w = createWindows(state, *uart, clock, *hardware->comm);
        w.form1->controls().samplingTimer()->setEnabled(false);
        showMainWindow(w);
        openRecordFile(w, *line.recordFile);
        w.record->waitForOpen();
    }
    std::string source() const { return w.record->controls().SourceLabel->text().toStdString(); }
    // A single sweep of the main window, as many ticks as it takes.
    void recordSweep() {
        w.form1->controls().singleButton()->click();
        for (int i = 0; i < 1000 && w.form1->controls().singleButton()->isChecked(); ++i) {
            clock.advanceMs(100);
            w.form1->controls().samplingTimer()->runTickNow();
        }
        w.record->refresh();
    }
};

TEST_F(StartedWithAFile, TheViewerShowsTheFileOverTheWindows) {
    ASSERT_TRUE(dir.isValid());
    start(write(QStringLiteral("запись 1.vcd"), kDump));
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_TRUE(w.form1->isVisible());
    ASSERT_TRUE(w.record->isVisible());
    EXPECT_EQ(w.record->windowTitle().toStdString(), "Запись");
    ASSERT_TRUE(w.record->showingFile());
    EXPECT_EQ(source(), "Файл: запись 1.vcd");
    EXPECT_EQ(w.record->shownRecord().size(), 4u);
    EXPECT_EQ(w.record->shownRecord().endSweep() - w.record->shownRecord().firstSweep(), 1u);
}

TEST_F(StartedWithAFile, AFileThatCannotBeReadIsOneBoxAndTheLiveRecordStays) {
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString name;
        QByteArray content;  // none: the file does not exist
        bool exists;
    } cases[] = {
        {QStringLiteral("не запись.vcd"), "hello\n", true},
        {QStringLiteral("нет такого.vcd"), {}, false},
        {QStringLiteral("обрыв.vcd"), QByteArray(kDump).left(120), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = c.exists ? write(c.name, c.content) : dir.filePath(c.name);
        boxes.clear();
        destroyWindows(w);
        start(path);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.name.toStdString()), std::string::npos) << boxes[0];
        ASSERT_TRUE(w.record->isVisible());
        EXPECT_FALSE(w.record->showingFile());
        EXPECT_EQ(source(), "Идущая запись");
        EXPECT_EQ(&w.record->shownRecord(), &w.form1->record());

        // The viewer goes on with the analyzer's own record, and still opens a file.
        recordSweep();
        EXPECT_GT(w.record->shownRecord().size(), 0u);
        w.record->openFile(write(QStringLiteral("good.vcd"), kDump));
        EXPECT_TRUE(w.record->showingFile());
        EXPECT_EQ(w.record->shownRecord().size(), 4u);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

}  // namespace
