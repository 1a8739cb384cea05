/*
 * Drives the pattern editor through its controls, found by object name, and judges the outcome by
 * the table, the labels, the bytes written to the simulated modem control register and the
 * patterns kept in settings. The fixture builds the output lines window first and the editor on
 * top of it, and both work on one fake clock, one register log and one list of recorded error
 * boxes. A pattern moves on only by hand: a test notes the clock, presses start, then has tickAt
 * advance the clock and run the pacing timer's tick. The register log and the box list grow
 * through a test unless it clears them, so later checks see earlier entries too.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/clock.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/engine/pattern/pattern_presets.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/simulated_channel.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_window.h"
#include "tests/generator/fakes.h"
#include "tests/support/keyboard_walk.h"
#include "tests/support/unexpected_boxes.h"
#include "tests/ui_generator/simulated_outputs.h"

using namespace kv::output_lines;

using namespace kv;

namespace {

// COM2's base 0x2F8 plus 4. In the bytes expected below bit 0 is DTR and bit 1 is RTS, while bit 3
// (OUT2) stays set: 0x09 is DTR alone, 0x0A is RTS alone, 0x0B is both.
constexpr std::uint16_t kCom2Mcr = 0x2FC;
// Used directly as column indices of StepTable, so the order must be that of the table's columns.
enum Column { kDtr, kRts, kDuration, kPlanned, kActual, kLate };

// The output lines window and the pattern editor on the simulated COM2, time on a fake clock,
// the settings in a folder of the test's own.
struct PatternEditor : ::testing::Test, test::SimulatedOutputs {
    QTemporaryDir settingsDir;
    std::unique_ptr<TForm3> outputs;
    std::unique_ptr<PatternWindow> editor;

    // The settings path goes first: QSettings objects take it when they are created, and the
    // editor lists the saved patterns while it is built. The log is cleared last, so that writes()
    // holds nothing from building the windows.
    PatternEditor() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        outputs = std::make_unique<TForm3>(state, uart, comm);
        guarded([this] { outputs->FormCreate(); });
        editor = std::make_unique<PatternWindow>(*outputs, uart, clock);
        regs.clearAccessLog();
    }
    // The editor was built on a reference to the output lines window, so it has to go first.
    ~PatternEditor() override {
        editor.reset();
        outputs.reset();
    }

    // Looks in the editor, then in the output lines window, so a name present in both means the
    // editor's control. A missing name is recorded as a failure and null is returned; the helpers
    // below use the result unchecked.
    template <class T>
    T* find(const char* name) {
        T* control = editor->findChild<T*>(QLatin1String(name));
        if (!control) control = outputs->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // QAbstractButton::click() does nothing on a disabled button, so such a click shows up only in
    // the checks that follow it.
    void click(const char* name) { find<QAbstractButton>(name)->click(); }
    bool down(const char* name) { return find<SpeedButton>(name)->isChecked(); }
    void setText(const char* text) {
        find<QPlainTextEdit>("PatternText")->setPlainText(QString::fromUtf8(text));
    }
    QString text() { return find<QPlainTextEdit>("PatternText")->toPlainText(); }
    QString label(const char* name) { return find<QLabel>(name)->text(); }
    QTableWidget* table() { return find<QTableWidget>("StepTable"); }
    // The item's own text, without the column's delegate. The row must exist and have an item in
    // that column, as the pointer is not checked.
    QString cell(int row, int column) { return table()->item(row, column)->text(); }
    // A cell as the table paints it: through its column's delegate, in the table's locale.
    QString shown(int row, int column) {
        const QModelIndex index = table()->model()->index(row, column);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(table()->itemDelegateForIndex(index));
        return delegate->displayText(index.data(Qt::DisplayRole), table()->locale());
    }
    // Gives what was written since the log was last cleared, not since the previous call.
    std::vector<std::uint8_t> writes() const { return test::writesTo(regs, kCom2Mcr); }
    // The pacing timer's tick at a moment after the start, late by some microseconds.
    void tickAt(std::int64_t startNs, std::int64_t ms, std::int64_t lateUs = 0) {
        // Moments count from startNs, not from the previous tick: after a tick at 50 ms,
        // tickAt(start, 100, 20) advances the clock by 50.020 ms. Calls must therefore go forward
        // in time.
        clock.advanceNs(startNs + ms * 1'000'000 + lateUs * 1000 - clock.nowNs());
        editor->controls().PatternTimer->runTickNow();
    }
};

}  // namespace

TEST_F(PatternEditor, ArbitraryButtonsOpenTheEditorAndChangeNothingElse) {
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Произвольный сигнал на DTR и RTS"));
    click(kSquareWaveButtons[0]);  // output 2's square wave runs
    for (const char* name : {kFreeButtons[0], kFreeButtons[1]}) {
        // Hidden again before each click, so that the second button has to show the editor by
        // itself.
        editor->hide();
        // Drops the writes of the running square wave's start, leaving the log to the click under
        // test.
        regs.clearAccessLog();
        click(name);
        EXPECT_TRUE(down(name)) << name;
        EXPECT_TRUE(editor->isVisible()) << name;
        EXPECT_TRUE(find<TcsHiResTimer>(kToggleTimers[0])->Enabled()) << name;
        EXPECT_TRUE(regs.accessLog().empty()) << name;
    }
    EXPECT_FALSE(editor->player().playing());
    EXPECT_EQ(label("PlayStatus"), QStringLiteral("Не запущен"));
}

TEST_F(PatternEditor, StartingTakesBothLinesAndShowsEachStepsTiming) {
    click(kSquareWaveButtons[1]);  // output 3's square wave runs until the pattern starts
    click(kFreeButtons[0]);
    setText("DTR=1 RTS=0 100; DTR=0 RTS=1 50");
    // Taken before the click; the fake clock stands still during it, so this is also the moment
    // when step 1 begins.
    const std::int64_t start = clock.nowNs();
    click("StartButton");
    EXPECT_FALSE(find<TcsHiResTimer>(kToggleTimers[1])->Enabled());
    EXPECT_TRUE(down(kFreeButtons[0]));
    EXPECT_TRUE(down(kFreeButtons[1]));
    // Both levels of step 1 go out in a single write: DTR 1 and RTS 0 give 0x09.
    EXPECT_EQ(writes(), std::vector<std::uint8_t>{0x09});
    auto* pacing = find<TcsHiResTimer>("PatternTimer");
    EXPECT_TRUE(pacing->Enabled());
    // Ticks 50 ms apart meet both step boundaries, at 100 and 150 ms.
    EXPECT_EQ(pacing->Interval(), 50);

    // Falls in the middle of step 1 and must add no write; step 2 begins with the next tick, 20 µs
    // late.
    tickAt(start, 50);
    tickAt(start, 100, 20);
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x09, 0x0A}));
    EXPECT_EQ(label("PlayStatus"),
              QStringLiteral("Идёт: проход 1, шаг 2 из 2; наибольшее опоздание шага 20 мкс"));
    // The planned moment is the sum of the durations before the step, in milliseconds. The actual
    // one adds the 20 µs as 0,020 ms, and the lateness column is in microseconds.
    EXPECT_EQ(cell(1, kPlanned), QStringLiteral("100"));
    EXPECT_EQ(cell(1, kActual), QStringLiteral("100,020"));
    EXPECT_EQ(cell(1, kLate), QStringLiteral("20"));
    // The end is counted from the plan, 100 + 50 ms, not from the late start of step 2, which
    // would put it at 150.020 ms and leave the timer running here.
    tickAt(start, 150);
    EXPECT_FALSE(pacing->Enabled());
    EXPECT_EQ(label("PlayStatus"), QStringLiteral("Выполнен; наибольшее опоздание шага 20 мкс"));
    EXPECT_EQ(state.ModemControl, 0x0A);  // where the last step put the lines
    EXPECT_TRUE(boxes.empty());
}

// Whatever the locale, the table's numbers read alike: digits without group separators, and the
// actual moments with the decimal separator of the output lines window's frequency.
TEST_F(PatternEditor, EveryNumberOfTheTableIsWrittenOneWay) {
    const struct {
        QLocale locale;
        const char* frequency;
        const char* first;
        const char* second;
    } cases[] = {
        {QLocale::c(), "28.800 Гц", "0.000", "12000.020"},
        {QLocale(QLocale::Russian, QLocale::Russia), "28,800 Гц", "0,000", "12000,020"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "28.800 Гц", "0.000", "12000.020"},
        {QLocale(QLocale::German, QLocale::Germany), "28,800 Гц", "0,000", "12000,020"},
    };
    for (const auto& c : cases) {
        const std::string name = c.locale.name().toStdString();
        QLocale::setDefault(c.locale);
        // The windows are made anew for each locale, as a widget takes the default locale when it
        // is created. The editor goes before the window it refers to is replaced.
        editor.reset();
        outputs = std::make_unique<TForm3>(state, uart, comm);
        guarded([this] { outputs->FormCreate(); });
        editor = std::make_unique<PatternWindow>(*outputs, uart, clock);
        // One step up on a digit picker gives the frequency label a fraction, and with it a
        // decimal separator to compare with the table's.
        find<UpDown>(kDigitPickers[1])->findChild<QToolButton*>(QStringLiteral("up"))->click();
        EXPECT_EQ(label(kFrequencyLabel), QString::fromUtf8(c.frequency)) << name;

        // Five-digit durations, because a locale's group separators would show in them, as in
        // 12,000 for the United States.
        setText("DTR=1 RTS=0 12000; DTR=0 RTS=1 25000");
        const std::int64_t start = clock.nowNs();
        click("StartButton");
        tickAt(start, 12000, 20);
        const char* const expected[2][6] = {{"1", "0", "12000", "0", c.first, "0"},
                                            {"0", "1", "25000", "12000", c.second, "20"}};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 6; ++column)
                EXPECT_EQ(shown(row, column).toStdString(), expected[row][column])
                    << name << ", row " << row << ", column " << column;
        // Step 2 would last until 37000 ms, so the pattern is still playing and is stopped before
        // the next case replaces the windows.
        click("StopButton");
    }
    // The default locale belongs to the whole process. RussianUser sets it once before the tests,
    // so it is put back here for those that run after this one.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PatternEditor, ALevelButtonTakesTheLinesBackAndOutputOneKeepsThePatternsLevels) {
    setText("DTR=1 RTS=1 10");
    click("StartButton");
    // Output 1's start re-asserts the lines as the pattern holds them, not from the "1"
    // buttons, which are up.
    click(kSingleTrainButton);
    // The first byte is the pattern's start, the second output 1's; a level taken from the buttons
    // would have cleared bits in the second.
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x0B, 0x0B}));
    click(kStopButton);

    find<QCheckBox>("RepeatCheck")->setChecked(true);
    setText("DTR=1 RTS=0 10; DTR=0 RTS=1 10");
    click("StartButton");
    click(kHighButtons[1]);  // "1" of output 3: DTR follows output 2's "1" button, which is up
    EXPECT_FALSE(editor->player().playing());
    EXPECT_FALSE(find<TcsHiResTimer>("PatternTimer")->Enabled());
    // RTS comes from the "1" just pressed and DTR falls to 0, giving 0x0A instead of the 0x09 of
    // the pattern's first step.
    EXPECT_EQ(writes().back(), 0x0A);
    EXPECT_TRUE(down(kFreeButtons[0]));
    click(kSingleTrainButton);
    EXPECT_EQ(writes().back(), 0x0A);  // from the buttons again
    click(kStopButton);
    click("StopButton");
    // No tick was run, so the pattern never left step 1. Only the beginning of the status is
    // compared.
    EXPECT_TRUE(label("PlayStatus").startsWith(QStringLiteral("Остановлен на шаге 1 из 2;")));
}

TEST_F(PatternEditor, TableAndTextFollowEachOther) {
    // Step 2 names no DTR and so keeps the 1 of step 1, which the table shows as a checked box.
    setText("DTR=1 RTS=0 100; RTS=1 50");
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(table()->item(1, kDtr)->checkState(), Qt::Checked);
    EXPECT_EQ(table()->item(1, kRts)->checkState(), Qt::Checked);
    EXPECT_EQ(cell(1, kDuration), QStringLiteral("50"));
    EXPECT_EQ(cell(1, kPlanned), QStringLiteral("100"));
    EXPECT_EQ(label("TextStatus"), QStringLiteral("2 шага, 150 мс"));

    // An edit in the table writes the whole text again with both levels spelled out in each step,
    // so step 2 no longer leans on step 1 for its DTR.
    table()->item(0, kRts)->setCheckState(Qt::Checked);
    EXPECT_EQ(text(), QStringLiteral("DTR=1 RTS=1 100; DTR=1 RTS=1 50"));
    EXPECT_EQ(cell(0, kRts), QStringLiteral("1"));
    table()->item(0, kDuration)->setData(Qt::EditRole, 30);
    EXPECT_EQ(text(), QStringLiteral("DTR=1 RTS=1 30; DTR=1 RTS=1 50"));
    // A new duration moves the planned moments of the steps after it, here from 100 to 30.
    EXPECT_EQ(cell(1, kPlanned), QStringLiteral("30"));

    table()->setCurrentCell(0, kDuration);
    // The new step is a copy of the current one, placed below it and made current. The total
    // becomes 30 + 30 + 50 = 110 ms.
    click("AddStepButton");
    EXPECT_EQ(text(), QStringLiteral("DTR=1 RTS=1 30; DTR=1 RTS=1 30; DTR=1 RTS=1 50"));
    EXPECT_EQ(table()->currentRow(), 1);
    EXPECT_EQ(label("TextStatus"), QStringLiteral("3 шага, 110 мс"));
    // Nothing is selected between the clicks: a removal has to leave a current row for the next
    // one, until the table is empty.
    for (int i = 0; i < 3; ++i) click("RemoveStepButton");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(label("TextStatus"), QStringLiteral("В шаблоне нет ни одного шага"));
    // With no step to copy, the button adds both lines at 0 for 100 ms.
    click("AddStepButton");
    EXPECT_EQ(text(), QStringLiteral("DTR=0 RTS=0 100"));
}

TEST_F(PatternEditor, BadTextIsNamedByItsStepAndLeavesThePlayingPatternAlone) {
    editor->loadPreset("antiphase");
    EXPECT_TRUE(find<QCheckBox>("RepeatCheck")->isChecked());
    click("StartButton");
    ASSERT_TRUE(editor->player().playing());
    // A copy, to compare with the player's pattern after the refused start.
    const Pattern playing = editor->player().pattern();

    setText("DTR=1 RTS=0 10; DTR=3 5");
    const QString message = QStringLiteral("Шаг 2: уровень DTR «3»: должно быть 0 или 1");
    EXPECT_EQ(label("TextStatus"), message);
    EXPECT_EQ(table()->rowCount(), 2);  // the last steps that parsed
    // The refused text gives its second step 5, so 10 shows that the row still belongs to the
    // preset.
    EXPECT_EQ(cell(1, kDuration), QStringLiteral("10"));
    click("StartButton");
    // Typing bad text only changes the label; the box comes from pressing start, with the same
    // message and a full stop.
    EXPECT_EQ(boxes, std::vector<std::string>{message.toStdString() + "."});
    EXPECT_TRUE(editor->player().playing());
    EXPECT_EQ(editor->player().pattern(), playing);
    // The one write is the first start's; the refused one did not touch the lines.
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(PatternEditor, EveryPresetLoadsIntoTheEditor) {
    auto* box = find<QComboBox>("PresetBox");
    // At least as many, since saved patterns are listed too. The presets come first, in their own
    // order, so their indices match.
    ASSERT_GE(box->count(), static_cast<int>(patternPresets().size()));
    for (std::size_t i = 0; i < patternPresets().size(); ++i) {
        const PatternPreset& preset = patternPresets()[i];
        EXPECT_EQ(box->itemText(static_cast<int>(i)).toStdString(), preset.title);
        editor->loadPreset(preset.name);
        EXPECT_EQ(text().toStdString(), preset.text);
        EXPECT_EQ(find<QCheckBox>("RepeatCheck")->isChecked(), preset.playback == Playback::Repeat);
        EXPECT_FALSE(find<QPushButton>("DeleteButton")->isEnabled());
    }
}

TEST_F(PatternEditor, TheUsersPatternsAreKeptBetweenRuns) {
    click("SaveButton");
    EXPECT_EQ(boxes, std::vector<std::string>{"Введите имя, под которым сохранить шаблон."});
    // The spaces around the name are dropped on saving, as the list and the reloaded name below
    // show.
    find<QLineEdit>("NameEdit")->setText(QStringLiteral("  Радио  "));
    // A line break separates steps as a semicolon does, and step 2 keeps DTR from step 1. After
    // reloading, the text comes back on one line with both levels written.
    setText("DTR=0 RTS=1 300\nRTS=0 700");
    find<QCheckBox>("RepeatCheck")->setChecked(true);
    click("SaveButton");
    EXPECT_TRUE(QFileInfo::exists(settingsDir.path() + QStringLiteral("/kvillar/kvillar.conf")));
    EXPECT_EQ(find<QComboBox>("PresetBox")->currentText(), QStringLiteral("Радио"));
    EXPECT_TRUE(find<QPushButton>("DeleteButton")->isEnabled());

    // The next run lists it, as written from the steps.
    editor = std::make_unique<PatternWindow>(*outputs, uart, clock);
    auto* box = find<QComboBox>("PresetBox");
    const int index = box->findText(QStringLiteral("Радио"));
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit box->activated(index);
    EXPECT_EQ(text(), QStringLiteral("DTR=0 RTS=1 300; DTR=0 RTS=0 700"));
    EXPECT_TRUE(find<QCheckBox>("RepeatCheck")->isChecked());
    EXPECT_EQ(find<QLineEdit>("NameEdit")->text(), QStringLiteral("Радио"));

    // Saved again under the same name it is replaced; deleted it is gone for good.
    setText("DTR=1 RTS=1 5");
    click("SaveButton");
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    ASSERT_EQ(loadSavedPatterns(settings).size(), 1u);
    EXPECT_EQ(loadSavedPatterns(settings)[0].text, QStringLiteral("DTR=1 RTS=1 5"));
    click("DeleteButton");
    settings.sync();
    EXPECT_TRUE(loadSavedPatterns(settings).empty());
    editor = std::make_unique<PatternWindow>(*outputs, uart, clock);
    EXPECT_LT(find<QComboBox>("PresetBox")->findText(QStringLiteral("Радио")), 0);
    // The only box is the one about the empty name at the start; saving over an existing name and
    // deleting raised none.
    EXPECT_EQ(boxes.size(), 1u);
}

// A preset's title is not a name to save under: the list would show two entries alike, and the
// user's one could not be told from the preset. Refused, it leaves the saved patterns, the list
// and the edited pattern as they were.
TEST_F(PatternEditor, APresetsTitleIsRefusedAsAName) {
    find<QLineEdit>("NameEdit")->setText(QStringLiteral("Радио"));
    setText("DTR=0 RTS=1 300");
    click("SaveButton");
    ASSERT_TRUE(boxes.empty());
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    const std::vector<SavedPattern> saved = loadSavedPatterns(settings);
    ASSERT_EQ(saved.size(), 1u);
    auto* box = find<QComboBox>("PresetBox");
    QStringList listed;
    for (int i = 0; i < box->count(); ++i) listed << box->itemText(i);

    for (const PatternPreset& preset : patternPresets()) {
        const QString title = QString::fromStdString(preset.title);
        // The padded spelling is tried as well: since names are trimmed, it would otherwise get
        // past a comparison with the titles.
        for (const QString& typed : {title, QStringLiteral("  ") + title + QStringLiteral(" ")}) {
            boxes.clear();
            find<QLineEdit>("NameEdit")->setText(typed);
            // Differs from the saved "DTR=0 RTS=1 300", so an overwritten pattern would show in
            // the comparison below.
            setText("DTR=1 RTS=1 5");
            click("SaveButton");
            EXPECT_EQ(boxes, std::vector<std::string>{"Имя «" + preset.title +
                                                      "» занято готовым шаблоном: выберите "
                                                      "другое."});
            settings.sync();
            EXPECT_EQ(loadSavedPatterns(settings), saved) << preset.title;
            QStringList now;
            for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
            EXPECT_EQ(now, listed) << preset.title;
            EXPECT_EQ(box->currentText(), QStringLiteral("Радио")) << preset.title;
            EXPECT_EQ(text(), QStringLiteral("DTR=1 RTS=1 5")) << preset.title;
            // The name stays exactly as typed, spaces included.
            EXPECT_EQ(find<QLineEdit>("NameEdit")->text(), typed) << preset.title;
        }
    }
}

TEST_F(PatternEditor, UsableFromTheKeyboardAlone) {
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        // Only the editor's direct children that can take focus need a name; the inner parts of
        // compound controls and separate windows are passed over.
        if (w->focusPolicy() == Qt::NoFocus || w->isWindow() || !w->parentWidget() ||
            w->parentWidget() != editor.get())
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    using test::type;
    // A fatal failure inside a helper returns only from the helper; the macro ends the test too,
    // as the key presses below rely on this order.
    ASSERT_NO_FATAL_FAILURE(test::expectTabChain(
        editor.get(),
        {find<QWidget>("PresetBox"), find<QWidget>("StepTable"), find<QWidget>("AddStepButton"),
         find<QWidget>("RemoveStepButton"), find<QWidget>("PatternText"), find<QWidget>("NameEdit"),
         find<QWidget>("SaveButton"), find<QWidget>("RepeatCheck"), find<QWidget>("StartButton"),
         find<QWidget>("StopButton")}));

    // A step's level toggled with Space in the table, a text typed, then Пуск pressed.
    table()->setFocus(Qt::TabFocusReason);
    table()->setCurrentCell(0, kRts);
    type(Qt::Key_Space);
    EXPECT_EQ(text(), QStringLiteral("DTR=1 RTS=1 100; DTR=0 RTS=0 100"));
    find<QWidget>("PatternText")->setFocus(Qt::TabFocusReason);
    // Selects the whole text, so that the typed step replaces it instead of being added to it.
    type(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("DTR=0 RTS=1 25"));
    EXPECT_EQ(label("TextStatus"), QStringLiteral("1 шаг, 25 мс"));
    // Four steps along the chain: NameEdit, SaveButton, RepeatCheck, StartButton. One more Tab
    // below reaches StopButton.
    for (int i = 0; i < 4; ++i) type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>("StartButton"));
    type(Qt::Key_Space);
    EXPECT_TRUE(editor->player().playing());
    EXPECT_EQ(writes(), std::vector<std::uint8_t>{0x0A});
    type(Qt::Key_Tab);
    type(Qt::Key_Space);
    EXPECT_FALSE(editor->player().playing());
    EXPECT_TRUE(boxes.empty());
}
