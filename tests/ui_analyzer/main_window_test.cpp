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

#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "tests/support/pump.h"
#include "tests/ui_analyzer/analyzer_windows.h"
#include "tests/ui_analyzer/paint_log.h"
#include "widgets/design_metrics.h"

using namespace kv::main_window;

using kv::LampColour;

namespace {

struct MainWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm1& f = w.form1;

    std::array<kv::Lamp*, 4> lamps() const {
        return {f.controls().lamp(1), f.controls().lamp(2), f.controls().lamp(3),
                f.controls().lamp(4)};
    }
    QString panel(int i) const { return f.statusPanelText(i); }
    void setClocks(const char* text) {
        w.form2.controls().clockCountField()->setText(QString::fromUtf8(text));
    }
};

TEST(MainWindowStartUp, DesignStateBeforeAnyTick) {
    AnalyzerWindows w(false);
    kv::TForm1& f = w.form1;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Квиллар"));
    EXPECT_TRUE(f.controls().samplingTimer()->Enabled());
    EXPECT_EQ(f.controls().samplingTimer()->Interval(), 100);
    w.form1.controls().samplingTimer()->setEnabled(false);

    EXPECT_EQ(f.statusPanelText(0), QStringLiteral("Такт = 100 мс"));
    EXPECT_EQ(f.statusPanelText(1), QStringLiteral("Длина =       мс"));
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    EXPECT_FALSE(f.controls().singleButton()->isChecked() ||
                 f.controls().continuousButton()->isChecked());
    EXPECT_TRUE(f.controls().lampsSwitch()->isChecked());
    EXPECT_FALSE(f.controls().triggerSwitch()->isChecked());
    EXPECT_TRUE(f.controls().portItem(2)->isChecked());
    EXPECT_EQ(w.state.PortNumber, 2);
    for (kv::Lamp* lamp :
         {f.controls().lamp(3), f.controls().lamp(1), f.controls().lamp(2), f.controls().lamp(4)})
        EXPECT_EQ(lamp->fill(), QColor(Qt::white));
    EXPECT_EQ(w.samples(), 0u);
    EXPECT_EQ(f.controls().clockRow()->caption(), QString::fromUtf8("_¯").repeated(29));

    // Every control is found under its name.
    for (const char* name : {kFrame,
                             kTraceRows[0],
                             kClockRow,
                             kInputCaptions[0],
                             kInputCaptions[1],
                             kInputCaptions[2],
                             kInputCaptions[3],
                             kClockCaption,
                             kScaleMarks[0],
                             kScaleMarks[1],
                             kScaleMarks[2],
                             kScaleMarks[3],
                             kScaleMarks[4],
                             kTraceRows[1],
                             kTraceRows[2],
                             kTraceRows[3],
                             kLamps[2],
                             kLamps[0],
                             kLamps[1],
                             kLamps[3],
                             kLampsSwitch,
                             kTriggerSwitch,
                             kSingleButton,
                             kContinuousButton,
                             kStopButton,
                             kStatusBar})
        EXPECT_NE(f.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    for (const char* name :
         {kExitItem, kTimebaseItem, kTriggerItem, kOutputLinesItem, kPortItems[0], kPortItems[1],
          kPortItems[2], kPortItems[3], kAboutItem})
        EXPECT_NE(f.findChild<QAction*>(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(f.findChild<QMenu*>(QLatin1String(kHelpMenu)), nullptr);
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

TEST_F(MainWindowTest, StatusBarFollowsRunStartAndApply) {
    f.controls().singleButton()->click();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 50 мс"));
    EXPECT_EQ(panel(1), QStringLiteral("Длина = 2500 мс"));

    w.form2.controls().clockPeriodField()->setText(QStringLiteral("20"));
    w.form2.controls().applyButton()->click();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 50 мс")) << "Apply alone changes nothing";
    w.tick();
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 20 мс"));
    EXPECT_EQ(panel(1), QStringLiteral("Длина = 1000 мс"));
    EXPECT_EQ(f.controls().samplingTimer()->Interval(), 20);
    EXPECT_EQ(f.controls().samplingTimer()->Resolution(), 20);
}

// The analysis period is only displayed, never parsed: whatever stands in the field is shown
// character for character, markup included.
TEST_F(MainWindowTest, StatusBarShowsTheFieldTextAsItStands) {
    w.form2.controls().analysisPeriodField()->setText(QStringLiteral("<b>7</b>"));
    f.controls().singleButton()->click();
    for (QLabel* p : {f.controls().clockPanel(), f.controls().lengthPanel()}) {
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
        for (QLabel* p : {f.controls().clockPanel(), f.controls().lengthPanel()}) {
            const QFontMetrics metrics(p->font());
            EXPECT_GE(p->contentsRect().height(), metrics.height())
                << p->objectName().toStdString();
            EXPECT_GE(p->contentsRect().width(), metrics.horizontalAdvance(p->text()))
                << p->text().toStdString();
            EXPECT_TRUE(f.controls().statusBar()->rect().contains(p->geometry()));
        }
        f.controls().singleButton()->click();  // the texts of a run
    }
    EXPECT_GE(f.controls().statusBar()->height(), kv::dp(19));
    EXPECT_EQ(f.centralWidget()->height(), kv::dp(195));
    f.hide();
}

TEST_F(MainWindowTest, ApplyPressedTwiceBeforeATickAppliesOnce) {
    f.controls().continuousButton()->click();
    w.tick(3);
    ASSERT_EQ(w.samples(), 3u);
    w.form2.controls().applyButton()->click();
    w.form2.controls().applyButton()->click();
    w.tick();
    EXPECT_EQ(w.samples(), 0u) << "the applying tick empties the traces";
    w.tick();
    EXPECT_EQ(w.samples(), 1u) << "the next tick samples again";
    EXPECT_EQ(w.state.TimebasePending, 0);
}

TEST_F(MainWindowTest, SingleRunRecordsTheNumberOfClocksThenStops) {
    f.controls().singleButton()->click();
    w.tick(49);
    EXPECT_TRUE(f.controls().singleButton()->isChecked());
    w.tick();
    EXPECT_EQ(w.samples(), 50u);
    EXPECT_EQ(f.controls().traceRow(1)->caption().size(), 50);
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    EXPECT_FALSE(f.controls().singleButton()->isChecked());
    w.tick(5);
    EXPECT_EQ(w.samples(), 50u) << "the traces stay after a single run";
}

// Pressing the down button again runs its click (a run start) again; making a button down from
// code runs none.
TEST_F(MainWindowTest, RunGroupFollowsTheButtonGroupConvention) {
    f.controls().continuousButton()->click();
    w.tick(4);
    f.controls().continuousButton()->click();
    EXPECT_TRUE(f.controls().continuousButton()->isChecked());
    EXPECT_EQ(w.samples(), 0u) << "the run restarted";

    w.tick(4);
    f.controls().RunGroup->setDownButton(f.controls().singleButton());
    EXPECT_TRUE(f.controls().singleButton()->isChecked());
    EXPECT_FALSE(f.controls().continuousButton()->isChecked());
    EXPECT_EQ(w.samples(), 4u) << "no run start";

    f.controls().stopButton()->click();
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    w.tick(2);
    EXPECT_EQ(w.samples(), 4u) << "stopped";

    // Moving along the group with the arrow keys presses nothing.
    f.show();
    QApplication::setActiveWindow(&f);
    f.controls().stopButton()->setFocus();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(f.controls().stopButton(), key);
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    w.tick(2);
    EXPECT_EQ(w.samples(), 4u) << "no run started from the keyboard";
}

TEST_F(MainWindowTest, LampsFollowTheInputsUntilSwitchedOff) {
    w.setOutputs(true, false);  // DTR loops back to DCD (input 1) and DSR (input 2)
    w.tick();
    const std::array<QColor, 4> following{Qt::red, Qt::red, Qt::blue, Qt::blue};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lamps()[i]->fill(), following[i]) << "input " << i + 1;
    EXPECT_EQ(f.controls().lamp(1)->accessibleDescription(),
              QStringLiteral("Вх. 1: высокий уровень (красный)"));

    f.controls().lampsSwitch()->click();
    for (kv::Lamp* lamp : lamps()) EXPECT_EQ(lamp->fill(), QColor(Qt::yellow));
    w.setOutputs(false, true);
    w.tick(3);
    for (kv::Lamp* lamp : lamps()) EXPECT_EQ(lamp->fill(), QColor(Qt::yellow));
    EXPECT_EQ(f.controls().lamp(4)->accessibleDescription(),
              QStringLiteral("Вх. 4: светодиоды выключены (жёлтый)"));

    f.controls().lampsSwitch()->click();
    w.tick();
    const std::array<QColor, 4> rtsHigh{Qt::blue, Qt::blue, Qt::red, Qt::red};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lamps()[i]->fill(), rtsHigh[i]) << "input " << i + 1;
}

TEST_F(MainWindowTest, TriggeredRunWaitsForARisingEdgeOfInput4) {
    setClocks("10");
    f.controls().triggerSwitch()->click();
    f.controls().singleButton()->click();
    w.tick(5);
    EXPECT_EQ(w.samples(), 0u) << "armed, RI low";

    w.setOutputs(false, true);  // RTS loops back to RI (input 4)
    w.tick();
    EXPECT_EQ(w.samples(), 1u) << "the trigger sample";
    w.tick(10);
    EXPECT_EQ(w.samples(), 11u);
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
}

TEST_F(MainWindowTest, ChoosingAPortMakesTheNextTickReadItsUart) {
    f.controls().portItem(1)->trigger();
    EXPECT_TRUE(f.controls().portItem(1)->isChecked());
    EXPECT_FALSE(f.controls().portItem(2)->isChecked());
    EXPECT_EQ(w.state.PortNumber, 1);
    w.sim.clearAccessLog();
    w.tick();
    ASSERT_FALSE(w.sim.accessLog().empty());
    EXPECT_EQ(w.sim.accessLog().back().port, 0x3FE);

    f.controls().portItem(4)->trigger();
    w.sim.clearAccessLog();
    w.tick();
    EXPECT_EQ(w.sim.accessLog().back().port, 0x2EE);
}

TEST_F(MainWindowTest, MenuShowsTheOtherWindowsAndClosingOnlyHidesThem) {
    const std::pair<QAction*, QWidget*> items[] = {
        {f.controls().timebaseItem(), &w.form2},
        {f.controls().triggerItem(), &w.form4},
        {f.controls().outputLinesItem(), &w.outputLines}};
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
    QTimer::singleShot(0, &f, [this] { f.controls().exitItem()->trigger(); });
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
    const QRect title = bar->actionGeometry(f.controls().helpMenu()->menuAction());
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    EXPECT_TRUE(w.about.isVisible());
    f.controls().helpMenu()->hide();  // dismissed without choosing "О программе"
    EXPECT_TRUE(w.about.isVisible());
    w.about.controls().okButton()->click();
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
        f.controls().continuousButton()->click();
        tickAndTake(warmUp);
        const QMap<QObject*, QRegion> painted = tickAndTake(50);
        EXPECT_TRUE(painted.isEmpty()) << clocks << " clocks repainted " << names(painted);
    }

    w.setOutputs(true, false);  // inputs 1 and 2 go high
    const QMap<QObject*, QRegion> lampsChanged = tickAndTake(1);
    EXPECT_TRUE(lampsChanged.contains(f.controls().lamp(1)) &&
                lampsChanged.contains(f.controls().lamp(2)))
        << names(lampsChanged);
    for (QWidget* unchanged : std::initializer_list<QWidget*>{
             f.controls().lamp(3), f.controls().lamp(4), f.controls().traceRow(1),
             f.controls().traceRow(2), f.controls().traceRow(3), f.controls().traceRow(4),
             f.controls().clockPanel(), f.controls().lengthPanel()})
        EXPECT_FALSE(lampsChanged.contains(unchanged)) << unchanged->objectName().toStdString();

    // A run started again: the traces change, the status bar keeps its texts.
    setClocks("65535");
    f.controls().continuousButton()->click();
    tickAndTake(5);
    f.controls().continuousButton()->click();
    const QMap<QObject*, QRegion> restarted = log.take();
    EXPECT_TRUE(restarted.contains(f.controls().traceRow(1))) << names(restarted);
    EXPECT_FALSE(restarted.contains(f.controls().clockPanel()) ||
                 restarted.contains(f.controls().lengthPanel()))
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
    const std::pair<QLabel*, int> marks[] = {{f.controls().scaleMark(1), 10},
                                             {f.controls().scaleMark(2), 20},
                                             {f.controls().scaleMark(3), 30},
                                             {f.controls().scaleMark(4), 40},
                                             {f.controls().scaleMark(5), 50}};
    const int cell = f.controls().traceRow(1)->cellWidth();
    for (auto [mark, sample] : marks) {
        EXPECT_EQ(mark->text(), QString::number(sample));
        const int cellCentre = f.controls().traceRow(1)->x() + (sample - 1) * cell + cell / 2;
        EXPECT_NEAR(mark->geometry().center().x(), cellCentre, 1) << sample;
        EXPECT_LT(sample * cell, f.controls().traceRow(1)->width())
            << "the mark's sample is in view";
    }
}

// As designed, a row holds 58 samples: a cell is a 58th of the row, and the 58th sample is drawn
// whole.
TEST_F(MainWindowTest, FiftyEightSamplesFitATraceRow) {
    for (kv::TraceRow* row :
         {f.controls().clockRow(), f.controls().traceRow(1), f.controls().traceRow(2),
          f.controls().traceRow(3), f.controls().traceRow(4)})
        EXPECT_EQ(row->cellWidth(), row->width() / 58) << row->objectName().toStdString();

    w.setOutputs(true, true);  // every input high
    setClocks("100");
    f.controls().singleButton()->click();
    w.tick(58);
    QImage image(f.controls().traceRow(1)->size(), QImage::Format_RGB32);
    f.controls().traceRow(1)->render(&image);
    const int left = f.controls().traceRow(1)->cellLeft(57);
    const int right = left + f.controls().traceRow(1)->cellWidth();
    ASSERT_LE(right, image.width());
    int inked = 0;
    for (int x = left; x < right; ++x)
        for (int y = 0; y < image.height() / 2; ++y)
            if (qGreen(image.pixel(x, y)) > 128) {
                ++inked;
                break;
            }
    EXPECT_GE(inked, f.controls().traceRow(1)->cellWidth() - 1)
        << "the 58th sample's line spans its cell";
}

// A screen reader hears each trace under its input's name, and what it holds: the number of
// samples and the level of the last one.
TEST_F(MainWindowTest, TracesReachAScreenReader) {
    const std::pair<kv::TraceRow*, const char*> rows[] = {{f.controls().traceRow(1), "Вх. 1"},
                                                          {f.controls().traceRow(2), "Вх. 2"},
                                                          {f.controls().traceRow(3), "Вх. 3"},
                                                          {f.controls().traceRow(4), "Вх. 4"}};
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
    f.controls().continuousButton()->click();
    w.tick(3);
    EXPECT_EQ(description(f.controls().traceRow(1)),
              QStringLiteral("Отсчётов: 3; последний: высокий уровень"));
    EXPECT_EQ(description(f.controls().traceRow(3)),
              QStringLiteral("Отсчётов: 3; последний: низкий уровень"));
    w.setOutputs(false, true);  // RTS loops back to inputs 3 and 4
    w.tick();
    EXPECT_EQ(description(f.controls().traceRow(2)),
              QStringLiteral("Отсчётов: 4; последний: низкий уровень"));
    EXPECT_EQ(description(f.controls().traceRow(4)),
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
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.controls().lamp(2))->text(QAccessible::Name),
              QStringLiteral("Индикатор Вх. 2"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(f.controls().traceRow(3))->text(QAccessible::Name),
        QStringLiteral("Вх. 3"));
}

}  // namespace

