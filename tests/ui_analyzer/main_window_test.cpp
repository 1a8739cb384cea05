#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/ui_analyzer/analyzer_windows.h"
#include "tests/ui_analyzer/paint_log.h"
#include "widgets/design_metrics.h"

using kv::LampColour;

namespace {

struct MainWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm1& f = w.form1;

    std::array<kv::Lamp*, 4> lamps() const {
        return {f.controls().Shape2, f.controls().Shape3, f.controls().Shape1, f.controls().Shape4};
    }
    QString panel(int i) const { return f.statusPanelText(i); }
    void setClocks(const char* text) { w.form2.controls().Edit2->setText(QString::fromUtf8(text)); }
};

TEST(MainWindowStartUp, DesignStateBeforeAnyTick) {
    AnalyzerWindows w(false);
    kv::TForm1& f = w.form1;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Квиллар"));
    EXPECT_TRUE(f.controls().csHiResTimer1->Enabled());
    EXPECT_EQ(f.controls().csHiResTimer1->Interval(), 100);
    w.form1.controls().csHiResTimer1->setEnabled(false);

    EXPECT_EQ(f.statusPanelText(0), QStringLiteral("Такт = 100 мс"));
    EXPECT_EQ(f.statusPanelText(1), QStringLiteral("Длина =       мс"));
    EXPECT_TRUE(f.controls().SpeedButton4->isChecked());
    EXPECT_FALSE(f.controls().SpeedButton1->isChecked() || f.controls().SpeedButton2->isChecked());
    EXPECT_TRUE(f.controls().CheckBox1->isChecked());
    EXPECT_FALSE(f.controls().CheckBox2->isChecked());
    EXPECT_TRUE(f.controls().Com12->isChecked());
    EXPECT_EQ(w.state.PortNumber, 2);
    for (kv::Lamp* lamp :
         {f.controls().Shape1, f.controls().Shape2, f.controls().Shape3, f.controls().Shape4})
        EXPECT_EQ(lamp->fill(), QColor(Qt::white));
    EXPECT_EQ(w.samples(), 0u);
    EXPECT_EQ(f.controls().Label2->caption(), QString::fromUtf8("_¯").repeated(29));

    // Every control is found under its name.
    for (const char* name :
         {"Bevel1",       "Label1",    "Label2",    "Label3",    "Label4",       "Label5",
          "Label6",       "Label7",    "Label8",    "Label9",    "Label10",      "Label11",
          "Label12",      "Label13",   "Label14",   "Label15",   "Shape1",       "Shape2",
          "Shape3",       "Shape4",    "CheckBox1", "CheckBox2", "SpeedButton1", "SpeedButton2",
          "SpeedButton4", "StatusBar1"})
        EXPECT_NE(f.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    for (const char* name : {"N3", "N7", "N1", "TxD1", "Com11", "Com12", "Com31", "Com41", "N5"})
        EXPECT_NE(f.findChild<QAction*>(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(f.findChild<QMenu*>(QStringLiteral("N4")), nullptr);
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(MainWindowTest, StatusBarFollowsRunStartAndApply) {
    f.controls().SpeedButton1->click();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 50 мс"));
    EXPECT_EQ(panel(1), QStringLiteral("Длина = 2500 мс"));

    w.form2.controls().Edit1->setText(QStringLiteral("20"));
    w.form2.controls().BitBtn1->click();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 50 мс")) << "Apply alone changes nothing";
    w.tick();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 20 мс"));
    EXPECT_EQ(panel(1), QStringLiteral("Длина = 1000 мс"));
    EXPECT_EQ(f.controls().csHiResTimer1->Interval(), 20);
    EXPECT_EQ(f.controls().csHiResTimer1->Resolution(), 20);
}

// The analysis period is only displayed, never parsed: whatever stands in the field is shown
// character for character, markup included.
TEST_F(MainWindowTest, StatusBarShowsTheFieldTextAsItStands) {
    w.form2.controls().Edit3->setText(QStringLiteral("<b>7</b>"));
    f.controls().SpeedButton1->click();
    for (QLabel* p : {f.controls().StatusPanel0, f.controls().StatusPanel1}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p);
        EXPECT_EQ(a->text(QAccessible::Name), p->text());
    }
    EXPECT_EQ(panel(1), QStringLiteral("Длина = <b>7</b> мс"));
}

// Each panel is as high as a line of its text and as wide as the text, inside the bar; the trace
// area above keeps its designed height.
TEST_F(MainWindowTest, StatusBarPanelsShowTheirTextWhole) {
    f.show();
    for (int run = 0; run < 2; ++run) {
        for (QLabel* p : {f.controls().StatusPanel0, f.controls().StatusPanel1}) {
            const QFontMetrics metrics(p->font());
            EXPECT_GE(p->contentsRect().height(), metrics.height())
                << p->objectName().toStdString();
            EXPECT_GE(p->contentsRect().width(), metrics.horizontalAdvance(p->text()))
                << p->text().toStdString();
            EXPECT_TRUE(f.controls().StatusBar1->rect().contains(p->geometry()));
        }
        f.controls().SpeedButton1->click();  // the texts of a run
    }
    EXPECT_GE(f.controls().StatusBar1->height(), kv::dp(19));
    EXPECT_EQ(f.centralWidget()->height(), kv::dp(195));
    f.hide();
}

TEST_F(MainWindowTest, ApplyPressedTwiceBeforeATickAppliesOnce) {
    f.controls().SpeedButton2->click();
    w.tick(3);
    ASSERT_EQ(w.samples(), 3u);
    w.form2.controls().BitBtn1->click();
    w.form2.controls().BitBtn1->click();
    w.tick();
    EXPECT_EQ(w.samples(), 0u) << "the applying tick empties the traces";
    w.tick();
    EXPECT_EQ(w.samples(), 1u) << "the next tick samples again";
    EXPECT_EQ(w.state.TimebasePending, 0);
}

TEST_F(MainWindowTest, SingleRunRecordsTheNumberOfClocksThenStops) {
    f.controls().SpeedButton1->click();
    w.tick(49);
    EXPECT_TRUE(f.controls().SpeedButton1->isChecked());
    w.tick();
    EXPECT_EQ(w.samples(), 50u);
    EXPECT_EQ(f.controls().Label1->caption().size(), 50);
    EXPECT_TRUE(f.controls().SpeedButton4->isChecked());
    EXPECT_FALSE(f.controls().SpeedButton1->isChecked());
    w.tick(5);
    EXPECT_EQ(w.samples(), 50u) << "the traces stay after a single run";
}

// Pressing the down button again runs its click (a run start) again; making a button down from
// code runs none.
TEST_F(MainWindowTest, RunGroupFollowsTheButtonGroupConvention) {
    f.controls().SpeedButton2->click();
    w.tick(4);
    f.controls().SpeedButton2->click();
    EXPECT_TRUE(f.controls().SpeedButton2->isChecked());
    EXPECT_EQ(w.samples(), 0u) << "the run restarted";

    w.tick(4);
    f.controls().RunGroup->setDownButton(f.controls().SpeedButton1);
    EXPECT_TRUE(f.controls().SpeedButton1->isChecked());
    EXPECT_FALSE(f.controls().SpeedButton2->isChecked());
    EXPECT_EQ(w.samples(), 4u) << "no run start";

    f.controls().SpeedButton4->click();
    EXPECT_TRUE(f.controls().SpeedButton4->isChecked());
    w.tick(2);
    EXPECT_EQ(w.samples(), 4u) << "stopped";

    // Moving along the group with the arrow keys presses nothing.
    f.show();
    QApplication::setActiveWindow(&f);
    f.controls().SpeedButton4->setFocus();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(f.controls().SpeedButton4, key);
    EXPECT_TRUE(f.controls().SpeedButton4->isChecked());
    w.tick(2);
    EXPECT_EQ(w.samples(), 4u) << "no run started from the keyboard";
}

TEST_F(MainWindowTest, LampsFollowTheInputsUntilSwitchedOff) {
    w.setOutputs(true, false);  // DTR loops back to DCD (input 1) and DSR (input 2)
    w.tick();
    const std::array<QColor, 4> following{Qt::red, Qt::red, Qt::blue, Qt::blue};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lamps()[i]->fill(), following[i]) << "input " << i + 1;
    EXPECT_EQ(f.controls().Shape2->accessibleDescription(),
              QStringLiteral("Вх. 1: высокий уровень (красный)"));

    f.controls().CheckBox1->click();
    for (kv::Lamp* lamp : lamps()) EXPECT_EQ(lamp->fill(), QColor(Qt::yellow));
    w.setOutputs(false, true);
    w.tick(3);
    for (kv::Lamp* lamp : lamps()) EXPECT_EQ(lamp->fill(), QColor(Qt::yellow));
    EXPECT_EQ(f.controls().Shape4->accessibleDescription(),
              QStringLiteral("Вх. 4: светодиоды выключены (жёлтый)"));

    f.controls().CheckBox1->click();
    w.tick();
    const std::array<QColor, 4> rtsHigh{Qt::blue, Qt::blue, Qt::red, Qt::red};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lamps()[i]->fill(), rtsHigh[i]) << "input " << i + 1;
}

TEST_F(MainWindowTest, TriggeredRunWaitsForARisingEdgeOfInput4) {
    setClocks("10");
    f.controls().CheckBox2->click();
    f.controls().SpeedButton1->click();
    w.tick(5);
    EXPECT_EQ(w.samples(), 0u) << "armed, RI low";

    w.setOutputs(false, true);  // RTS loops back to RI (input 4)
    w.tick();
    EXPECT_EQ(w.samples(), 1u) << "the trigger sample";
    w.tick(10);
    EXPECT_EQ(w.samples(), 11u);
    EXPECT_TRUE(f.controls().SpeedButton4->isChecked());
}

TEST_F(MainWindowTest, ChoosingAPortMakesTheNextTickReadItsUart) {
    f.controls().Com11->trigger();
    EXPECT_TRUE(f.controls().Com11->isChecked());
    EXPECT_FALSE(f.controls().Com12->isChecked());
    EXPECT_EQ(w.state.PortNumber, 1);
    w.sim.clearAccessLog();
    w.tick();
    ASSERT_FALSE(w.sim.accessLog().empty());
    EXPECT_EQ(w.sim.accessLog().back().port, 0x3FE);

    f.controls().Com41->trigger();
    w.sim.clearAccessLog();
    w.tick();
    EXPECT_EQ(w.sim.accessLog().back().port, 0x2EE);
}

TEST_F(MainWindowTest, MenuShowsTheOtherWindowsAndClosingOnlyHidesThem) {
    const std::pair<QAction*, QWidget*> items[] = {{f.controls().N7, &w.form2},
                                                   {f.controls().N1, &w.form4},
                                                   {f.controls().TxD1, &w.outputLines}};
    for (auto [item, window] : items) {
        EXPECT_FALSE(window->isVisible());
        item->trigger();
        EXPECT_TRUE(window->isVisible()) << item->text().toStdString();
        item->trigger();
        EXPECT_TRUE(window->isVisible()) << "showing a shown window keeps it shown";
        window->close();
        EXPECT_FALSE(window->isVisible());
        item->trigger();
        EXPECT_TRUE(window->isVisible());
        window->hide();
    }
}

// Closing the main window ends the event loop even while another window is still shown.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram) {
    f.show();
    w.form2.show();
    bool ended = true;
    QTimer::singleShot(0, &f, [this] { f.controls().N3->trigger(); });
    QTimer::singleShot(5000, &f, [&ended] {  // only if closing failed to end it
        ended = false;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(f.isVisible());
    w.form2.hide();
}

TEST_F(MainWindowTest, OpeningTheHelpMenuShowsTheAboutWindow) {
    f.show();
    QMenuBar* bar = f.menuBar();
    const QRect title = bar->actionGeometry(f.controls().N4->menuAction());
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    EXPECT_TRUE(w.about.isVisible());
    f.controls().N4->hide();  // dismissed without choosing "О программе"
    EXPECT_TRUE(w.about.isVisible());
    w.about.controls().BitBtn1->click();
    EXPECT_FALSE(w.about.isVisible());
    f.hide();
}

// At a fast clock every tick sets the lamps and appends to the traces: what does not change on
// screen must not be repainted.
TEST_F(MainWindowTest, TicksRepaintOnlyWhatChanges) {
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    PaintLog log;
    for (QWidget* widget : f.findChildren<QWidget*>()) log.watch(widget);
    auto names = [](const QMap<QObject*, QRegion>& painted) {
        std::string list;
        for (QObject* o : painted.keys()) list += o->objectName().toStdString() + " ";
        return list;
    };
    auto tickAndTake = [&](int n) {
        QMap<QObject*, QRegion> painted;
        for (int i = 0; i < n; ++i) {
            w.tick();
            const QMap<QObject*, QRegion> once = log.take();
            for (auto it = once.begin(); it != once.end(); ++it) painted[it.key()] += it.value();
        }
        return painted;
    };

    // A sweep longer than the rows once they are full; a sweep of 0 clocks, which appends a
    // sample and empties the traces again in every tick.
    const std::pair<const char*, int> runs[] = {{"65535", 100}, {"0", 1}};
    for (auto [clocks, warmUp] : runs) {
        setClocks(clocks);
        f.controls().SpeedButton2->click();
        tickAndTake(warmUp);
        const QMap<QObject*, QRegion> painted = tickAndTake(50);
        EXPECT_TRUE(painted.isEmpty()) << clocks << " clocks repainted " << names(painted);
    }

    w.setOutputs(true, false);  // inputs 1 and 2 go high
    const QMap<QObject*, QRegion> lampsChanged = tickAndTake(1);
    EXPECT_TRUE(lampsChanged.contains(f.controls().Shape2) &&
                lampsChanged.contains(f.controls().Shape3))
        << names(lampsChanged);
    for (QWidget* unchanged : std::initializer_list<QWidget*>{
             f.controls().Shape1, f.controls().Shape4, f.controls().Label1, f.controls().Label13,
             f.controls().Label14, f.controls().Label15, f.controls().StatusPanel0,
             f.controls().StatusPanel1})
        EXPECT_FALSE(lampsChanged.contains(unchanged)) << unchanged->objectName().toStdString();

    // A run started again: the traces change, the status bar keeps its texts.
    setClocks("65535");
    f.controls().SpeedButton2->click();
    tickAndTake(5);
    f.controls().SpeedButton2->click();
    const QMap<QObject*, QRegion> restarted = log.take();
    EXPECT_TRUE(restarted.contains(f.controls().Label1)) << names(restarted);
    EXPECT_FALSE(restarted.contains(f.controls().StatusPanel0) ||
                 restarted.contains(f.controls().StatusPanel1))
        << names(restarted);
    f.hide();
}

// What the dialogs ask of the window manager: the about window a title bar without buttons, the
// timebase and trigger windows a close box only; none can be minimised, maximised or resized.
TEST_F(MainWindowTest, DialogsAskForTheirDesignedTitleBarButtons) {
    const std::pair<QWidget*, bool> dialogs[] = {
        {&w.about, false}, {&w.form2, true}, {&w.form4, true}};
    for (auto [dialog, closeBox] : dialogs) {
        dialog->show();
        const QWindow* window = dialog->windowHandle();
        ASSERT_NE(window, nullptr);
        const Qt::WindowFlags flags = window->flags();
        const std::string name = dialog->windowTitle().toStdString();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog) << name;
        EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint)) << name;
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), closeBox) << name;
        // The toolkit gives a window with a close box its window menu too.
        EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), closeBox) << name;
        EXPECT_FALSE(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint |
                              Qt::WindowFullscreenButtonHint))
            << name;
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << name;
        // Exactly these and nothing else: each flag the window manager sees is designed.
        const Qt::WindowFlags designed =
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
            (closeBox ? Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint : Qt::WindowFlags());
        EXPECT_EQ(flags, designed) << name;
        dialog->hide();
    }
}

