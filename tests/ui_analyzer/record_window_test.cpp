#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "core/clock.h"
#include "core/failure.h"
#include "tests/support/moment_dump.h"
#include "tests/support/pump.h"
#include "tests/support/vanishing_port.h"
#include "tests/ui_analyzer/analyzer_windows.h"

using kv::kNsPerMs;
using kv::kNsPerUs;

namespace {

// Input 1 (DCD) high for 3 ms and low for 2 ms, input 2 (DSR) always high, the others low.
std::uint8_t pattern(std::int64_t nowNs) {
    const std::int64_t ms = nowNs / kNsPerMs;
    return static_cast<std::uint8_t>(kv::uart::kMsrDsr | (ms % 5 < 3 ? kv::uart::kMsrDcd : 0));
}

// The analyzer's windows with the viewer over the main window's record, the inputs scripted,
// and a timebase of 1 ms.
struct RecordWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::RecordWindow viewer{w.form1.engine().record()};
    kv::RecordLanes* lanes = viewer.controls().Lanes;
    std::vector<QString> chosen;  // what the file dialogs answered, in turn

    RecordWindowTest() {
        w.form1.setRecordWindow(&viewer);
        w.sim.setInputScript(w.state.UartBase, pattern);
        w.form2.controls().clockPeriodField()->setText(QStringLiteral("1"));
        w.form2.controls().clockCountField()->setText(QStringLiteral("100"));
        w.form2.controls().applyButton()->click();
        tickMs(1);  // applies the timebase
        viewer.resize(900, 600);
    }
    ~RecordWindowTest() override { viewer.hide(); }

    // Ticks `periodMs` apart in simulated time.
    void tickMs(int n, int periodMs = 1) {
        for (int i = 0; i < n; ++i) {
            w.clock.advanceMs(periodMs);
            w.tick();
        }
    }
    // A single run of the 100 clocks, the viewer brought up to date.
    void recordSweep() {
        w.form1.controls().singleButton()->click();
        tickMs(100);
        viewer.refresh();
    }
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(lanes, static_cast<Qt::Key>(k), mods);
    }
    QString cell(int row, int column) const {
        return viewer.controls().MeasureTable->item(row, column)->text();
    }
    // Ink of the lane picture at the time's column: +1 trace at the high level, -1 at the low.
    int levelDrawnAt(const QImage& picture, int input, std::int64_t timeNs) const {
        const QRect lane = lanes->laneRect(input);
        const int x = lanes->xOf(static_cast<double>(timeNs)) + 1;
        auto green = [&](int y) {
            return qGreen(picture.pixel(x, y)) > 200 && qRed(picture.pixel(x, y)) < 60;
        };
        const bool high = green(lane.top() + lane.height() / 4);
        const bool low = green(lane.bottom() - lane.height() / 4);
        return high == low ? 0 : (high ? 1 : -1);
    }
    QImage picture() const {
        QImage image(lanes->size(), QImage::Format_RGB32);
        lanes->render(&image);
        return image;
    }
};

TEST_F(RecordWindowTest, MenuItemsStandWhereTheyBelongAndOpenTheViewer) {
    kv::TForm1& f = w.form1;
    QList<QAction*> file = f.controls().FileMenu->actions();
    ASSERT_EQ(file.size(), 7);
    EXPECT_EQ(file[0]->text().toStdString(), "Открыть запись…");
    EXPECT_EQ(file[1]->text().toStdString(), "Сохранить запись…");
    EXPECT_EQ(file[2]->text().toStdString(), "Сохранить участок…");
    EXPECT_EQ(file[3]->text().toStdString(), "Сохранить картинку…");
    EXPECT_EQ(file[4]->text().toStdString(), "Запись на диск…");
    EXPECT_TRUE(file[5]->isSeparator());
    EXPECT_EQ(file[6], f.controls().exitItem());
    QList<QAction*> bar = f.menuBar()->actions();
    ASSERT_EQ(bar.size(), 7);
    const QAction* expected[] = {f.controls().FileMenu->menuAction(),
                                 f.controls().timebaseItem(),
                                 f.controls().triggerItem(),
                                 f.controls().outputLinesItem(),
                                 f.controls().RecordItem,
                                 f.controls().PortMenu->menuAction(),
                                 f.controls().helpMenu()->menuAction()};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bar[i], expected[i]) << i;
    EXPECT_EQ(f.controls().RecordItem->text().toStdString(), "Запись");

    f.controls().RecordItem->trigger();
    EXPECT_TRUE(viewer.isVisible());
    // Every control of the viewer has an accessible name.
    for (QWidget* widget : viewer.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QLabel*>(widget) && widget->parentWidget() != &viewer) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
    EXPECT_EQ(viewer.windowTitle().toStdString(), "Запись");
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// The scripted pattern on the lanes: names, levels where they should be, the sweep's sampling
// figures, and accessible texts that tell the levels at the cursors.
TEST_F(RecordWindowTest, LanesShowTheRecordedPatternAndItsSampling) {
    viewer.show();
    recordSweep();
    lanes->fit();
    for (int i = 0; i < 4; ++i) {
        QWidget* lane = viewer.findChild<QWidget*>(QStringLiteral("Lane%1").arg(i + 1));
        ASSERT_NE(lane, nullptr);
        const char* names[] = {"Вх. 1 (DCD)", "Вх. 2 (DSR)", "Вх. 3 (CTS)", "Вх. 4 (RI)"};
        EXPECT_EQ(QAccessible::queryAccessibleInterface(lane)->text(QAccessible::Name),
                  QString::fromUtf8(names[i]));
    }
    const kv::CaptureRecord& record = w.form1.engine().record();
    ASSERT_EQ(record.size(), 100u);
    const std::int64_t t0 = record.at(record.firstSample()).timeNs;
    EXPECT_EQ(lanes->originNs(), t0) << "times count from the first sample, which came later";
    QTest::mouseClick(lanes, Qt::LeftButton, {},
                      QPoint(lanes->xOf(static_cast<double>(t0) + 2.5 * kNsPerMs), 100));
    EXPECT_EQ(viewer.controls().CursorT1->text().left(7).toStdString(), "t1 = 2,")
        << "ms from the first";
    const QImage image = picture();
    // Samples at t0 + k ms; the middle of a high phase and of a low phase of input 1.
    for (std::int64_t k : {10, 20, 40}) {
        const std::int64_t t = t0 + k * kNsPerMs;
        const int expectedLevel = (t / kNsPerMs) % 5 < 3 ? 1 : -1;
        EXPECT_EQ(levelDrawnAt(image, 0, t + kNsPerMs / 2), expectedLevel) << k;
        EXPECT_EQ(levelDrawnAt(image, 1, t + kNsPerMs / 2), 1) << "input 2 stays high";
        EXPECT_EQ(levelDrawnAt(image, 3, t + kNsPerMs / 2), -1) << "input 4 stays low";
    }
    EXPECT_EQ(viewer.controls().ClockLabel->text().toStdString(), "Заданный такт: 1,000 мс");
    EXPECT_EQ(viewer.controls().IntervalLabel->text().toStdString(),
              "Интервал: среднее 1,000 мс, p99 1,000 мс, макс. 1,000 мс");
    EXPECT_EQ(viewer.controls().LateLabel->text().toStdString(),
              "Опоздавшие такты: 0 (из них слитых: 0)");
    EXPECT_EQ(viewer.controls().PaceLabel->text().toStdString(), "Отсчитана с заданным тактом");
    EXPECT_FALSE(viewer.controls().DroppedLabel->isVisible());

    lanes->setFocus();
    key(Qt::Key_1);
    const auto t1 = lanes->cursor(0);
    ASSERT_TRUE(t1);
    const bool high = (pattern(record.at(record.firstSample() + (*t1 - t0) / kNsPerMs).timeNs) &
                       kv::uart::kMsrDcd) != 0;
    EXPECT_TRUE(
        QAccessible::queryAccessibleInterface(lanes->lane(0))
            ->text(QAccessible::Description)
            .contains(high ? QStringLiteral("в t1 высокий") : QStringLiteral("в t1 низкий")));
}