// The sampling thread's ticks reach the window a display frame at a time: a 1 ms single run of
// 1,000 clocks wakes the GUI thread at most about 60 times, yet every tick's cell is in the
// rows, the sweep ends after exactly its 1,000 clocks and the lamps show the last level.
TEST_F(MainWindowTest, SampledTicksAreShownAFrameAtATime) {
    setClocks("1000");
    f.controls().singleButton()->click();
    QString expected;
    bool high = false;
    for (int i = 0; i < 1000; ++i) {
        if (i % 7 == 0) {
            high = !high;
            w.setOutputs(high, false);  // DTR, looped back to input 1
        }
        expected += high ? QStringLiteral("¯") : QStringLiteral("_");
        w.clock.advanceMs(1);
        f.samplingThreadTick();
        QCoreApplication::processEvents();
    }
    // The last ticks wait for the next frame, which the next tick brings.
    w.clock.advanceMs(20);
    f.samplingThreadTick();
    QCoreApplication::processEvents();

    EXPECT_LE(f.sampledFrames(), 62);
    EXPECT_GE(f.sampledFrames(), 55);
    EXPECT_EQ(w.samples(), 1000u);
    EXPECT_EQ(f.controls().traceRow(1)->caption(), expected);
    EXPECT_EQ(f.controls().traceRow(2)->caption(), expected) << "DSR follows DTR too";
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    EXPECT_EQ(lamps()[0]->fill(), high ? QColor(255, 0, 0) : QColor(0, 0, 255));
    EXPECT_EQ(f.engine().record().size(), 1000u);
    EXPECT_EQ(f.engine().record().at(999).timeNs, 1000 * 1'000'000) << "read at its own tick";
}

