// The windows in English: started as the program starts them with the English translation,
// their captions translated (checked by control name), every designed caption fitting the
// control it was designed in, and the Russian windows unchanged without a translation.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "app/command_line.h"
#include "app/hardware.h"
#include "app/program_translation.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_library.h"
#include "generator/ui/pattern_window.h"
#include "portcheck/ui/ports_window.h"
#include "tests/support/program_windows.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

// The program's windows, and a control's caption among them.
struct ProgramWindows : kv::test::ProgramWindows {
    using kv::test::ProgramWindows::ProgramWindows;

    // A control's caption by its name: a button's or label's text, a menu item's, or with no
    // control name the window's title.
    std::string caption(const std::string& windowName, const std::string& control) const {
        QWidget* shown = window(windowName);
        if (shown == nullptr) return "(no window " + windowName + ")";
        if (control.empty()) return shown->windowTitle().toStdString();
        QObject* found = shown->findChild<QObject*>(QString::fromStdString(control));
        if (auto* b = qobject_cast<QAbstractButton*>(found)) return b->text().toStdString();
        if (auto* l = qobject_cast<QLabel*>(found)) return l->text().toStdString();
        if (auto* a = qobject_cast<QAction*>(found)) return a->text().toStdString();
        if (auto* m = qobject_cast<QMenu*>(found)) return m->title().toStdString();
        return "(no control " + control + ")";
    }
};

// One caption in both languages.
const struct {
    const char* window;
    const char* control;
    const char* russian;
    const char* english;
} kCaptions[] = {
    {"Form1", "", "Квиллар", "Kvillar"},
    {"Form1", kv::main_window::kClockCaption, "Такты", "Clock"},
    {"Form1", kv::main_window::kInputCaptions[0], "Вх. 1", "In 1"},
    {"Form1", kv::main_window::kLampsSwitch, "Вкл. светодиоды", "LEDs on"},
    {"Form1", kv::main_window::kTriggerSwitch, "Вкл. синхрониз.", "Trigger on"},
    {"Form1", kv::main_window::kContinuousButton, "Непрерывно", "Continuous"},
    {"Form1", kv::main_window::kSingleButton, "Однократно", "Single"},
    {"Form1", kv::main_window::kStopButton, "Стоп", "Stop"},
    {"Form1", "FileMenu", "Файл", "File"},
    {"Form1", "OpenRecordItem", "Открыть запись…", "Open record…"},
    {"Form1", kv::main_window::kExitItem, "Выход", "Exit"},
    {"Form1", kv::main_window::kTimebaseItem, "Развертка", "Timebase"},
    {"Form1", kv::main_window::kTriggerItem, "Синхронизация", "Trigger"},
    {"Form1", kv::main_window::kOutputLinesItem, "Выходные линии", "Output lines"},
    {"Form1", "RecordItem", "Запись", "Record"},
    {"Form1", "PortMenu", "Порт", "Port"},
    {"Form1", kv::main_window::kPortItems[0], "Com1", "Com1"},
    {"Form1", kv::main_window::kCheckPortsItem, "Проверить порты…", "Check ports…"},
    {"Form1", kv::main_window::kAboutItem, "О программе", "About"},
    {"Form1", "HelpItem", "Справка", "Help"},
    {"Form2", "", "Развертка", "Timebase"},
    {"Form2", kv::timebase_window::kClockPeriodCaption, "Такт анализа", "Clock"},
    {"Form2", kv::timebase_window::kClockCountCaption, "тактов", "clocks"},
    {"Form2", kv::timebase_window::kApplyButton, "Применить", "Apply"},
    {"Form4", "", "Синхронизация", "Trigger"},
    {"Form4", kv::trigger_window::kSourceButtons[0], "по входу 1", "input 1"},
    {"Form4", kv::trigger_window::kSourceButtons[4], "по тактам вых. 2", "output 2 clock"},
    {"Form3", "", "Режимы выходных линий", "Output line modes"},
    {"Form3", kv::output_lines::kOutput1Caption, "ВЫХОД 1", "OUTPUT 1"},
    {"Form3", kv::output_lines::kBurstsButton, "Пачками", "Bursts"},
    {"Form3", kv::output_lines::kToggleCaption, "Такт изменения", "Toggle clock"},
    {"About", "", "О программе", "About"},
    {"About", "AboutText", "Генератор и анализатор сигналов интерфейса RS-232C",
     "RS-232C interface signal generator and analyzer"},
    {"RecordWindow", "", "Запись", "Record"},
    {"RecordWindow", "FitButton", "Вписать", "Fit"},
    {"RecordWindow", "FollowButton", "Следить", "Follow"},
    {"PatternWindow", "", "Произвольный сигнал на DTR и RTS", "Custom signal on DTR and RTS"},
    {"PatternWindow", "StartButton", "&Пуск", "S&tart"},
    {"PatternWindow", "RepeatCheck", "П&овторять", "Rep&eat"},
    {"PortsWindow", "", "Проверка портов", "Port check"},
    {"PortsWindow", "RecheckButton", "Проверить снова", "Check again"},
    {"HelpWindow", "", "Справка", "Help"},
    {"HelpWindow", "CloseButton", "Закрыть", "Close"},
};