// Cursors put on edges from the keyboard, one period of input 1 apart, and what is measured
// between them.
TEST_F(RecordWindowTest, CursorsFromTheKeyboardMeasureAPeriod) {
    viewer.show();
    recordSweep();
    lanes->fit();
    lanes->setFocus();
    const std::uint8_t dcd = kv::uart::kMsrDcd;
    auto levelAt = [&](std::int64_t t) { return (pattern(t) & dcd) != 0; };

    key(Qt::Key_1);                           // t1 in the middle of the view
    key(Qt::Key_Right, Qt::ControlModifier);  // to the next edge
    if (!levelAt(*lanes->cursor(0))) key(Qt::Key_Right, Qt::ControlModifier);  // to a rise
    ASSERT_TRUE(levelAt(*lanes->cursor(0))) << *lanes->cursor(0);
    key(Qt::Key_2);  // t2 in the middle, before t1
    for (int i = 0; i < 3 && *lanes->cursor(1) != *lanes->cursor(0); ++i)
        key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(*lanes->cursor(1), *lanes->cursor(0));
    key(Qt::Key_Right, Qt::ControlModifier);  // the fall
    key(Qt::Key_Right, Qt::ControlModifier);  // the next rise
    EXPECT_EQ(*lanes->cursor(1) - *lanes->cursor(0), 5 * kNsPerMs);

    EXPECT_EQ(viewer.controls().CursorDelta->text().toStdString(), "Δt = 5,000 мс");
    EXPECT_EQ(viewer.controls().CursorFrequency->text().toStdString(), "1/Δt = 200,000 Гц");
    EXPECT_TRUE(viewer.controls().CursorT1->text().startsWith(QStringLiteral("t1 = ")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(viewer.controls().CursorDelta)
                  ->text(QAccessible::Name)
                  .toStdString(),
              "Между курсорами");
    EXPECT_EQ(viewer.controls().CursorDelta->accessibleDescription(),
              viewer.controls().CursorDelta->text());

    // Input 1: rise, fall, rise; high 3 of 5 ms.
    const QStringList input1 = {QStringLiteral("3"),        QStringLiteral("60,0 %"),
                                QStringLiteral("5,000 мс"), QStringLiteral("200,000 Гц"),
                                QStringLiteral("3,000 мс"), QStringLiteral("3,000 мс"),
                                QStringLiteral("2,000 мс"), QStringLiteral("2,000 мс")};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(cell(0, c).toStdString(), input1[c].toStdString()) << c;
    EXPECT_EQ(cell(1, 0).toStdString(), "0");
    EXPECT_EQ(cell(1, 1).toStdString(), "100,0 %");
    EXPECT_EQ(cell(1, 2).toStdString(), "—");
    EXPECT_EQ(cell(3, 1).toStdString(), "0,0 %");

    // Shift moves the chosen cursor by a pixel; Escape takes both away.
    const std::int64_t before = *lanes->cursor(1);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(static_cast<double>(*lanes->cursor(1) - before), lanes->nsPerPixel(), 1);
    key(Qt::Key_Escape);
    EXPECT_FALSE(lanes->cursor(0) || lanes->cursor(1));
    EXPECT_EQ(viewer.controls().CursorDelta->text().toStdString(), "Δt = —");
    EXPECT_EQ(cell(0, 0).toStdString(), "—");
}

TEST_F(RecordWindowTest, CursorsByClickAndDrag) {
    viewer.show();
    recordSweep();
    lanes->fit();
    const int y = lanes->laneRect(1).center().y();
    const int x1 = lanes->traceLeft() + 100;
    const int x2 = lanes->traceLeft() + 300;
    QTest::mouseClick(lanes, Qt::LeftButton, {}, QPoint(x1, y));
    QTest::mouseClick(lanes, Qt::RightButton, {}, QPoint(x2, y));
    ASSERT_TRUE(lanes->cursor(0) && lanes->cursor(1));
    EXPECT_NEAR(static_cast<double>(*lanes->cursor(0)), lanes->timeAt(x1), 1);
    EXPECT_NEAR(static_cast<double>(*lanes->cursor(1)), lanes->timeAt(x2), 1);

    // Dragging the line of t1 moves it; the view stays.
    const double start = lanes->viewStartNs();
    QTest::mousePress(lanes, Qt::LeftButton, {}, QPoint(x1 + 1, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(x1 + 51, y),
                     lanes->mapToGlobal(QPointF(x1 + 51, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(lanes, &move);
    QTest::mouseRelease(lanes, Qt::LeftButton, {}, QPoint(x1 + 51, y));
    EXPECT_NEAR(static_cast<double>(*lanes->cursor(0)), lanes->timeAt(x1 + 51), 1);
    EXPECT_EQ(lanes->viewStartNs(), start);

    // Dragging elsewhere pans.
    QTest::mousePress(lanes, Qt::LeftButton, {}, QPoint(x2 + 100, y));
    QMouseEvent pan(QEvent::MouseMove, QPointF(x2 + 40, y), lanes->mapToGlobal(QPointF(x2 + 40, y)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lanes, &pan);
    QTest::mouseRelease(lanes, Qt::LeftButton, {}, QPoint(x2 + 40, y));
    EXPECT_NEAR(lanes->viewStartNs() - start, 60 * lanes->nsPerPixel(), 1);
}

// Zoom and pan from the keyboard, the wheel zooming around the pointer, the scroll bar.
TEST_F(RecordWindowTest, ZoomAndPanFromTheKeyboardWheelAndScrollBar) {
    viewer.show();
    recordSweep();
    lanes->setFocus();
    key(Qt::Key_0);  // fit
    const double fitScale = lanes->nsPerPixel();
    EXPECT_NEAR(lanes->viewStartNs(), static_cast<double>(lanes->recordStartNs()), 1);
    EXPECT_NEAR(lanes->viewEndNs(), static_cast<double>(lanes->recordEndNs()), fitScale);

    key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), fitScale / 2);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), fitScale);
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    const double start = lanes->viewStartNs();
    const int scroll = viewer.controls().TimeScroll->value();
    key(Qt::Key_Right);
    EXPECT_NEAR(lanes->viewStartNs() - start, lanes->traceWidth() / 8.0 * lanes->nsPerPixel(), 1);
    EXPECT_GT(viewer.controls().TimeScroll->value(), scroll) << "the scroll bar follows";
    key(Qt::Key_PageDown);
    key(Qt::Key_Home);
    EXPECT_NEAR(lanes->viewStartNs(), static_cast<double>(lanes->recordStartNs()), 1);
    EXPECT_EQ(viewer.controls().TimeScroll->value(), 0);

    // The scroll bar's end shows the end of the record.
    viewer.controls().TimeScroll->setValue(viewer.controls().TimeScroll->maximum());
    EXPECT_NEAR(lanes->viewEndNs(), static_cast<double>(lanes->recordEndNs()),
                lanes->nsPerPixel() * 2 +
                    static_cast<double>(lanes->recordEndNs() - lanes->recordStartNs()) / 1e4);

    // The wheel keeps the time under the pointer where it is.
    const QPointF at(lanes->traceLeft() + 200, lanes->laneRect(0).center().y());
    const double under = lanes->timeAt(static_cast<int>(at.x()));
    QWheelEvent wheel(at, lanes->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(lanes, &wheel);
    EXPECT_LT(lanes->nsPerPixel(), fitScale / 4);
    EXPECT_NEAR(lanes->timeAt(static_cast<int>(at.x())), under, lanes->nsPerPixel());

    // The buttons do the same.
    viewer.controls().FitButton->click();
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), fitScale);
    viewer.controls().ZoomInButton->click();
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), fitScale / 2);
}