// The sampling thread decides the end of a sweep itself: with the window not drawing (its
// thread held up), a 40-clock single run still takes exactly 40 samples and the ticks after
// it see "Стоп" at once; the window shows it all at its next frame.
TEST_F(MainWindowTest, TheSweepEndsOnTheSamplingThreadWhileTheWindowWaits) {
    setClocks("40");
    f.controls().singleButton()->click();
    QString expected;
    bool high = false;
    for (int i = 0; i < 60; ++i) {  // no event is handled meanwhile
        if (i % 7 == 0) {
            high = !high;
            w.setOutputs(high, false);
        }
        if (i < 40) expected += high ? QStringLiteral("¯") : QStringLiteral("_");
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    EXPECT_EQ(w.samples(), 40u);
    EXPECT_EQ(f.engine().record().size(), 40u);
    EXPECT_EQ(f.analyzerView().runButtonDown(), kv::RunButton::Stop) << "the engine's next tick";
    EXPECT_TRUE(f.controls().singleButton()->isChecked()) << "not drawn yet";
    EXPECT_EQ(f.controls().traceRow(1)->caption(), QString());

    QCoreApplication::processEvents();
    EXPECT_EQ(f.sampledFrames(), 1);
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    EXPECT_EQ(f.controls().traceRow(1)->caption(), expected);
    const kv::CaptureRecord& shown = f.record();
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown.at(0).timeNs, 1 * 1'000'000) << "each read at its own tick";
    EXPECT_EQ(shown.at(39).timeNs, 40 * 1'000'000);
    EXPECT_EQ(lamps()[0]->fill(), high ? QColor(255, 0, 0) : QColor(0, 0, 255))
        << "the last tick's level, after the sweep";
}

