/*
 * Shows a dialog where a pattern of DTR and RTS levels is edited as text or as a table, saved
 * under a name and played. edited_ holds the last steps that parsed, and both views follow it:
 * typing goes through checkText() to fillTable(), a changed cell through tableEdited() to
 * rewriteText(), with signals blocked so that one view does not set off the other. Start hands the
 * parsed text to player_, which PatternTimer drives, while refresh_ polls from the GUI thread to
 * draw progress and settle the end. showPlay(), settlePlay() and heldStep() take instrumentLock()
 * to read what the timer's thread writes.
 */
#include "generator/ui/pattern_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "core/clock.h"
#include "core/instrument_lock.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"
#include "core/text_convert.h"
#include "generator/engine/pattern/pattern_presets.h"
#include "generator/engine/pattern/pattern_text.h"

namespace kv {

namespace {

// kPlanned, kActual and kLate must stay adjacent and in this order: showTimings() loops from the
// first to the last and uses the distance from kPlanned as an index. The header labels in
// buildControls() follow the same order, and kColumns is the count.
enum Column { kDtr, kRts, kDuration, kPlanned, kActual, kLate, kColumns };

// While a pattern plays, its table and status are shown anew at most this often: a tick is
// cheap, a repaint is not.
constexpr std::int64_t kShowEveryNs = 100'000'000;
// How often the window looks at a pattern played on the timer's thread.
constexpr int kRefreshMs = 20;

// The prefixes keep a preset and a saved pattern apart in the data of a list entry. A preset's key
// carries its name, not its title, so it does not depend on the language.
const QString kPresetKey = QStringLiteral("preset:");
const QString kSavedKey = QStringLiteral("saved:");

// "1 шаг", "2 шага", "5 шагов" by the Russian rules; a translation gives its own plural forms.
QString stepsText(std::size_t n) {
    const int count = static_cast<int>(n);
    const QString translated = PatternWindow::tr("%n шаг(ов)", "число шагов", count);
    // Untranslated, Qt gives the source with the number in it; Russian has the rules below.
    if (translated != QStringLiteral("%1 шаг(ов)").arg(count)) return translated;
    // tens is the last two digits, units the last one. 21 gives units 1 and "шаг", 3 gives "шага";
    // 12 and 111 fall in the 11 to 14 exception and keep "шагов".
    const std::size_t tens = n % 100, units = n % 10;
    const char* word = "шагов";
    if (tens < 11 || tens > 14) {
        if (units == 1) word = "шаг";
        if (units >= 2 && units <= 4) word = "шага";
    }
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Durations are edited in a spin box bounded by the limits of a step, and shown as the other
// columns show their numbers: plain digits, with no group separator of the locale ("12 000",
// "12.000") that would read as a decimal one beside the actual moments.
class DurationDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        return QString::number(value.toInt());
    }
    // Only the range needs setting: the base delegate itself carries the number between the cell
    // and the spin box's value.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QSpinBox(parent);
        box->setRange(kShortestStepMs, kLongestStepMs);
        box->setAccessibleName(PatternWindow::tr("Длительность шага, мс"));
        return box;
    }
};

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text,
                        const QString& accessibleName) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessibleName);
    // In a QDialog push buttons are auto-default, and Enter pressed in the name field would click
    // one of them.
    b->setAutoDefault(false);
    return b;
}

QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    // The buddy gets the focus when the label's & letter is pressed.
    l->setBuddy(buddy);
    return l;
}