// While a run goes on the newest samples stay at the right edge, until the user pans away;
// End follows again.
TEST_F(RecordWindowTest, FollowModeShowsTheNewestSamples) {
    viewer.show();
    ASSERT_TRUE(viewer.controls().FollowButton->isChecked());
    w.form1.controls().continuousButton()->click();
    tickMs(30);
    viewer.refresh();
    EXPECT_NEAR(lanes->viewEndNs(), static_cast<double>(lanes->recordEndNs()), 1);
    tickMs(30);
    viewer.refresh();
    EXPECT_NEAR(lanes->viewEndNs(), static_cast<double>(lanes->recordEndNs()), 1);

    lanes->setFocus();
    key(Qt::Key_Left);
    EXPECT_FALSE(viewer.controls().FollowButton->isChecked());
    const double end = lanes->viewEndNs();
    tickMs(30);
    viewer.refresh();
    EXPECT_EQ(lanes->viewEndNs(), end) << "the view stays where the user put it";
    key(Qt::Key_End);
    EXPECT_TRUE(viewer.controls().FollowButton->isChecked());
    EXPECT_NEAR(lanes->viewEndNs(), static_cast<double>(lanes->recordEndNs()), 1);
}

// A sweep whose ticks came late says so.
TEST_F(RecordWindowTest, ASweepNotSampledAsRequestedSaysSo) {
    viewer.show();
    w.form1.controls().singleButton()->click();
    tickMs(50);
    tickMs(1, 4);  // three ticks' worth of time between two samples
    tickMs(49);
    viewer.refresh();
    lanes->fit();
    EXPECT_EQ(viewer.controls().IntervalLabel->text().toStdString(),
              "Интервал: среднее 1,030 мс, p99 4,000 мс, макс. 4,000 мс");
    EXPECT_EQ(viewer.controls().PaceLabel->text().toStdString(), "Отсчитана не с заданным тактом");
}

// Save through the menu (the dialog answered by the test), then open the file back: the same
// levels at the same times, counted from the first sample.
// "Сохранить участок…" saves the samples between the cursors, numbered from the span's first;
// a span with no sample in it is refused in words and writes nothing.
TEST_F(RecordWindowTest, SavesTheSpanBetweenTheCursors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const kv::CaptureRecord& record = w.form1.engine().record();
    const std::uint64_t first = record.firstSample();
    lanes->setCursor(1, record.at(first + 20).timeNs);
    lanes->setCursor(0, record.at(first + 59).timeNs);  // the later one first
    const QString csv = dir.filePath(QStringLiteral("участок.csv"));
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return csv; });
    w.form1.controls().SaveSpanItem->trigger();
    viewer.waitForSave();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = table.readAll().split('\n');
    ASSERT_GE(rows.size(), 41);
    EXPECT_EQ(rows.size() - (rows.back().isEmpty() ? 2 : 1), 40) << "samples 20..59";
    EXPECT_EQ(rows[1].split(',').value(1), QByteArray("0"));
    EXPECT_EQ(rows[40].split(',').value(1), QByteArray("39"));
    // The first sample's level on input 1, as the record has it.
    const bool high = (record.at(first + 20).status & kv::kLineInputBits[0]) != 0;
    EXPECT_EQ(rows[1].split(',').value(3), QByteArray(high ? "1" : "0"));

    const QString none = dir.filePath(QStringLiteral("пусто.csv"));
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return none; });
    lanes->setCursor(0, record.at(first + 20).timeNs + 1);
    lanes->setCursor(1, record.at(first + 20).timeNs + 2);
    w.form1.controls().SaveSpanItem->trigger();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{"На участке нет отсчётов."});
    EXPECT_FALSE(viewer.saving());
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(RecordWindowTest, SaveAndOpenThroughTheMenu) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString vcd = dir.filePath(QStringLiteral("запись.vcd"));
    const QString csv = dir.filePath(QStringLiteral("запись.csv"));
    std::vector<QString> answers = {vcd, csv, vcd};
    std::vector<kv::FileChoice> asked;
    viewer.setFileChooser([&](kv::FileChoice choice, QWidget*) {
        asked.push_back(choice);
        const QString answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });

    w.form1.controls().SaveRecordItem->trigger();
    EXPECT_TRUE(viewer.isVisible()) << "the item shows the viewer it saves from";
    EXPECT_TRUE(viewer.saving());
    viewer.waitForSave();
    EXPECT_FALSE(viewer.controls().SaveProgress->isVisible());
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_TRUE(table.readLine().startsWith("Время (мс),Отсчёт"));

    const kv::CaptureRecord live = w.form1.engine().record();
    w.form1.controls().OpenRecordItem->trigger();
    viewer.waitForOpen();
    const std::vector<kv::FileChoice> expectedAsks = {
        kv::FileChoice::SaveRecord, kv::FileChoice::SaveRecord, kv::FileChoice::OpenRecord};
    EXPECT_EQ(asked, expectedAsks);
    ASSERT_TRUE(viewer.showingFile());
    EXPECT_EQ(viewer.controls().SourceLabel->text().toStdString(), "Файл: запись.vcd");
    EXPECT_FALSE(viewer.controls().LiveButton->isHidden());
    const kv::CaptureRecord& opened = viewer.shownRecord();
    const std::int64_t liveStart = live.at(live.firstSample()).timeNs;
    const std::int64_t openedStart = opened.at(opened.firstSample()).timeNs;
    // Every sample of the saved record shows the same levels at the same time in the file's.
    kv::RecordSamples openedSamples(opened);
    for (std::uint64_t n = live.firstSample(); n < live.endSample(); ++n) {
        const std::int64_t t = live.at(n).timeNs - liveStart + openedStart;
        const std::size_t shown = kv::shownAt(openedSamples, t);
        ASSERT_LT(shown, opened.size()) << n;
        EXPECT_EQ(openedSamples.at(shown).status & 0xF0, live.at(n).status & 0xF0) << n;
    }
    EXPECT_EQ(viewer.controls().IntervalLabel->text().toStdString(),
              "Интервалы не измерялись: отсчёты взяты из файла");

    // The measurements work on the opened record as on the live one.
    lanes->setFocus();
    key(Qt::Key_1);
    key(Qt::Key_2);
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_NE(cell(1, 1).toStdString(), "—");

    viewer.controls().LiveButton->click();
    EXPECT_FALSE(viewer.showingFile());
    EXPECT_EQ(viewer.controls().SourceLabel->text().toStdString(), "Идущая запись");
    EXPECT_EQ(&viewer.shownRecord(), &w.form1.engine().record());
}