// The run the user starts before the window showed the end of the one before is not stopped by
// that end when it is drawn.
TEST_F(MainWindowTest, ARunStartedBeforeTheFrameIsNotStoppedByTheOneBefore) {
    setClocks("5");
    f.controls().singleButton()->click();
    for (int i = 0; i < 8; ++i) {
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    f.controls().singleButton()->click();  // still shown down: started again
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.controls().singleButton()->isChecked());
    w.clock.advanceMs(1);
    f.samplingThreadTick();
    EXPECT_EQ(w.samples(), 1u) << "the new run samples";
}

// Nothing shown changes while the run is stopped and the inputs are quiet: the window's thread
// is not woken at all; a change of an input wakes it once, at the frame.
TEST_F(MainWindowTest, QuietStoppedTicksWakeNothing) {
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            w.clock.advanceMs(1);
            f.samplingThreadTick();
            QCoreApplication::processEvents();
        }
    };
    ticks(5);  // the lamps' first colours
    const int frames = f.sampledFrames();
    ticks(200);
    EXPECT_EQ(f.sampledFrames(), frames);
    w.setOutputs(true, false);
    ticks(40);
    EXPECT_EQ(f.sampledFrames(), frames + 1);
    EXPECT_EQ(lamps()[0]->fill(), QColor(255, 0, 0));
}

