#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/ui/disk_recorder.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "tests/support/keyboard_walk.h"
#include "tests/ui_analyzer/analyzer_windows.h"

using kv::test::type;

namespace {

struct AnalyzerKeyboard : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm1& f = w.form1;

    ~AnalyzerKeyboard() override {
        for (QWidget* window : std::initializer_list<QWidget*>{&f, &w.form2, &w.form4, &w.about})
            window->hide();
    }
};

// The headline case: from a fresh start a keyboard user starts a run and stops it again.
TEST_F(AnalyzerKeyboard, ARunStartsAndStopsFromTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&f));
    f.controls().lampsSwitch()->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.controls().stopButton())
        << "Tab enters the group on \"Стоп\"";
    type(Qt::Key_Left);
    type(Qt::Key_Left);
    ASSERT_EQ(QApplication::focusWidget(), f.controls().continuousButton());
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Stop) << "moving the focus starts nothing";
    type(Qt::Key_Space);
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Continuous);
    w.tick(3);
    EXPECT_EQ(w.samples(), 3u);

    type(Qt::Key_Right);
    type(Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), f.controls().stopButton());
    EXPECT_EQ(w.samples(), 3u);
    type(Qt::Key_Space);
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Stop);
    w.tick(3);
    EXPECT_EQ(w.samples(), 3u) << "stopped";
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(AnalyzerKeyboard, MainWindow) {
    kv::test::walkWindow(
        &f, {f.controls().lampsSwitch(), f.controls().triggerSwitch(), f.controls().RunGroup});
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// Tab goes the way the timebase is set: clock period, number of clocks, Apply, and the computed
// period last.
TEST_F(AnalyzerKeyboard, TimebaseWindow) {
    kv::test::walkWindow(
        &w.form2, {w.form2.controls().clockPeriodField(), w.form2.controls().clockCountField(),
                   w.form2.controls().applyButton(), w.form2.controls().analysisPeriodField()});
    EXPECT_NE(w.state.TimebasePending, 0) << "Apply pressed with Space";
}

TEST_F(AnalyzerKeyboard, TriggerWindow) {
    kv::TForm4& t = w.form4;
    kv::test::walkWindow(&t, {t.controls().SourceGroup, t.controls().EdgeGroup});
    EXPECT_EQ(w.form1.analyzerView().triggerSource(), kv::TriggerSource::Input4);
    EXPECT_EQ(w.form1.analyzerView().triggerEdge(), kv::TriggerEdge::Rising);
}

// The viewer from the keyboard alone: Tab reaches every control (the button back to the running
// record only while a file is shown), Space presses the buttons, the arrows pan the lanes and the
// scroll bar and move through the table of measurements, and each of them has a name to be read.
TEST_F(AnalyzerKeyboard, RecordWindow) {
    kv::RecordWindow viewer(f.engine().record());
    viewer.setEdgeCapture(w.uart, w.clock);
    f.setRecordWindow(&viewer);
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    f.diskRecorder().setFileChooser([&disk](kv::FileChoice, QWidget*) {
        return kv::FileAnswer(disk.filePath(QStringLiteral("запись.kvr")));
    });
    f.controls().singleButton()->click();
    for (int i = 0; i < 60; ++i) {
        w.clock.advanceMs(50);
        w.tick();
    }
    f.controls().RecordItem->trigger();
    viewer.refresh();
    kv::RecordLanes* lanes = viewer.controls().Lanes;
    const std::vector<kv::test::TabStop> live = {
        viewer.controls().FitButton,     viewer.controls().ZoomInButton,
        viewer.controls().ZoomOutButton, viewer.controls().FollowButton,
        viewer.controls().EdgeButton,    viewer.controls().SearchButton,
        viewer.controls().DiskButton,    lanes,
        viewer.controls().TimeScroll,    viewer.controls().MeasureTable};
    for (const kv::test::TabStop& stop : live) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stop.control);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << stop.name();
    }
    kv::test::walkWindow(&viewer, live);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.capturingEdges()) << "Space on \"По фронтам\"";
    EXPECT_TRUE(f.diskRecorder().recording()) << "Space on \"Запись на диск…\"";
    viewer.showLiveRecord();

    // The arrows: on the lanes they pan, on the scroll bar they move it and the view with it.
    lanes->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Plus);
    type(Qt::Key_Plus);
    type(Qt::Key_Home);
    double start = lanes->viewStartNs();
    type(Qt::Key_Right);
    EXPECT_GT(lanes->viewStartNs(), start);
    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), viewer.controls().TimeScroll);
    start = lanes->viewStartNs();
    const int scrolled = viewer.controls().TimeScroll->value();
    type(Qt::Key_Right);
    EXPECT_GT(viewer.controls().TimeScroll->value(), scrolled);
    EXPECT_GT(lanes->viewStartNs(), start);
    type(Qt::Key_Left);
    EXPECT_EQ(viewer.controls().TimeScroll->value(), scrolled);
    type(Qt::Key_PageDown);
    EXPECT_GT(viewer.controls().TimeScroll->value(), scrolled) << "a page on in time";

    // In the table the arrows go from cell to cell, each read with its input and its figure.
    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), viewer.controls().MeasureTable);
    viewer.controls().MeasureTable->setCurrentCell(0, 0);
    type(Qt::Key_Down);
    type(Qt::Key_Right);
    EXPECT_EQ(viewer.controls().MeasureTable->currentRow(), 1);
    EXPECT_EQ(viewer.controls().MeasureTable->currentColumn(), 1);
    EXPECT_EQ(
        viewer.controls().MeasureTable->currentItem()->data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Вх. 2 (DSR), Высокий: —"));

    // A file shown: "Идущая запись" joins the chain after "Следить" and takes the view back.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("запись.vcd"));
    ASSERT_TRUE(kv::writeVcd(f.engine().record(), file.toStdString()));
    viewer.openFile(file);
    ASSERT_TRUE(viewer.showingFile());
    kv::test::walkWindow(&viewer,
                         {viewer.controls().FitButton, viewer.controls().ZoomInButton,
                          viewer.controls().ZoomOutButton, viewer.controls().FollowButton,
                          viewer.controls().LiveButton, viewer.controls().EdgeButton,
                          viewer.controls().SearchButton, viewer.controls().DiskButton, lanes,
                          viewer.controls().TimeScroll, viewer.controls().MeasureTable});
    EXPECT_TRUE(viewer.capturingEdges()) << "Space on \"Идущая запись\", then on \"По фронтам\"";
    EXPECT_FALSE(f.diskRecorder().recording()) << "Space on \"Остановить запись на диск\"";
    viewer.showLiveRecord();
    EXPECT_FALSE(viewer.showingFile());
    viewer.hide();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// The help: the list of windows, their keys, "Закрыть"; Escape closes it as well.
TEST_F(AnalyzerKeyboard, HelpWindow) {
    kv::HelpWindow help;
    f.setHelpWindow(&help);
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&f));
    f.controls().lampsSwitch()->setFocus(Qt::TabFocusReason);
    type(Qt::Key_F1);
    ASSERT_TRUE(help.isVisible());
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&help));
    EXPECT_EQ(QApplication::focusWidget(), help.controls().SectionList) << "the list first";
    type(Qt::Key_Down);
    EXPECT_EQ(help.section(), 2) << "one window on from the main window's";
    kv::test::walkWindow(&help, {help.controls().SectionList, help.controls().KeyTable,
                                 help.controls().CloseButton});
    EXPECT_FALSE(help.isVisible()) << "\"Закрыть\" pressed with Space closes it";
    help.show();
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&help));
    help.controls().KeyTable->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(AnalyzerKeyboard, AboutWindow) {
    kv::test::walkWindow(&w.about, {w.about.controls().okButton()});
    EXPECT_FALSE(w.about.isVisible()) << "OK pressed with Space closes it";
}

}  // namespace