TEST(EnglishWindows, TheCaptionsAreEnglishByControlName) {
    const ProgramWindows english(Language::English);
    for (const auto& c : kCaptions)
        EXPECT_EQ(english.caption(c.window, c.control), c.english) << c.window << " " << c.control;
    EXPECT_EQ(english.boxes, std::vector<std::string>{});
}

TEST(EnglishWindows, WithoutATranslationTheWindowsAreRussianAsDesigned) {
    for (const auto language : {std::optional<Language>(), std::optional(Language::Russian)}) {
        const ProgramWindows russian(language);
        for (const auto& c : kCaptions)
            EXPECT_EQ(russian.caption(c.window, c.control), c.russian)
                << c.window << " " << c.control << (language ? " (--lang ru)" : "");
    }
}

TEST(EnglishWindows, TheLanguageGoesWithTheTranslation) {
    {
        const ProgramWindows english(Language::English);
        EXPECT_EQ(english.caption("Form1", kv::main_window::kContinuousButton), "Continuous");
    }
    const ProgramWindows again(std::nullopt);
    EXPECT_EQ(again.caption("Form1", kv::main_window::kContinuousButton), "Непрерывно");
}

// The ready-made patterns are listed by their English titles, and an English title is no name
// to save a pattern under, as a Russian one is not.
TEST(EnglishWindows, ThePatternEditorListsAndGuardsThePresetsTitlesInEnglish) {
    const ProgramWindows english(Language::English);
    const QComboBox* box = english.w.patterns->controls().PresetBox;
    std::vector<std::string> listed;
    for (int i = 0; i < box->count(); ++i) listed.push_back(box->itemText(i).toStdString());
    int shown = 0;
    for (const PatternPreset& preset : patternPresets()) {
        const std::string title = presetTitle(preset);
        EXPECT_NE(std::find(listed.begin(), listed.end(), title), listed.end()) << title;
        if (title != preset.title) ++shown;
        EXPECT_THROW(patternNameToSave(QString::fromStdString(title)), Failure) << title;
        EXPECT_THROW(patternNameToSave(QString::fromStdString(preset.title)), Failure);
    }
    EXPECT_GE(shown, 3) << "the titles are translated";
    EXPECT_EQ(presetTitle(patternPresets().front()), "Reset pulse on DTR, 100 ms");
}

// The room a label has: a designed label is sized to its text, so it may grow as far as the
// nearest control to its right on its row, or the frame around it, or its window's edge.
int labelRoom(const QLabel* label) {
    const QRect own = label->geometry();
    int right = label->parentWidget()->width();
    for (const QWidget* other :
         label->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == label || !other->isVisibleTo(label->parentWidget())) continue;
        const QRect r = other->geometry();
        if (r.bottom() < own.top() || r.top() > own.bottom()) continue;
        if (r.contains(own.topLeft()) && r.right() >= own.left())
            right = std::min(right, r.right());  // a frame the label stands in
        else if (r.left() >= own.left() + 1)
            right = std::min(right, r.left());
    }
    return right - own.left() - label->contentsMargins().left() - label->contentsMargins().right();
}