// A shown viewer follows the analyzer's record as the window's frames bring it, and keeps no
// timer of its own running once nothing changes.
TEST_F(MainWindowTest, AShownViewerFollowsTheRecordAtTheFramesAndPollsNothing) {
    kv::RecordWindow viewer(f.record());
    f.setRecordWindow(&viewer);
    viewer.show();
    const auto running = [&viewer] {
        int n = 0;
        for (const QTimer* t : viewer.findChildren<QTimer*>()) n += t->isActive() ? 1 : 0;
        return n;
    };
    setClocks("100");
    f.controls().singleButton()->click();
    for (int i = 0; i < 130; ++i) {
        w.clock.advanceMs(1);
        f.samplingThreadTick();
        QCoreApplication::processEvents();
    }
    w.clock.advanceMs(20);
    f.samplingThreadTick();
    EXPECT_TRUE(
        kv::test::pumpUntil([&] { return viewer.controls().Lanes->samples()->size() == 100; }));
    EXPECT_TRUE(kv::test::pumpUntil([&] { return running() == 0; })) << "it settles";
    kv::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(running(), 0) << "nothing polls while nothing changes";
    f.setRecordWindow(nullptr);
}

// A trigger decided on the sampling thread: the batch a frame shows starts with the trigger
// sample, its sweep says so, and the lamps show the level of the last tick, not the first.
TEST_F(MainWindowTest, ATriggeredBatchShowsTheTriggerSampleAndTheLastLevel) {
    w.form4.controls().sourceButton(kv::TriggerSource::Input1)->click();
    f.controls().triggerSwitch()->click();
    setClocks("10");
    f.controls().singleButton()->click();
    const bool levels[] = {false, false, true, true, false, true, true,
                           true,  true,  true, true, true,  true, false};
    for (bool high : levels) {
        w.setOutputs(high, false);
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sampledFrames(), 1);
    // The rising edge at the third tick opens the capture: it and the ten clocks after it.
    EXPECT_EQ(f.controls().traceRow(1)->caption(), QStringLiteral("¯¯_¯¯¯¯¯¯¯¯"));
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    const kv::CaptureRecord& shown = f.record();
    ASSERT_EQ(shown.size(), 11u);
    const kv::Sweep& sweep = shown.sweep(shown.endSweep() - 1);
    EXPECT_EQ(sweep.triggerSample(), std::optional<std::uint64_t>(shown.firstSample()));
    EXPECT_EQ(shown.at(shown.firstSample()).timeNs, 3 * 1'000'000);
    EXPECT_EQ(lamps()[0]->fill(), QColor(0, 0, 255)) << "the last tick read a low level";
}