// The save dialog's third type is the table for spreadsheets with a Russian locale, whatever the
// file is called.
TEST_F(RecordWindowTest, TheSpreadsheetTableIsATypeOfTheSaveDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString path = dir.filePath(QStringLiteral("для таблицы.csv"));
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) {
        return kv::FileAnswer(path, kv::RecordFileKind::SpreadsheetCsv);
    });
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_TRUE(table.readLine().startsWith("\xEF\xBB\xBFВремя (мс);Отсчёт;"));
    EXPECT_TRUE(table.readLine().startsWith("0,000;"));
}

// A file that is no dump is reported through the error box and the record shown stays; a save
// that cannot be written is reported and leaves nothing behind; a cancelled dialog does nothing.
TEST_F(RecordWindowTest, FailuresAreReportedAndLoseNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString bad = dir.filePath(QStringLiteral("bad.vcd"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
    }
    QString answer;
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return answer; });

    answer = QString();
    w.form1.controls().OpenRecordItem->trigger();
    w.form1.controls().SaveRecordItem->trigger();
    w.form1.controls().SavePictureItem->trigger();
    EXPECT_FALSE(viewer.saving());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    answer = bad;
    w.form1.controls().OpenRecordItem->trigger();
    viewer.waitForOpen();
    ASSERT_EQ(w.errorBoxes.size(), 1u);
    EXPECT_NE(w.errorBoxes[0].find("bad.vcd"), std::string::npos) << w.errorBoxes[0];
    EXPECT_FALSE(viewer.showingFile());
    EXPECT_EQ(viewer.shownRecord().size(), 100u);

    answer = dir.filePath(QStringLiteral("no such folder/запись.vcd"));
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    ASSERT_EQ(w.errorBoxes.size(), 2u);
    EXPECT_FALSE(viewer.controls().SaveProgress->isVisible());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("bad.vcd")});

    answer = dir.filePath(QStringLiteral("no such folder/картинка.png"));
    w.form1.controls().SavePictureItem->trigger();
    ASSERT_EQ(w.errorBoxes.size(), 3u);
    EXPECT_NE(w.errorBoxes[2].find("картинка.png"), std::string::npos) << w.errorBoxes[2];
}

TEST_F(RecordWindowTest, SavesItsPictureAsPngOrSvg) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    QString answer;
    viewer.setFileChooser([&](kv::FileChoice choice, QWidget*) {
        EXPECT_EQ(choice, kv::FileChoice::SavePicture);
        return answer;
    });
    answer = dir.filePath(QStringLiteral("запись.png"));
    w.form1.controls().SavePictureItem->trigger();
    const QImage png(answer);
    EXPECT_EQ(png.size(), viewer.size() * viewer.devicePixelRatio());
    answer = dir.filePath(QStringLiteral("запись.svg"));
    w.form1.controls().SavePictureItem->trigger();
    QFile svg(answer);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray xml = svg.readAll();
    EXPECT_TRUE(xml.contains("<svg"));
    EXPECT_TRUE(xml.contains("<title>Запись</title>"));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST(RecordWindowDropped, SaysWhenOlderSamplesWereDropped) {
    kv::CaptureRecord record(10);
    kv::RecordWindow viewer(record);
    for (int i = 0; i < 15; ++i) record.append(i * kNsPerMs, 0x80);
    viewer.refresh();
    EXPECT_FALSE(viewer.controls().DroppedLabel->isHidden());
    EXPECT_EQ(viewer.controls().DroppedLabel->text().toStdString(),
              "Старые отсчёты отброшены: 5; хранятся последние 10");
}

