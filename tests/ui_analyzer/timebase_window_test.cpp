/*
 * Drives the window that holds the clock period and clock count fields and checks what follows
 * from them: the product in a third field, the pending mark set by the apply button, and the error
 * boxes. The window is form2 of AnalyzerWindows, so a test types into it and reads the outcome
 * from its fields, from the shared w.state or from form1's status panel. Failure messages gather
 * in w.errorBoxes, except in the one test that clears the failure presenter to meet the real
 * message box.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/focus_mark.h"
#include "tests/ui_analyzer/analyzer_windows.h"

namespace {

// f refers into w, so w has to be declared first. The window is shown because the tests move the
// focus and send keys, and it is hidden again before w is torn down.
struct TimebaseWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm2& f = w.form2;

    TimebaseWindowTest() { f.show(); }
    ~TimebaseWindowTest() override { f.hide(); }
    // Keystrokes over the whole selected text of a field, as a user replaces it.
    void typeOver(QLineEdit* field, const char* keys) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(keys));
    }
};

// The analysis period is the clock period times the clock count. With 50 clocks, "2" gives 100,
// the "0" typed after it makes 20 and so 1000, and a count of 7 then gives 20 * 7 = 140.
TEST_F(TimebaseWindowTest, EachKeystrokeRecomputesThePeriod) {
    EXPECT_EQ(f.controls().analysisPeriodField()->text(), QStringLiteral("2500"));
    typeOver(f.controls().clockPeriodField(), "2");
    EXPECT_EQ(f.controls().analysisPeriodField()->text(), QStringLiteral("100"));
    QTest::keyClicks(f.controls().clockPeriodField(), QStringLiteral("0"));
    EXPECT_EQ(f.controls().analysisPeriodField()->text(), QStringLiteral("1000"));
    typeOver(f.controls().clockCountField(), "7");
    EXPECT_EQ(f.controls().analysisPeriodField()->text(), QStringLiteral("140"));
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// A failing keystroke leaves the period as it was; the next good one recomputes it.
TEST_F(TimebaseWindowTest, FailuresKeepThePeriod) {
    struct Case {
        QLineEdit* other;
        const char* otherText;
        QLineEdit* field;
        const char* before;
        Qt::Key key;
        const char* box;
    };
    // The overflow case starts from 10000 * 100000 = 1000000000, which still fits a signed 32-bit
    // integer; the added 0 makes it 100000 * 100000, ten times too much.
    const Case cases[] = {
        {f.controls().clockPeriodField(), "50", f.controls().clockCountField(), "5",
         Qt::Key_Backspace, "'' is not a valid integer value."},
        {f.controls().clockCountField(), "50", f.controls().clockPeriodField(), "5", Qt::Key_X,
         "'5x' is not a valid integer value."},
        {f.controls().clockCountField(), "100000", f.controls().clockPeriodField(), "10000",
         Qt::Key_0, "Integer overflow."},
    };
    for (const Case& c : cases) {
        c.other->setText(QString::fromUtf8(c.otherText));
        c.field->setText(QString::fromUtf8(c.before));
        // The previous case leaves its bad text behind: the third one sets the clock count while
        // the period field still holds "5x". Clearing here, after both setText calls, leaves just
        // the keystroke's own box to compare.
        w.errorBoxes.clear();
        const QString period = f.controls().analysisPeriodField()->text();
        c.field->setFocus();
        QTest::keyClick(c.field, c.key);
        EXPECT_EQ(f.controls().analysisPeriodField()->text(), period) << c.box;
        EXPECT_EQ(w.errorBoxes, std::vector<std::string>{c.box});
    }
    // The overflow case left 100000 in the period field, so this Backspace brings back 10000 and a
    // product that fits.
    QTest::keyClick(f.controls().clockPeriodField(), Qt::Key_Backspace);
    EXPECT_EQ(f.controls().analysisPeriodField()->text(), QStringLiteral("1000000000"));
}

TEST_F(TimebaseWindowTest, ApplyOnlyMarksTheTimebasePendingAndEnterPressesIt) {
    // The fields ask for 50 ms here (2500 / 50 clocks), so a status panel still at 100 shows that
    // the click itself changes no clock.
    f.controls().applyButton()->click();
    EXPECT_NE(w.state.TimebasePending, 0);
    EXPECT_TRUE(f.isVisible()) << "the window stays open";
    EXPECT_EQ(w.form1.statusPanelText(0), QStringLiteral("Такт = 100 мс"));

    for (QLineEdit* field : {f.controls().clockPeriodField(), f.controls().clockCountField()}) {
        // Reset for each field, or the mark left by the click above or by the previous field would
        // satisfy the check.
        w.state.TimebasePending = 0;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_NE(w.state.TimebasePending, 0) << field->objectName().toStdString();
    }
}

TEST_F(TimebaseWindowTest, FieldsAreNamedByTheirLabels) {
    EXPECT_EQ(f.controls().clockPeriodCaption()->buddy(), f.controls().clockPeriodField());
    EXPECT_EQ(f.controls().analysisPeriodCaption()->buddy(), f.controls().analysisPeriodField());
    EXPECT_EQ(f.controls().clockCountCaption()->buddy(), f.controls().clockCountField());
    EXPECT_EQ(f.controls().clockPeriodField()->accessibleName(),
              QStringLiteral("Такт анализа, мс"));
    EXPECT_EQ(f.controls().clockCountField()->accessibleName(), QStringLiteral("Число тактов"));
}

// The real error box: a text typed into a field comes back in the message character for
// character, markup included.
TEST_F(TimebaseWindowTest, TheErrorBoxShowsItsMessageAsPlainText) {
    kv::setFailurePresenter({});
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The box's own event loop runs this; OK closes it.
    QTimer::singleShot(0, &f, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    f.controls().clockCountField()->setFocus();
    f.controls().clockCountField()->selectAll();
    // insert() puts the whole string in as one change. Typed key by key, the field would already
    // fail at the first "<".
    f.controls().clockCountField()->insert(QStringLiteral("<b>5</b>"));
    EXPECT_EQ(shown, QStringLiteral("'<b>5</b>' is not a valid integer value."));
    EXPECT_EQ(format, Qt::PlainText);
}

// Tab reaches "Применить" on its way through the window: the focus there is as plain to see as
// on a speed button, a dotted frame inside the button.
TEST_F(TimebaseWindowTest, TheFocusedApplyButtonIsFramed) {
    QPushButton* apply = f.controls().applyButton();
    const QRect geometry = apply->geometry();
    EXPECT_GE(kv::test::focusFrameShare(apply, f.controls().clockCountField()), 0.25);
    EXPECT_EQ(apply->geometry(), geometry);
    EXPECT_EQ(apply->text(), QStringLiteral("Применить"));
}

}  // namespace