// A new clock asked for by a tick on the sampling thread: its timer is restarted by the window,
// and until then the old clock's ticks never happened.
TEST_F(MainWindowTest, AClockChangeWhileRunningVoidsTheOldClocksTicks) {
    f.controls().continuousButton()->click();
    for (int i = 0; i < 5; ++i) {
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    w.form2.controls().clockPeriodField()->setText(QStringLiteral("20"));
    w.form2.controls().applyButton()->click();
    for (int i = 0; i < 4; ++i) {  // the first applies the clock, the rest are the old clock's
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    EXPECT_EQ(w.samples(), 0u) << "emptied, and nothing of the old clock after it";
    QCoreApplication::processEvents();
    EXPECT_EQ(f.controls().samplingTimer()->Interval(), 20);
    EXPECT_EQ(f.controls().samplingTimer()->Resolution(), 20);
    EXPECT_EQ(panel(0), QStringLiteral("Такт = 20 мс"));
    EXPECT_EQ(f.controls().traceRow(1)->caption(), QString());
    w.clock.advanceMs(20);
    f.samplingThreadTick();
    EXPECT_EQ(w.samples(), 1u) << "the new clock's ticks run";
    QCoreApplication::processEvents();
    const kv::CaptureRecord& shown = f.record();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.sweep(shown.endSweep() - 1).settings.clockPeriodMs, 20);
    EXPECT_EQ(shown.sweep(shown.firstSweep()).settings.clockPeriodMs, 100);
}

// A failure of a tick on the sampling thread is raised on the GUI thread in the boundary of a
// tick: a failure that recurs on every tick opens its box once, whatever the frames batch.
TEST_F(MainWindowTest, ASamplingThreadFailureOpensItsBoxOnce) {
    f.controls().continuousButton()->click();
    w.form2.controls().clockPeriodField()->setText(QStringLiteral("0"));
    w.form2.controls().applyButton()->click();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            w.clock.advanceMs(1);
            f.samplingThreadTick();
        }
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(w.errorBoxes.size(), 1u);
    EXPECT_NE(w.errorBoxes[0].find("0"), std::string::npos) << w.errorBoxes[0];
    EXPECT_FALSE(f.recurringFailureText().isEmpty());
}

// What the user does comes after every tick read before it, even within a frame: the ticks
// waiting for their frame run first, under the settings they were read with.
TEST_F(MainWindowTest, AUserActionRunsTheTicksReadBeforeIt) {
    f.show();
    f.controls().continuousButton()->click();
    for (int i = 0; i < 6; ++i) {
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    QCoreApplication::processEvents();  // the first tick's wake: one frame, then a wait
    for (int i = 0; i < 5; ++i) {
        w.clock.advanceMs(1);
        f.samplingThreadTick();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sampledFrames(), 1);
    QTest::mouseClick(f.controls().stopButton(), Qt::LeftButton);
    EXPECT_TRUE(f.controls().stopButton()->isChecked());
    EXPECT_EQ(w.samples(), 11u) << "every tick before the click was recorded";
    w.clock.advanceMs(20);
    f.samplingThreadTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.samples(), 11u) << "and none after it";
}