// Scale marks stand centred over the cells of the samples they name.
TEST_F(MainWindowTest, ScaleMarksStandOverTheirSamples) {
    const std::pair<QLabel*, int> marks[] = {{f.controls().Label8, 10},
                                             {f.controls().Label9, 20},
                                             {f.controls().Label10, 30},
                                             {f.controls().Label11, 40},
                                             {f.controls().Label12, 50}};
    const int cell = f.controls().Label1->cellWidth();
    for (auto [mark, sample] : marks) {
        EXPECT_EQ(mark->text(), QString::number(sample));
        const int cellCentre = f.controls().Label1->x() + (sample - 1) * cell + cell / 2;
        EXPECT_NEAR(mark->geometry().center().x(), cellCentre, 1) << sample;
        EXPECT_LT(sample * cell, f.controls().Label1->width()) << "the mark's sample is in view";
    }
}

// As designed, a row holds 58 samples: a cell is a 58th of the row, and the 58th sample is drawn
// whole.
TEST_F(MainWindowTest, FiftyEightSamplesFitATraceRow) {
    for (kv::TraceRow* row : {f.controls().Label2, f.controls().Label1, f.controls().Label13,
                              f.controls().Label14, f.controls().Label15})
        EXPECT_EQ(row->cellWidth(), row->width() / 58) << row->objectName().toStdString();

    w.setOutputs(true, true);  // every input high
    setClocks("100");
    f.controls().SpeedButton1->click();
    w.tick(58);
    QImage image(f.controls().Label1->size(), QImage::Format_RGB32);
    f.controls().Label1->render(&image);
    const int left = f.controls().Label1->cellLeft(57);
    const int right = left + f.controls().Label1->cellWidth();
    ASSERT_LE(right, image.width());
    int inked = 0;
    for (int x = left; x < right; ++x)
        for (int y = 0; y < image.height() / 2; ++y)
            if (qGreen(image.pixel(x, y)) > 128) {
                ++inked;
                break;
            }
    EXPECT_GE(inked, f.controls().Label1->cellWidth() - 1)
        << "the 58th sample's line spans its cell";
}