// The level shows both as a check mark and as a digit. Without the editable flag the digit cannot
// be typed over: the user changes the check, and tableEdited() brings the digit in line.
QTableWidgetItem* levelItem(bool high) {
    auto* item = new QTableWidgetItem(high ? QStringLiteral("1") : QStringLiteral("0"));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(high ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A cell for the computed columns: it can be selected but neither edited nor checked.
QTableWidgetItem* shownItem() {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

PatternWindow::PatternWindow(TForm3& outputs, UartAccess& uart, const Clock& clock, QWidget* parent)
    : QDialog(parent),
      outputs_(outputs),
      clock_(clock),
      player_(uart, pacing_,
              {outputs.toggleTimer(HandshakeOutput::Output2),
               outputs.toggleTimer(HandshakeOutput::Output3)},
              clock) {
    setObjectName(QStringLiteral("PatternWindow"));
    setWindowTitle(tr("Произвольный сигнал на DTR и RTS"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAccessibleName(windowTitle());

    controls_.PatternTimer = new TcsHiResTimer(this);
    controls_.PatternTimer->setObjectName(QStringLiteral("PatternTimer"));
    controls_.PatternTimer->setEnabled(false);
    controls_.PatternTimer->setOnTimer([this] { PatternTimerTimer(); });
    // The steps are written on the timer's own real-time thread, which waits for nothing the
    // GUI thread does; the window shows them, and settles the end of a pattern, as it draws.
    controls_.PatternTimer->setOnThreadTimer([this] { player_.onThreadTick(); });
    // player_ was constructed with pacing_ before this timer existed. The link is made here,
    // before buildControls() creates the button that can start a pattern.
    pacing_.timer = controls_.PatternTimer;
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this,
            [this] { guardedTick(&refresh_, [this] { settlePlay(); }); });

    buildControls();
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    saved_ = loadSavedPatterns(settings);
    fillPresetBox();
    // Selecting an entry from code does not emit QComboBox::activated, so fillPresetBox() has
    // loaded nothing yet; this call fills the text, the table and the repeat flag.
    chooseEntry(0);
    showPlayback();
    // Handed over only when the controls, the saved list and the first pattern are in place; the
    // destructor withdraws it before anything is taken down.
    outputs_.setPatternLines(this);
}

// Child objects are deleted by the base class, after members such as player_ are gone, which is
// why the timer is deleted by hand. Deleting a child takes it off its parent's list, so it is not
// deleted twice.
PatternWindow::~PatternWindow() {
    outputs_.setPatternLines(nullptr);
    // The ticks reach into the player: stop the timer first.
    delete controls_.PatternTimer;
    controls_.PatternTimer = nullptr;
}

// Creates the controls, lays them out, chains the tab order and connects the signals last, so that
// no handler meets a control that is still missing. The widgets belong to the dialog through their
// parent.
void PatternWindow::buildControls() {
    controls_.PresetBox = new QComboBox(this);
    controls_.PresetBox->setObjectName(QStringLiteral("PresetBox"));
    controls_.PresetBox->setAccessibleName(tr("Шаблон"));
    controls_.PresetBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    controls_.DeleteButton =
        pushButton(this, "DeleteButton", tr("&Удалить"), tr("Удалить сохранённый шаблон"));

    controls_.StepTable = new QTableWidget(0, kColumns, this);
    controls_.StepTable->setObjectName(QStringLiteral("StepTable"));
    controls_.StepTable->setAccessibleName(tr("Шаги шаблона"));
    controls_.StepTable->setHorizontalHeaderLabels({QStringLiteral("DTR"), QStringLiteral("RTS"),
                                                    tr("Длительность, мс"), tr("План, мс"),
                                                    tr("Факт, мс"), tr("Опоздание, мкс")});
    controls_.StepTable->setItemDelegateForColumn(kDuration,
                                                  new DurationDelegate(controls_.StepTable));
    controls_.StepTable->setSelectionMode(QAbstractItemView::SingleSelection);
    controls_.StepTable->setEditTriggers(QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    // Tab leaves the table: the arrows move inside it.
    controls_.StepTable->setTabKeyNavigation(false);
    controls_.StepTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_.StepTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    controls_.AddStepButton =
        pushButton(this, "AddStepButton", tr("&Добавить шаг"), tr("Добавить шаг после выбранного"));
    controls_.RemoveStepButton =
        pushButton(this, "RemoveStepButton", tr("У&брать шаг"), tr("Убрать выбранный шаг"));

    controls_.PatternText = new QPlainTextEdit(this);
    controls_.PatternText->setObjectName(QStringLiteral("PatternText"));
    controls_.PatternText->setAccessibleName(tr("Шаблон текстом"));
    controls_.PatternText->setAccessibleDescription(
        tr("Шаги через точку с запятой: DTR=1 RTS=0 100; DTR=0 RTS=1 50"));
    // Otherwise Tab would type a tab character into the pattern and keep the keyboard focus here.
    controls_.PatternText->setTabChangesFocus(true);
    controls_.PatternText->setFixedHeight(controls_.PatternText->fontMetrics().lineSpacing() * 3 +
                                          12);
    controls_.TextStatus = new QLabel(this);
    controls_.TextStatus->setObjectName(QStringLiteral("TextStatus"));
    // Parser messages are shown in this label; plain text keeps them literal, where the default
    // would render anything that looks like markup.
    controls_.TextStatus->setTextFormat(Qt::PlainText);
    controls_.TextStatus->setWordWrap(true);

    controls_.NameEdit = new QLineEdit(this);
    controls_.NameEdit->setObjectName(QStringLiteral("NameEdit"));
    controls_.NameEdit->setAccessibleName(tr("Имя шаблона"));
    controls_.SaveButton =
        pushButton(this, "SaveButton", tr("Со&хранить"), tr("Сохранить шаблон под этим именем"));

    controls_.RepeatCheck = new QCheckBox(tr("П&овторять"), this);
    controls_.RepeatCheck->setObjectName(QStringLiteral("RepeatCheck"));
    controls_.RepeatCheck->setAccessibleName(tr("Повторять"));
    controls_.StartButton = pushButton(this, "StartButton", tr("&Пуск"), tr("Пуск"));
    controls_.StopButton = pushButton(this, "StopButton", tr("&Стоп"), tr("Стоп"));
    controls_.PlayStatus = new QLabel(this);
    controls_.PlayStatus->setObjectName(QStringLiteral("PlayStatus"));
    controls_.PlayStatus->setTextFormat(Qt::PlainText);

    auto* top = new QHBoxLayout;
    top->addWidget(buddyLabel(this, tr("&Шаблон:"), controls_.PresetBox));
    top->addWidget(controls_.PresetBox, 1);
    top->addWidget(controls_.DeleteButton);
    auto* steps = new QHBoxLayout;
    steps->addWidget(controls_.AddStepButton);
    steps->addWidget(controls_.RemoveStepButton);
    steps->addStretch(1);
    auto* save = new QHBoxLayout;
    save->addWidget(buddyLabel(this, tr("&Имя:"), controls_.NameEdit));
    save->addWidget(controls_.NameEdit, 1);
    save->addWidget(controls_.SaveButton);
    auto* play = new QHBoxLayout;
    play->addWidget(controls_.RepeatCheck);
    play->addStretch(1);
    play->addWidget(controls_.StartButton);
    play->addWidget(controls_.StopButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(controls_.StepTable, 1);
    all->addLayout(steps);
    all->addWidget(buddyLabel(this, tr("&Текст:"), controls_.PatternText));
    all->addWidget(controls_.PatternText);
    all->addWidget(controls_.TextStatus);
    all->addLayout(save);
    all->addLayout(play);
    all->addWidget(controls_.PlayStatus);

    QWidget* order[] = {controls_.PresetBox,     controls_.DeleteButton,     controls_.StepTable,
                        controls_.AddStepButton, controls_.RemoveStepButton, controls_.PatternText,
                        controls_.NameEdit,      controls_.SaveButton,       controls_.RepeatCheck,
                        controls_.StartButton,   controls_.StopButton};
    // Each call links one control to the next, so the pairs must go in list order. A new control
    // needs its place in the array above.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connectGuarded(controls_.PresetBox, &QComboBox::activated, this,
                   [this](int i) { chooseEntry(i); });
    connectGuarded(controls_.DeleteButton, &QPushButton::clicked, this,
                   [this] { DeleteButtonClick(); });
    connectGuarded(controls_.AddStepButton, &QPushButton::clicked, this,
                   [this] { AddStepButtonClick(); });
    connectGuarded(controls_.RemoveStepButton, &QPushButton::clicked, this,
                   [this] { RemoveStepButtonClick(); });
    connectGuarded(controls_.SaveButton, &QPushButton::clicked, this,
                   [this] { SaveButtonClick(); });
    connectGuarded(controls_.StartButton, &QPushButton::clicked, this,
                   [this] { StartButtonClick(); });
    connectGuarded(controls_.StopButton, &QPushButton::clicked, this,
                   [this] { StopButtonClick(); });
    connectGuarded(controls_.PatternText, &QPlainTextEdit::textChanged, this,
                   [this] { textEdited(); });
    connectGuarded(controls_.StepTable, &QTableWidget::cellChanged, this,
                   [this](int row, int column) { tableEdited(row, column); });
    resize(sizeHint().expandedTo(QSize(560, 460)));
}

// Rebuilds the list from the presets and saved_. select is a whole entry key with its prefix; an
// empty or unknown one selects the first entry. Only the list changes: the text, the table and the
// name stay as they are until chooseEntry() is called.
void PatternWindow::fillPresetBox(const QString& select) {
    controls_.PresetBox->clear();
    for (const PatternPreset& preset : patternPresets())
        controls_.PresetBox->addItem(QString::fromStdString(presetTitle(preset)),
                                     kPresetKey + QString::fromStdString(preset.name));
    if (!saved_.empty()) controls_.PresetBox->insertSeparator(controls_.PresetBox->count());
    for (const SavedPattern& p : saved_) controls_.PresetBox->addItem(p.name, kSavedKey + p.name);
    const int index = select.isEmpty() ? 0 : controls_.PresetBox->findData(select);
    controls_.PresetBox->setCurrentIndex(index < 0 ? 0 : index);
    updateButtons();
}

// Finds the first entry whose name matches exactly, letter case included. The index holds only
// until saved_ is replaced.
std::optional<std::size_t> PatternWindow::savedIndex(const QString& name) const {
    for (std::size_t i = 0; i < saved_.size(); ++i)
        if (saved_[i].name == name) return i;
    return std::nullopt;
}

// The separator and an index out of range have no key, match neither branch and leave the editor
// untouched. A preset clears the name field; a saved pattern fills it in, so that pressing Save
// again overwrites that same entry.
void PatternWindow::chooseEntry(int index) {
    const QString key = controls_.PresetBox->itemData(index).toString();
    if (key.startsWith(kPresetKey)) {
        const PatternPreset* preset = findPatternPreset(key.mid(kPresetKey.size()).toStdString());
        if (preset) loadText(QString::fromStdString(preset->text), preset->playback, {});
    } else if (key.startsWith(kSavedKey)) {
        if (const auto i = savedIndex(key.mid(kSavedKey.size())))
            loadText(saved_[*i].text, saved_[*i].playback, saved_[*i].name);
    }
    updateButtons();
}

// Takes the preset's name, not its translated title. Both calls at the end are needed: the first
// moves the selection, the second loads the pattern.
void PatternWindow::loadPreset(const std::string& name) {
    const int index = controls_.PresetBox->findData(kPresetKey + QString::fromStdString(name));
    if (index < 0)
        throw Failure(
            tr("Нет готового шаблона «%1»").arg(QString::fromStdString(name)).toStdString());
    controls_.PresetBox->setCurrentIndex(index);
    chooseEntry(index);
}

// The text signal is blocked and the check is run by hand instead, so the table is filled once. A
// text that does not parse still appears in the editor, beside the table of the steps before it.
void PatternWindow::loadText(const QString& text, Playback playback, const QString& name) {
    controls_.RepeatCheck->setChecked(playback == Playback::Repeat);
    controls_.NameEdit->setText(name);
    {
        const QSignalBlocker quiet(controls_.PatternText);
        controls_.PatternText->setPlainText(text);
    }
    if (checkText()) fillTable();
}

// The text is checked as it is typed: when it parses it becomes the table; when it does not,
// the table keeps the last steps that did and the status says what is wrong where.
bool PatternWindow::checkText() {
    try {
        // When parsePattern() throws, the assignment does not happen and edited_ stays whole. Only
        // PatternError is turned into a status line; other exceptions go on to the caller.
        edited_ = parsePattern(controls_.PatternText->toPlainText().toStdString());
        controls_.TextStatus->setStyleSheet({});
        controls_.TextStatus->setText(
            tr("%1, %2 мс").arg(stepsText(edited_.size())).arg(patternLengthMs(edited_)));
    } catch (const PatternError& e) {
        controls_.TextStatus->setStyleSheet(QStringLiteral("color: #b00000"));
        controls_.TextStatus->setText(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// Reached by typing, since changes from code block the signal. The text is not written back, so
// the user's cursor and spacing are left alone.
void PatternWindow::textEdited() {
    if (checkText()) fillTable();
}

// The table changed the steps: the text is written anew from them.
void PatternWindow::rewriteText() {
    {
        const QSignalBlocker quiet(controls_.PatternText);
        controls_.PatternText->setPlainText(QString::fromStdString(patternText(edited_)));
    }
    // The blocked signal would have updated the status, so it is done here. This also replaces
    // edited_ with the steps parsed back from the new text; if the parser refuses it, edited_
    // keeps the steps just written.
    checkText();
}

// The table is filled last because rewriteText() assigns edited_ once more.
void PatternWindow::setEdited(const Pattern& pattern) {
    edited_ = pattern;
    rewriteText();
    fillTable();
}

// Runs when a check mark or a duration changes. The row is tested against edited_ before it is
// used as an index.
void PatternWindow::tableEdited(int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= edited_.size()) return;
    // This reference must not be used after rewriteText(), which assigns a new pattern to edited_
    // through checkText().
    PatternStep& step = edited_[static_cast<std::size_t>(row)];
    QTableWidgetItem* item = controls_.StepTable->item(row, column);
    if (!item) return;
    {
        // setText() and setData() below would emit cellChanged and enter this method again from
        // within.
        const QSignalBlocker quiet(controls_.StepTable);
        if (column == kDtr || column == kRts) {
            const bool high = item->checkState() == Qt::Checked;
            (column == kDtr ? step.dtr : step.rts) = high;
            item->setText(high ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (column == kDuration) {
            // Data that is not a number reads as 0 and is brought into the range like any other
            // value; the result is written back so that the cell shows what the step holds.
            step.durationMs =
                std::clamp(item->data(Qt::EditRole).toInt(), kShortestStepMs, kLongestStepMs);
            item->setData(Qt::EditRole, step.durationMs);
        }
    }
    rewriteText();
    // A new duration shifts the planned moments of the rows below. Refreshing them in place keeps
    // the items, where fillTable() would replace the very cell being edited.
    showTimings();
}

// Makes one row for each step, so a row number is also an index into edited_. The table owns its
// items and deletes the ones that are replaced.
void PatternWindow::fillTable() {
    const QSignalBlocker quiet(controls_.StepTable);
    controls_.StepTable->setRowCount(static_cast<int>(edited_.size()));
    for (std::size_t i = 0; i < edited_.size(); ++i) {
        const int row = static_cast<int>(i);
        controls_.StepTable->setItem(row, kDtr, levelItem(edited_[i].dtr));
        controls_.StepTable->setItem(row, kRts, levelItem(edited_[i].rts));
        auto* duration = new QTableWidgetItem;
        // Stored as an int rather than as text, so the delegate's spin box opens with a number.
        duration->setData(Qt::EditRole, edited_[i].durationMs);
        duration->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls_.StepTable->setItem(row, kDuration, duration);
        for (int c : {kPlanned, kActual, kLate}) controls_.StepTable->setItem(row, c, shownItem());
    }
    showTimings();
}

// Planned moments of the edited steps; the actual ones while the table shows the pattern that
// plays or played last. Signals of the window's own changes are held back: only the user's
// edits are user actions.
void PatternWindow::showTimings() {
    const QSignalBlocker quiet(controls_.StepTable);
    // The comparison ties row i to timings()[i]. Editing any step empties the actual columns, and
    // restoring the same steps brings them back.
    const bool played = player_.stepsPlayed() > 0 && player_.pattern() == edited_;
    const char separator = outputs_.decimalSeparator();
    // The planned moment of a step is the sum of the durations before it: steps of 100, 50 and 200
    // ms are planned at 0, 100 and 150.
    std::int64_t plannedMs = 0;
    for (std::size_t i = 0; i < edited_.size(); ++i) {
        const int row = static_cast<int>(i);
        QString actual, late;
        if (played && player_.timings()[i].actualNs) {
            const PatternPlayer::StepTiming& t = player_.timings()[i];
            actual = QString::fromStdString(fixed3(*t.actualNs, kNsPerMs, separator));
            // Nanoseconds to whole microseconds, with the rest cut off: planned at 100 000 000 and
            // written at 100 250 900 gives 250.
            late = QString::number((*t.actualNs - t.plannedNs) / 1000);
        }
        const QString planned = QString::number(plannedMs);
        const QString shown[] = {planned, actual, late};
        for (int c = kPlanned; c <= kLate; ++c) {
            QTableWidgetItem* item = controls_.StepTable->item(row, c);
            if (item && item->text() != shown[c - kPlanned]) item->setText(shown[c - kPlanned]);
        }
        plannedMs += edited_[i].durationMs;
    }
}

// Takes no lock itself: showPlay() calls it under the lock, and the constructor before anything
// plays. The order of the tests matters, as a pattern that is neither playing, unplayed nor ended
// counts as stopped.
void PatternWindow::showPlayback() {
    QString text;
    // The count comes from the player's pattern, not from edited_, which the user may change
    // during play.
    const std::size_t n = player_.pattern().size();
    if (player_.playing()) {
        // Pass and step are counted from 0 and shown from 1: pass 0 at step 0 of 3 reads as pass
        // 1, step 1 of 3. Without a current step the first one is shown.
        text = tr("Идёт: проход %1, шаг %2 из %3")
                   .arg(player_.pass() + 1)
                   .arg(player_.currentStep().value_or(0) + 1)
                   .arg(n);
    } else if (player_.stepsPlayed() == 0) {
        text = tr("Не запущен");
    } else if (player_.ended()) {
        text = tr("Выполнен");
    } else {
        text = tr("Остановлен на шаге %1 из %2").arg(player_.currentStep().value_or(0) + 1).arg(n);
    }
    if (player_.stepsPlayed() > 0)
        text += tr("; наибольшее опоздание шага %1 мкс").arg(player_.latestNs() / 1000);
    if (controls_.PlayStatus->text() != text) controls_.PlayStatus->setText(text);
}

void PatternWindow::showPlay() {
    // The timer's thread writes the player's state as it plays.
    const std::lock_guard lock(instrumentLock());
    showPlayback();
    showTimings();
    // Taken after drawing, so the time a repaint takes does not count towards the pause before the
    // next one.
    shownNs_ = clock_.nowNs();
}

// show() alone would leave an already open window behind the others.
void PatternWindow::openEditor() {
    show();
    raise();
    activateWindow();
}

void PatternWindow::releaseLines() {
    // Noted before release(), so the display is redrawn only if a pattern was playing at the time
    // of the call.
    const bool wasPlaying = player_.playing();
    player_.release();
    if (wasPlaying) showPlay();
}

void PatternWindow::updateButtons() {
    controls_.DeleteButton->setEnabled(
        controls_.PresetBox->currentData().toString().startsWith(kSavedKey));
}

void PatternWindow::StartButtonClick() {
    // Parsed anew instead of taken from edited_, which keeps older steps while the text is wrong.
    // A wrong text throws here, before the player is touched.
    const Pattern pattern = parsePattern(controls_.PatternText->toPlainText().toStdString());
    player_.start(pattern, controls_.RepeatCheck->isChecked() ? Playback::Repeat : Playback::Once);
    // Started only once start() has returned without throwing; settlePlay() stops it when the
    // player no longer plays.
    refresh_.start();
    outputs_.showPatternDown();
    showPlay();
}

// refresh_ is left running: the next settlePlay() sees that nothing plays and stops it.
void PatternWindow::StopButtonClick() {
    player_.stop();
    showPlay();
}

void PatternWindow::PatternTimerTimer() {
    player_.onTick();
    // The end of a pattern is drawn at once, progress only after the interval: with the last
    // drawing at 1 000 000 000 ns, a tick at 1 050 000 000 draws nothing and one at 1 100 000 000
    // does.
    if (!player_.playing() || clock_.nowNs() - shownNs_ >= kShowEveryNs) showPlay();
}

// Looks at the player once under the lock and decides everything by that one answer. If the
// pattern ends just after the look, refresh_ keeps running and the next call, 20 ms later, stops
// it and draws the final state.
void PatternWindow::settlePlay() {
    bool playing = false;
    {
        const std::lock_guard lock(instrumentLock());
        playing = player_.playing();
    }
    // Stopped ahead of settle(), so that if settle() throws, the timer is already off and does not
    // call it again.
    if (!playing) refresh_.stop();
    player_.settle();  // the end of a pattern played once, or a write that failed
    if (!playing || clock_.nowNs() - shownNs_ >= kShowEveryNs) showPlay();
}

// The step is returned as a copy made under the lock, so the caller can use it after the lock is
// released.
std::optional<PatternStep> PatternWindow::heldStep() const {
    const std::lock_guard lock(instrumentLock());
    return player_.heldStep();
}

// The name and the text are both checked before anything changes; either may throw. What is saved
// is written anew from the parsed steps, not copied from the editor.
void PatternWindow::SaveButtonClick() {
    const QString name = patternNameToSave(controls_.NameEdit->text());
    const Pattern pattern = parsePattern(controls_.PatternText->toPlainText().toStdString());
    const SavedPattern entry{
        name, QString::fromStdString(patternText(pattern)),
        controls_.RepeatCheck->isChecked() ? Playback::Repeat : Playback::Once};
    // The change is made in a copy: if storing throws, saved_ and the list stay as they were.
    std::vector<SavedPattern> next = saved_;
    // A known name is overwritten in its place, a new one goes to the end: with A and B saved,
    // saving A keeps it first, while saving C makes it third.
    if (const auto i = savedIndex(name))
        next[*i] = entry;
    else
        next.push_back(entry);
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    storeSavedPatterns(settings, next);
    saved_ = std::move(next);
    fillPresetBox(kSavedKey + name);
}

void PatternWindow::DeleteButtonClick() {
    const QString key = controls_.PresetBox->currentData().toString();
    if (!key.startsWith(kSavedKey)) return;
    const auto i = savedIndex(key.mid(kSavedKey.size()));
    if (!i) return;
    std::vector<SavedPattern> next = saved_;
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(*i));
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    storeSavedPatterns(settings, next);
    saved_ = std::move(next);
    // The list returns to its first entry, but the text, the table and the name still hold the
    // deleted pattern, so Save can bring it back, now at the end.
    fillPresetBox();
}

void PatternWindow::AddStepButtonClick() {
    Pattern next = edited_;
    const int current = controls_.StepTable->currentRow();
    // The new step goes below the current row, or to the end when there is none, and copies the
    // step above it. With three steps and row 0 current, at is 1 and step 0 is copied; with no
    // current row, at is 3 and step 2 is copied. An empty pattern has no step above, hence the
    // fixed one.
    const std::size_t at = current < 0 ? next.size() : static_cast<std::size_t>(current) + 1;
    const PatternStep copy = next.empty() ? PatternStep{false, false, 100} : next[at - 1];
    next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), copy);
    setEdited(next);
    // Possible only after setEdited(), which creates the new row.
    controls_.StepTable->setCurrentCell(static_cast<int>(at), kDuration);
}

void PatternWindow::RemoveStepButtonClick() {
    // Also protects the unsigned size() - 1 below, which would wrap round on an empty pattern.
    if (edited_.empty()) return;
    Pattern next = edited_;
    const int current = controls_.StepTable->currentRow();
    // With no current row the last step goes.
    const std::size_t at = current < 0 ? next.size() - 1 : static_cast<std::size_t>(current);
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(at));
    setEdited(next);
    // Selects the step that moved into the gap, or the new last one: after removing index 2 of
    // three steps, min(2, 1) selects row 1. Pressing the button repeatedly thus goes on removing
    // steps.
    if (!next.empty())
        controls_.StepTable->setCurrentCell(static_cast<int>(std::min(at, next.size() - 1)),
                                            kDuration);
}

}  // namespace kv