namespace story {

// Input 1 (DCD): a pulse 7 ms wide at the 20th ms of every 100; input 3 (CTS): a different
// pseudo-random level every millisecond, so that a sample lost or moved shows; the others low.
std::uint8_t levels(std::int64_t nowNs) {
    const auto ms = static_cast<std::uint64_t>(nowNs / kNsPerMs);
    const bool pulse = ms % 100 >= 20 && ms % 100 < 27;
    const bool noise = ((ms * 2654435761u) >> 13 & 1) != 0;
    return static_cast<std::uint8_t>((pulse ? kv::uart::kMsrDcd : 0) |
                                     (noise ? kv::uart::kMsrCts : 0));
}

bool dcdAt(const kv::RecordSamples& samples, std::int64_t t) {
    return (samples.at(kv::shownAt(samples, t)).status & kv::uart::kMsrDcd) != 0;
}

bool runs(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace story

// The story of a capture, as a user tells it, in its chapters: a 1 ms capture of 10,000
// samples, every sample on the viewer's time axis, two cursors on a pulse that read its width,
// the record saved, taken through another waveform tool (GTKWave's converters) and opened back.
struct CaptureStory : RecordWindowTest {
    static constexpr int kSamples = 10'000;
    const kv::CaptureRecord& record = w.form1.engine().record();
    std::uint64_t first = 0;  // the capture's first sample
    std::int64_t t0 = 0;      // and its time

    CaptureStory() {
        w.sim.setInputScript(w.state.UartBase, story::levels);
        w.form2.controls().clockPeriodField()->setText(QStringLiteral("1"));
        w.form2.controls().clockCountField()->setText(QStringLiteral("10000"));
        w.form2.controls().applyButton()->click();
        tickMs(1);
        w.form1.controls().singleButton()->click();  // a single sweep
        tickMs(kSamples + 50);
        w.form1.controls().RecordItem->trigger();
        viewer.refresh();
        lanes->setFocus();
        key(Qt::Key_0);  // fit
        first = record.endSample() - std::min<std::uint64_t>(record.size(), kSamples);
        t0 = record.at(first).timeNs;
    }
    void SetUp() override {
        ASSERT_EQ(record.size(), static_cast<std::size_t>(kSamples));
        ASSERT_TRUE(viewer.isVisible());
    }
    // Zoomed in to ten pixels or more a millisecond, at the capture's start.
    void zoomToMilliseconds() {
        while (lanes->nsPerPixel() > kNsPerMs / 10) key(Qt::Key_Plus);
        key(Qt::Key_Home);
    }
    // The first pulse of input 1 after `fromMs`: its rise and its fall.
    std::pair<std::int64_t, std::int64_t> pulseAfter(int fromMs) const {
        std::uint64_t k = first + static_cast<std::uint64_t>(fromMs);
        while ((record.at(k).status & kv::uart::kMsrDcd) != 0) ++k;
        while ((record.at(k).status & kv::uart::kMsrDcd) == 0) ++k;
        const std::int64_t rise = record.at(k).timeNs;
        while ((record.at(k).status & kv::uart::kMsrDcd) != 0) ++k;
        return {rise, record.at(k).timeNs};
    }
};

TEST_F(CaptureStory, EverySampleIsDrawnAtItsLevelWhereItsTimePutsIt) {
    EXPECT_LE(lanes->viewStartNs(), static_cast<double>(t0));
    EXPECT_GE(lanes->viewEndNs(), static_cast<double>(record.at(record.endSample() - 1).timeNs));
    EXPECT_EQ(viewer.controls().ClockLabel->text().toStdString(), "Заданный такт: 1,000 мс");
    EXPECT_EQ(viewer.controls().PaceLabel->text().toStdString(), "Отсчитана с заданным тактом");

    // Panned with the arrow key from the first sample to the last.
    zoomToMilliseconds();
    std::vector<bool> seen(kSamples, false);
    for (int step = 0;
         step < 5000 && lanes->viewStartNs() < static_cast<double>(t0 + kSamples * kNsPerMs);
         ++step) {
        const QImage image = picture();
        const auto from = static_cast<int>(
            std::max(0.0, (lanes->viewStartNs() - static_cast<double>(t0)) / kNsPerMs));
        for (int k = from; k < kSamples; ++k) {
            const std::int64_t middle = t0 + k * kNsPerMs + kNsPerMs / 2;
            const auto at = static_cast<double>(middle);
            if (at < lanes->viewStartNs()) continue;
            if (at >= lanes->viewEndNs() - 2 * lanes->nsPerPixel()) break;
            const std::uint8_t status = record.at(first + static_cast<std::uint64_t>(k)).status;
            ASSERT_EQ(status & 0xF0, story::levels(t0 + k * kNsPerMs)) << k;
            EXPECT_EQ(levelDrawnAt(image, 0, middle), (status & kv::uart::kMsrDcd) ? 1 : -1) << k;
            EXPECT_EQ(levelDrawnAt(image, 2, middle), (status & kv::uart::kMsrCts) ? 1 : -1) << k;
            seen[static_cast<std::size_t>(k)] = true;
        }
        key(Qt::Key_Right);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kSamples);
}

// A pulse of input 1: t1 on its rise and t2 on its fall, from the keyboard, and its width.
TEST_F(CaptureStory, CursorsFromTheKeyboardReadAPulsesWidth) {
    zoomToMilliseconds();
    kv::RecordSamples samples(record);
    for (int i = 0; i < 60; ++i) key(Qt::Key_Right);  // somewhere in the sweep
    key(Qt::Key_1);
    for (int i = 0; i < 200 && story::dcdAt(samples, *lanes->cursor(0)); ++i)
        key(Qt::Key_Right, Qt::ControlModifier);
    for (int i = 0; i < 200 && !story::dcdAt(samples, *lanes->cursor(0)); ++i)
        key(Qt::Key_Right, Qt::ControlModifier);
    const std::int64_t rise = *lanes->cursor(0);
    key(Qt::Key_2);  // t2 in the middle of the view: to the rise, then on to the fall
    for (int i = 0; i < 200 && *lanes->cursor(1) != rise; ++i)
        key(*lanes->cursor(1) > rise ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(*lanes->cursor(1), rise);
    for (int i = 0; i < 200 && story::dcdAt(samples, *lanes->cursor(1)); ++i)
        key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(*lanes->cursor(1) - rise, 7 * kNsPerMs);
    EXPECT_EQ(viewer.controls().CursorDelta->text().toStdString(), "Δt = 7,000 мс");
    EXPECT_EQ(viewer.controls().CursorFrequency->text().toStdString(), "1/Δt = 142,857 Гц");
    EXPECT_EQ(cell(0, 4).toStdString(), "7,000 мс") << "the shortest high pulse of input 1";
}

// Saved through the menu, taken by another waveform tool without a word, and what that tool
// writes opens in Kvillar with every sample and the same pulse.
TEST_F(CaptureStory, SavedItGoesThroughGtkwavesConvertersAndOpensBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("capture.vcd"));
    const QString fst = dir.filePath(QStringLiteral("capture.fst"));
    const QString converted = dir.filePath(QStringLiteral("gtkwave.vcd"));
    const QString said = dir.filePath(QStringLiteral("said.txt"));
    QString answer = saved;
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return answer; });
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    ASSERT_EQ(w.errorBoxes, std::vector<std::string>{});

    if (!story::runs("command -v vcd2fst >/dev/null && command -v fst2vcd >/dev/null"))
        GTEST_SKIP() << "vcd2fst/fst2vcd not found (Debian package gtkwave)";
    ASSERT_TRUE(story::runs("vcd2fst '" + saved.toStdString() + "' '" + fst.toStdString() + "' >'" +
                            said.toStdString() + "' 2>&1"));
    QFile warnings(said);
    ASSERT_TRUE(warnings.open(QIODevice::ReadOnly));
    EXPECT_EQ(warnings.readAll().toStdString(), "");
    ASSERT_TRUE(
        story::runs("fst2vcd '" + fst.toStdString() + "' >'" + converted.toStdString() + "'"));
    answer = converted;
    w.form1.controls().OpenRecordItem->trigger();
    viewer.waitForOpen();
    ASSERT_EQ(w.errorBoxes, std::vector<std::string>{});
    ASSERT_TRUE(viewer.showingFile());
    EXPECT_EQ(viewer.controls().SourceLabel->text().toStdString(), "Файл: gtkwave.vcd");
    const kv::CaptureRecord& opened = viewer.shownRecord();
    kv::RecordSamples back(opened);
    // The file counts from the first sample of the record saved.
    const std::int64_t shift = opened.at(opened.firstSample()).timeNs - t0;
    for (int k = 0; k < kSamples; ++k) {
        const std::int64_t t = t0 + k * kNsPerMs;
        ASSERT_EQ(back.at(kv::shownAt(back, t + shift)).status & 0xF0, story::levels(t)) << k;
    }