// The room a caption has in its control, in pixels: a check box's width less its box, a
// button's less its frame, a label's as far as it may grow.
int room(const QWidget* control) {
    const QStyle* style = control->style();
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
        return control->width() - style->pixelMetric(QStyle::PM_IndicatorWidth) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    if (qobject_cast<const QAbstractButton*>(control)) return control->width() - 4;
    if (auto* label = qobject_cast<const QLabel*>(control); label && !label->wordWrap())
        return labelRoom(label);
    return control->contentsRect().width();
}

QString shownText(const QWidget* control) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) text = b->text();
    if (auto* l = qobject_cast<const QLabel*>(control)) text = l->text();
    return QString(text).remove(QLatin1Char('&'));
}

// How much of the control its text takes: the widest line, or for a wrapped label the height
// of the text broken at the label's width.
struct Extent {
    int width = 0;
    int height = 0;
};
Extent extent(const QWidget* control, const QString& text) {
    const QFontMetrics metrics = control->fontMetrics();
    if (auto* l = qobject_cast<const QLabel*>(control); l != nullptr && l->wordWrap())
        return {0, metrics.boundingRect(l->contentsRect(), Qt::TextWordWrap | l->alignment(), text)
                       .height()};
    Extent e;
    for (const QString& line : text.split(QLatin1Char('\n')))
        e.width = std::max(e.width, metrics.horizontalAdvance(line));
    return e;
}

struct Designed {
    QString text;
    Extent used;
    int room;
    int height;
    QRect place;  // where the control is: its designed place, and its size but for a label's
};

// The designed windows' captions: window/control → what the Russian text takes and the room.
std::map<std::string, Designed> designedCaptions(const ProgramWindows& program) {
    std::map<std::string, Designed> found;
    for (const char* name : {"Form1", "Form2", "Form3", "Form4", "About"}) {
        QWidget* window = program.window(name);
        window->show();  // the styles' metrics as on the screen
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const QString text = shownText(control);
            if (text.isEmpty() || control->objectName().isEmpty()) continue;
            found[std::string(name) + "/" + control->objectName().toStdString()] = {
                text, extent(control, text), room(control), control->height(),
                qobject_cast<QLabel*>(control) && !qobject_cast<QLabel*>(control)->wordWrap()
                    ? QRect(control->pos(), QSize())
                    : control->geometry()};
        }
        window->hide();
    }
    return found;
}

// A text longer in English than its control allows is shortened in the translation: the
// control keeps its designed place and size (a designed label is as wide as the Russian text).
TEST(EnglishWindows, EveryDesignedCaptionFitsItsControl) {
    std::map<std::string, Designed> russian;
    {
        const ProgramWindows program(std::nullopt);
        russian = designedCaptions(program);
    }
    const ProgramWindows program(Language::English);
    const std::map<std::string, Designed> english = designedCaptions(program);
    int translated = 0;
    for (const auto& [name, ru] : russian) {
        SCOPED_TRACE(name);
        const auto en = english.find(name);
        ASSERT_NE(en, english.end()) << "no such control in English";
        if (en->second.text != ru.text) ++translated;
        const int width = std::max(ru.room, ru.used.width);
        EXPECT_LE(en->second.used.width, width)
            << "«" << en->second.text.toStdString() << "» is wider than «" << ru.text.toStdString()
            << "» had room for";
        EXPECT_LE(en->second.used.height, std::max(ru.height, ru.used.height))
            << "«" << en->second.text.toStdString() << "» wraps to more lines than fit";
        EXPECT_EQ(en->second.place, ru.place) << "the control was moved or resized";
    }
    EXPECT_GT(translated, 40);
}

}  // namespace
