#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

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
    f.CheckBox1->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.SpeedButton4) << "Tab enters the group on \"Стоп\"";
    type(Qt::Key_Left);
    type(Qt::Key_Left);
    ASSERT_EQ(QApplication::focusWidget(), f.SpeedButton2);
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Stop) << "moving the focus starts nothing";
    type(Qt::Key_Space);
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Continuous);
    w.tick(3);
    EXPECT_EQ(w.samples(), 3u);

    type(Qt::Key_Right);
    type(Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), f.SpeedButton4);
    EXPECT_EQ(w.samples(), 3u);
    type(Qt::Key_Space);
    EXPECT_EQ(f.runButtonDown(), kv::RunButton::Stop);
    w.tick(3);
    EXPECT_EQ(w.samples(), 3u) << "stopped";
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(AnalyzerKeyboard, MainWindow) {
    kv::test::walkWindow(&f, {f.CheckBox1, f.CheckBox2, f.RunGroup});
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// Tab goes the way the timebase is set: clock period, number of clocks, Apply, and the computed
// period last.
TEST_F(AnalyzerKeyboard, TimebaseWindow) {
    kv::test::walkWindow(&w.form2, {w.form2.Edit1, w.form2.Edit2, w.form2.BitBtn1, w.form2.Edit3});
    EXPECT_NE(w.state.TimebasePending, 0) << "Apply pressed with Space";
}

TEST_F(AnalyzerKeyboard, TriggerWindow) {
    kv::TForm4& t = w.form4;
    kv::test::walkWindow(&t, {t.SourceGroup, t.EdgeGroup});
    EXPECT_EQ(w.form1.triggerSource(), kv::TriggerSource::Input4);
    EXPECT_EQ(w.form1.triggerEdge(), kv::TriggerEdge::Rising);
}

TEST_F(AnalyzerKeyboard, AboutWindow) {
    kv::test::walkWindow(&w.about, {w.about.BitBtn1});
    EXPECT_FALSE(w.about.isVisible()) << "OK pressed with Space closes it";
}

}  // namespace