    const auto [rise, fall] = pulseAfter(60);
    lanes->setCursor(0, rise + shift - kNsPerMs / 2);
    lanes->setCursor(1, fall + shift + kNsPerMs / 2);
    EXPECT_EQ(cell(0, 0).toStdString(), "2") << "the rise and the fall";
    EXPECT_EQ(cell(0, 4).toStdString(), "7,000 мс");
    EXPECT_EQ(cell(0, 5).toStdString(), "7,000 мс");
}

}  // namespace

namespace {

// Pixels of the glitch mark's colour in a lane, over the columns of a time span.
int glitchInk(const QImage& image, const kv::RecordLanes& lanes, int input, std::int64_t fromNs,
              std::int64_t toNs) {
    const QRect lane = lanes.laneRect(input);
    int ink = 0;
    for (int x = lanes.xOf(static_cast<double>(fromNs)); x <= lanes.xOf(static_cast<double>(toNs));
         ++x)
        for (int y = lane.top(); y <= lane.bottom(); ++y) {
            const QRgb p = image.pixel(std::clamp(x, 0, image.width() - 1), y);
            if (qRed(p) > 150 && qBlue(p) > 100 && qGreen(p) < 60) ++ink;
        }
    return ink;
}

}  // namespace

TEST_F(RecordWindowTest, GlitchesAreMarkedInTheirLanesAndCountedWithTheResolution) {
    const std::int64_t start = w.clock.nowNs();
    // Between samples: a 50 us DSR pulse inside the 11th clock, a 20 us RI pulse inside the 31st.
    w.sim.setInputEdges(w.state.UartBase, 0,
                        {{start + 10 * kNsPerMs + 300 * kNsPerUs, kv::uart::kMsrDsr},
                         {start + 10 * kNsPerMs + 350 * kNsPerUs, 0},
                         {start + 30 * kNsPerMs + 500 * kNsPerUs, kv::uart::kMsrRi},
                         {start + 30 * kNsPerMs + 520 * kNsPerUs, 0}});
    viewer.show();
    recordSweep();
    lanes->fit();
    EXPECT_EQ(viewer.controls().GlitchLabel->text().toStdString(),
              "Сбои между отсчётами: 2 (Вх. 2 (DSR): 1, Вх. 4 (RI): 1)");
    EXPECT_TRUE(viewer.controls().ResolutionLabel->text().startsWith(
        QStringLiteral("Разрешение: такт 1 мс")));
    EXPECT_TRUE(viewer.controls().ResolutionLabel->text().contains(
        QStringLiteral("только по заднему фронту")));

    lanes->setView(static_cast<double>(start), 20'000);  // 20 us a pixel
    const QImage image = picture();
    const std::int64_t pulse = start + 10 * kNsPerMs + 300 * kNsPerUs;
    EXPECT_GT(glitchInk(image, *lanes, 1, pulse - kNsPerMs, pulse + kNsPerMs), 0) << "DSR's mark";
    EXPECT_EQ(glitchInk(image, *lanes, 0, start, start + 20 * kNsPerMs), 0) << "none on DCD";
    EXPECT_EQ(glitchInk(image, *lanes, 1, start + 13 * kNsPerMs, start + 20 * kNsPerMs), 0)
        << "only over its interval";
}

TEST_F(RecordWindowTest, EdgeCaptureRecordsAPulseAsLongAsItWasAndStatesItsResolution) {
    viewer.setEdgeCapture(w.uart, w.clock);
    viewer.show();
    const std::int64_t start = w.scheduleDsrPulseThenCts();
    viewer.controls().EdgeButton->click();
    ASSERT_TRUE(viewer.capturingEdges());
    EXPECT_TRUE(viewer.controls().EdgeButton->isChecked());
    EXPECT_EQ(viewer.controls().SourceLabel->text().toStdString(), "Запись по фронтам");
    w.clock.advanceMs(5);
    viewer.refresh();
    viewer.controls().EdgeButton->click();
    EXPECT_FALSE(viewer.capturingEdges());
    EXPECT_FALSE(viewer.controls().EdgeButton->isChecked());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    const kv::CaptureRecord& r = viewer.shownRecord();
    ASSERT_EQ(r.size(), 5u) << "start, three edges, end";
    EXPECT_EQ(r.at(1).timeNs, start + 2 * kNsPerMs);
    EXPECT_EQ(r.at(2).timeNs - r.at(1).timeNs, 50 * kNsPerUs) << "50 us as it was";
    EXPECT_EQ(r.sweep(r.firstSweep()).settings.kind, kv::SweepKind::Edges);
    EXPECT_TRUE(viewer.controls().ResolutionLabel->text().startsWith(
        QStringLiteral("Разрешение по фронтам: точно: фронты сценария симуляции")));
    EXPECT_TRUE(viewer.controls().EdgeStatusLabel->text().contains(QStringLiteral("событий 4")))
        << viewer.controls().EdgeStatusLabel->text().toStdString();
    EXPECT_EQ(viewer.controls().GlitchLabel->text().toStdString(), "Сбоев между отсчётами нет");

    viewer.controls().LiveButton->click();
    EXPECT_EQ(&viewer.shownRecord(), &w.form1.engine().record());
}

TEST_F(RecordWindowTest, EdgeCaptureWithoutASourceOfEdgesSaysSo) {
    viewer.controls().EdgeButton->click();  // this viewer was given no port to capture on
    ASSERT_EQ(w.errorBoxes.size(), 1u);
    EXPECT_EQ(w.errorBoxes[0], kv::withClosingPeriod(kv::kEdgeCaptureUnavailable));
    EXPECT_FALSE(viewer.controls().EdgeButton->isChecked());
    EXPECT_FALSE(viewer.capturingEdges());
}

TEST_F(RecordWindowTest, EdgesLostToAFullQueueAreToldInTheEdgeStatus) {
    viewer.setEdgeCapture(w.uart, w.clock);
    viewer.show();
    const std::int64_t start = w.clock.nowNs();
    std::vector<kv::SimulatedUart::InputEdge> edges;
    for (int i = 1; i <= 70'000; ++i)
        edges.push_back({start + i * kNsPerUs, i % 2 ? kv::uart::kMsrCts : std::uint8_t{0}});
    w.sim.setInputEdges(w.state.UartBase, 0, edges);
    viewer.controls().EdgeButton->click();
    ASSERT_TRUE(viewer.capturingEdges());
    w.clock.advanceMs(100);  // every edge due before the viewer takes any
    viewer.refresh();
    const QString status = viewer.controls().EdgeStatusLabel->text();
    EXPECT_TRUE(status.contains(QStringLiteral("потеряно %1").arg(70'001 - (1 << 16))))
        << status.toStdString();
    viewer.controls().EdgeButton->click();
    EXPECT_FALSE(viewer.capturingEdges());
}

TEST(RecordWindowEdges, ADeviceGoneEndsTheCaptureKeepingWhatItGot) {
    kv::test::VanishingPort port;
    kv::InstrumentState state;
    state.PortNumber = 2;
    std::vector<std::string> boxes;
    kv::UartAccess uart(state, port,
                        [&](const std::string& m, const std::string&) { boxes.push_back(m); });
    uart.deriveUartBase();
    kv::FakeClock clock;
    kv::CaptureRecord live;
    kv::RecordWindow viewer(live);
    viewer.setEdgeCapture(uart, clock);
    viewer.controls().EdgeButton->click();
    ASSERT_TRUE(viewer.capturingEdges());
    const std::int64_t t = clock.nowNs();
    port.pending = {{t, 0, {0, 0, 0, 0}, true},  // the levels at the start
                    {t + 100 * kNsPerUs, kv::uart::kMsrDsr, {0, 1, 0, 0}, true},
                    {t + 150 * kNsPerUs, 0, {0, 2, 0, 0}, true}};
    port.gone = true;
    clock.advanceMs(1);
    viewer.refresh();
    EXPECT_FALSE(viewer.capturingEdges()) << "the capture ends with its device";
    EXPECT_FALSE(viewer.controls().EdgeButton->isChecked());
    EXPECT_TRUE(boxes.empty()) << "reported in the status line, not as a failure";
    const QString status = viewer.controls().EdgeStatusLabel->text();
    EXPECT_TRUE(status.contains(QStringLiteral("устройство пропало, запись остановлена")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("события входов прекращены")));
    const kv::CaptureRecord& r = viewer.shownRecord();
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r.at(2).timeNs - r.at(1).timeNs, 50 * kNsPerUs) << "what it got stays";
}

// Another program's x on DSR is drawn as a level not known (a red band), not as low or high.
TEST_F(RecordWindowTest, ALevelNotKnownIsDrawnAsARedBand) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.vcd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "$timescale 1 us $end\n$var wire 1 a DCD $end\n$var wire 1 b DSR $end\n"
        "$enddefinitions $end\n#0\n1a\n0b\n#2000\nxb\n#4000\n1b\n#6000\n");
    file.close();
    viewer.show();
    viewer.openFile(path);
    lanes->fit();
    const QImage image = picture();
    auto redInk = [&](int input, std::int64_t fromNs, std::int64_t toNs) {
        const QRect lane = lanes->laneRect(input);
        int ink = 0;
        for (int x = lanes->xOf(static_cast<double>(fromNs));
             x < lanes->xOf(static_cast<double>(toNs)); ++x)
            for (int y = lane.top(); y <= lane.bottom(); ++y) {
                const QRgb p = image.pixel(std::clamp(x, 0, image.width() - 1), y);
                if (qRed(p) > 60 && qGreen(p) < qRed(p) / 2 && qBlue(p) < qRed(p) / 2) ++ink;
            }
        return ink;
    };
    EXPECT_GT(redInk(1, 2300 * kNsPerUs, 3700 * kNsPerUs), 0) << "DSR not known over 2..4 ms";
    EXPECT_EQ(redInk(1, 4300 * kNsPerUs, 5700 * kNsPerUs), 0) << "known again from 4 ms";
    EXPECT_EQ(redInk(0, 300 * kNsPerUs, 5700 * kNsPerUs), 0) << "DCD known throughout";
}

// ---- opening files off the GUI thread ------------------------------------------------------

namespace {

// A dump of input 1 changing at every microsecond stamp 0 .. moments - 1, ending a unit later.
QByteArray dumpOfMoments(std::size_t moments) {
    return QByteArray::fromStdString(kv::test::dumpOfMoments(moments));
}

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

}  // namespace

// The menu's open reads in the background: the record shown stays, with a progress bar and a
// cancel button, until the file has been read whole.
TEST_F(RecordWindowTest, OpeningReadsInTheBackgroundAndKeepsTheRecordUntilItIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString path = written(dir, QStringLiteral("long.vcd"), dumpOfMoments(300'000));
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return path; });
    viewer.show();
    w.form1.controls().OpenRecordItem->trigger();
    EXPECT_TRUE(viewer.opening()) << "the trigger returns before the file is read";
    EXPECT_FALSE(viewer.showingFile());
    EXPECT_EQ(&viewer.shownRecord(), &w.form1.engine().record());
    EXPECT_TRUE(viewer.controls().OpenProgress->isVisible());
    EXPECT_TRUE(viewer.controls().OpenCancelButton->isVisible());
    // The program goes on meanwhile: the poll takes the outcome when it is there.
    ASSERT_TRUE(kv::test::pumpUntil([&] { return !viewer.opening(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(viewer.showingFile());
    EXPECT_EQ(viewer.shownRecord().size(), 300'001u);
    EXPECT_FALSE(viewer.controls().OpenProgress->isVisible());
    EXPECT_FALSE(viewer.controls().OpenCancelButton->isVisible());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(RecordWindowTest, ACancelledOpenLeavesTheRecordShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString path = written(dir, QStringLiteral("long.vcd"), dumpOfMoments(900'000));
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return path; });
    viewer.show();
    w.form1.controls().OpenRecordItem->trigger();
    ASSERT_TRUE(viewer.opening());
    viewer.controls().OpenCancelButton->click();
    viewer.waitForOpen();
    EXPECT_FALSE(viewer.showingFile());
    EXPECT_EQ(&viewer.shownRecord(), &w.form1.engine().record());
    EXPECT_FALSE(viewer.controls().OpenProgress->isVisible());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// What is no record file is refused the moment it is chosen, in one box that names it: the
// window never waits on a FIFO's writer nor reads a file past the limit.
TEST_F(RecordWindowTest, WhatIsNoRecordFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    const QString folder = dir.filePath(QStringLiteral("папка.vcd"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath(QStringLiteral("канал.vcd"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("большой.vcd"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64{2} << 30));  // sparse
    }
    // Should the window wait on the FIFO after all, a writer that comes and goes lets it go.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !finished; ++i) QThread::msleep(10);
        if (finished) return;
        const int writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    });
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {folder, "это папка, а не файл"},
        {fifo, "это канал (FIFO), а не файл"},
        {big, "файл больше 256 МБ (2048 МБ), такие записи не открываются"},
    };
    QString answer;
    viewer.setFileChooser([&](kv::FileChoice, QWidget*) { return answer; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        w.errorBoxes.clear();
        answer = c.path;
        w.form1.controls().OpenRecordItem->trigger();
        EXPECT_FALSE(viewer.opening()) << "refused before anything runs";
        ASSERT_EQ(w.errorBoxes.size(), 1u);
        EXPECT_EQ(w.errorBoxes[0],
                  "Не удалось открыть файл «" + c.path.toStdString() + "»: " + c.reason + ".");
        EXPECT_FALSE(viewer.showingFile());
    }
    finished = true;
    watchdog.join();
}

// A dump of more moments than the record holds shows its beginning and says what was not read.
TEST_F(RecordWindowTest, ADumpLongerThanTheRecordSaysWhatWasNotRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path =
        written(dir, QStringLiteral("long.vcd"), dumpOfMoments(kv::kRecordCapacity + 5));
    viewer.show();
    viewer.openFile(path);
    ASSERT_TRUE(viewer.showingFile());
    EXPECT_EQ(viewer.shownRecord().at(0).timeNs, 0) << "the beginning";
    EXPECT_FALSE(viewer.controls().DroppedLabel->isHidden());
    EXPECT_EQ(viewer.controls().DroppedLabel->text().toStdString(),
              "Файл длиннее записи: показаны его первые 1000000 моментов; не прочитано "
              "моментов: 6, с 1,000000 с (#1000000 в файле)");
    viewer.showLiveRecord();
    EXPECT_TRUE(viewer.controls().DroppedLabel->isHidden());
}

// ---- the viewer's details ------------------------------------------------------------------

// When a sweep ends, the panel shows its final figures, not those of its last refresh while it
// grew (the panel follows a growing sweep every 200 samples).
TEST_F(RecordWindowTest, TheSweepPanelShowsTheFinalFiguresWhenASweepEnds) {
    w.form2.controls().clockCountField()->setText(QStringLiteral("250"));
    w.form2.controls().applyButton()->click();
    tickMs(1);
    viewer.show();
    w.form1.controls().singleButton()->click();
    for (int i = 0; i < 240; ++i) {
        tickMs(1);
        viewer.refresh();  // as the poll does while the window is shown
    }
    tickMs(1, 3);  // three clocks between two samples near the end
    for (int i = 0; i < 20; ++i) {
        tickMs(1);
        viewer.refresh();
    }
    viewer.refresh();  // the sweep has ended: nothing new any more
    ASSERT_EQ(w.form1.engine().record().size(), 250u);
    EXPECT_TRUE(viewer.controls().IntervalLabel->text().endsWith(QStringLiteral("макс. 3,000 мс")))
        << viewer.controls().IntervalLabel->text().toStdString();
    EXPECT_EQ(viewer.controls().PaceLabel->text().toStdString(), "Отсчитана не с заданным тактом");
}

// Zoom goes from a nanosecond a pixel to the whole record in a quarter of the width, no further.
TEST_F(RecordWindowTest, ZoomStopsAtANanosecondAPixelAndAtTheWholeRecordInAQuarter) {
    w.form2.controls().clockCountField()->setText(
        QStringLiteral("2000"));  // 2 s: more than 1 ms a pixel
    w.form2.controls().applyButton()->click();
    tickMs(1);
    viewer.show();
    w.form1.controls().singleButton()->click();
    tickMs(2000);
    viewer.refresh();
    lanes->setFocus();
    key(Qt::Key_0);
    for (int i = 0; i < 80; ++i) key(Qt::Key_Minus);
    const double span =
        static_cast<double>(lanes->recordEndNs()) - static_cast<double>(lanes->recordStartNs());
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), span * 4 / lanes->traceWidth());
    for (int i = 0; i < 200; ++i) key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), 1.0);
    for (int i = 0; i < 100; ++i) viewer.controls().ZoomOutButton->click();
    EXPECT_DOUBLE_EQ(lanes->nsPerPixel(), span * 4 / lanes->traceWidth());
}

// The viewer is a top-level window to assistive technology, as the main window is.
TEST_F(RecordWindowTest, TheViewerIsAWindowToAssistiveTechnology) {
    viewer.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&viewer);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->role(), QAccessible::queryAccessibleInterface(&w.form1)->role());
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Запись");
}

// Cursors at the ends of 64 bits: the readouts, the measurements, a click near them and moving
// them by a pixel do not overflow.
TEST_F(RecordWindowTest, CursorsAtTheEndsOf64BitsAreNoOverflow) {
    viewer.show();
    recordSweep();
    lanes->fit();
    lanes->setCursor(0, INT64_MIN);
    lanes->setCursor(1, INT64_MAX);
    EXPECT_TRUE(
        viewer.controls().CursorDelta->text().startsWith(QStringLiteral("Δt = 18446744073")))
        << viewer.controls().CursorDelta->text().toStdString();
    EXPECT_EQ(cell(1, 1).toStdString(), "100,0 %") << "DSR high wherever a sample shows";
    QTest::mouseClick(lanes, Qt::LeftButton, {},
                      QPoint(lanes->traceLeft() + 10, lanes->laneRect(0).center().y()));
    ASSERT_TRUE(lanes->cursor(0));
    lanes->setCursor(0, INT64_MAX);
    lanes->setFocus();
    key(Qt::Key_1);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_LE(*lanes->cursor(0), INT64_MAX);
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// ---- the save dialog -----------------------------------------------------------------------

namespace {

// Runs `act` on the modal window of type T once it is up: the dialogs run loops of their own.
template <class T>
void whenModal(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// Should a dialog stay up that the test does not answer, it is closed and the test fails.
struct ModalWatchdog {
    QTimer timer;
    ModalWatchdog() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog was left up: " << modal->objectName().toStdString();
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
        timer.start(20'000);
    }
};

// The save dialog with the type chosen and a name typed as a user types it, then "Сохранить".
void typeIntoSaveDialog(const QString& filter, const QString& name) {
    whenModal<QFileDialog>([filter, name](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName().toStdString(), "SaveFileDialog");
        // The type chosen as a user chooses it, from the keyboard.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count() && types->currentText() != filter; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        ASSERT_EQ(dialog->selectedNameFilter(), filter);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        static_cast<QDialog*>(dialog)->accept();  // as "Сохранить" does
    });
}

}  // namespace

// A name typed without an extension takes the chosen type's before anything is asked: a file of
// that name already there is replaced only when the user says so, else the dialog comes back.
TEST_F(RecordWindowTest, TheSaveDialogAsksBeforeReplacingTheFileWithTheExtensionAdded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recordSweep();
    viewer.setFileChooser(nullptr);  // the real dialogs
    const QString named = dir.filePath(QStringLiteral("NAME"));
    const QString existing = written(dir, QStringLiteral("NAME.csv"), "old");
    ModalWatchdog watchdog;

    // Asked, kept: the dialog comes back, and is cancelled.
    std::string question;
    typeIntoSaveDialog(QStringLiteral("CSV (*.csv)"), named);
    whenModal<QMessageBox>([&](QMessageBox* box) {
        question = box->objectName().toStdString() + ": " + box->text().toStdString();
        box->findChild<QPushButton*>(QStringLiteral("KeepButton"))->click();
        whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    });
    w.form1.controls().SaveRecordItem->trigger();
    EXPECT_EQ(question, "ReplaceQuestion: Файл «NAME.csv» уже есть. Заменить его?");
    EXPECT_FALSE(viewer.saving());
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll().toStdString(), "old");
    old.close();

    // Asked, replaced: saved as the type chosen.
    typeIntoSaveDialog(QStringLiteral("CSV (*.csv)"), named);
    whenModal<QMessageBox>([](QMessageBox* box) {
        box->findChild<QPushButton*>(QStringLiteral("ReplaceButton"))->click();
    });
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readLine().startsWith("Время (мс),Отсчёт"));
    old.close();

    // A name not there yet: no question, the dump's extension for the dump's type.
    typeIntoSaveDialog(QStringLiteral("VCD (*.vcd)"), named);
    w.form1.controls().SaveRecordItem->trigger();
    viewer.waitForSave();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("NAME.vcd"))));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}