// A screen reader hears each trace under its input's name, and what it holds: the number of
// samples and the level of the last one.
TEST_F(MainWindowTest, TracesReachAScreenReader) {
    const std::pair<kv::TraceRow*, const char*> rows[] = {{f.controls().Label1, "Вх. 1"},
                                                          {f.controls().Label13, "Вх. 2"},
                                                          {f.controls().Label14, "Вх. 3"},
                                                          {f.controls().Label15, "Вх. 4"}};
    auto description = [](kv::TraceRow* row) {
        return QAccessible::queryAccessibleInterface(row)->text(QAccessible::Description);
    };
    for (auto [row, name] : rows) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(name));
        EXPECT_EQ(a->role(), QAccessible::Chart);
        EXPECT_EQ(description(row), QStringLiteral("Отсчётов: 0"));
    }
    w.setOutputs(true, false);  // DTR loops back to inputs 1 and 2
    f.controls().SpeedButton2->click();
    w.tick(3);
    EXPECT_EQ(description(f.controls().Label1),
              QStringLiteral("Отсчётов: 3; последний: высокий уровень"));
    EXPECT_EQ(description(f.controls().Label14),
              QStringLiteral("Отсчётов: 3; последний: низкий уровень"));
    w.setOutputs(false, true);  // RTS loops back to inputs 3 and 4
    w.tick();
    EXPECT_EQ(description(f.controls().Label13),
              QStringLiteral("Отсчётов: 4; последний: низкий уровень"));
    EXPECT_EQ(description(f.controls().Label15),
              QStringLiteral("Отсчётов: 4; последний: высокий уровень"));
}

// A person (or a test from outside) finds each control under a name.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    for (QWidget* window : std::initializer_list<QWidget*>{&f, &w.form2, &w.form4, &w.about}) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!(qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                  qobject_cast<kv::Lamp*>(widget) || qobject_cast<kv::TraceRow*>(widget)) ||
                widget->objectName().startsWith(QLatin1String("qt_")))  // Qt's own parts
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.controls().Shape3)->text(QAccessible::Name),
              QStringLiteral("Индикатор Вх. 2"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.controls().Label14)->text(QAccessible::Name),
              QStringLiteral("Вх. 3"));
}

}  // namespace
