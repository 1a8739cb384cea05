// The help against the windows the program really creates: every section is one of them, F1
// in each opens the help on its section, the keys the help gives a control are keys it takes,
// and the help gives each window's Alt letters as its captions have them; in Russian and in
// English.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyzer/ui/about_window.h"
#include "analyzer/ui/help_window.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "analyzer/ui/window_keys.h"
#include "app/command_line.h"
#include "app/hardware.h"
#include "app/program_translation.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_window.h"
#include "portcheck/ui/ports_window.h"
#include "tests/support/program_windows.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

// The windows, the main one shown, in each language.
struct HelpOnEveryWindow : ::testing::TestWithParam<Language>, kv::test::ProgramWindows {
    HelpOnEveryWindow() : kv::test::ProgramWindows(GetParam()) { w.form1->show(); }
    ~HelpOnEveryWindow() override {
        for (QWidget* window : windows()) window->hide();
    }
};

// Each control is first put where the key has something to do: the viewer's Escape takes the
// cursors away when there are any, the arrows of a list move between rows.
bool taken(QWidget* control, QKeyCombination key) {
    if (auto* lanes = qobject_cast<RecordLanes*>(control)) {
        lanes->setCursor(0, lanes->recordStartNs());
        lanes->setCursor(1, lanes->recordStartNs());
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) list->setCurrentRow(1);
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(control, &press);
    return press.isAccepted();
}

TEST_P(HelpOnEveryWindow, EverySectionIsAWindowAndF1ThereOpensTheHelpOnIt) {
    const auto& sections = windowKeys();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string name = sections[i].window;
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        QWidget* shown = window(name);
        ASSERT_NE(shown, nullptr) << "no window of that name";
        EXPECT_EQ(shown->windowTitle().toStdString(),
                  HelpWindow::tr(sections[i].title).toStdString())
            << "the section is named as its window's caption";
        if (shown == w.help) continue;
        w.help->hide();
        w.help->showSection(0);
        shown->show();
        QApplication::setActiveWindow(shown);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : shown, Qt::Key_F1);
        EXPECT_TRUE(w.help->isVisible());
        EXPECT_EQ(w.help->section(), static_cast<int>(i));
        shown->hide();
    }
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_P(HelpOnEveryWindow, TheKeysItGivesAControlAreKeysTheControlTakes) {
    int checked = 0;
    for (const WindowKeys& section : windowKeys()) {
        for (const KeyUse& use : section.uses) {
            if (use.control == nullptr) continue;
            SCOPED_TRACE(std::string(section.window) + " " + use.control);
            QWidget* shown = window(section.window);
            ASSERT_NE(shown, nullptr);
            auto* control = shown->findChild<QWidget*>(QLatin1String(use.control));
            ASSERT_NE(control, nullptr) << "no control of that name";
            shown->show();
            for (const QKeyCombination key : use.keys) {
                EXPECT_TRUE(taken(control, key)) << keysText({key}).toStdString();
                ++checked;
            }
            shown->hide();
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// Alt and a caption's underlined letter: the help has every one of a window's, and no other.
TEST_P(HelpOnEveryWindow, ItGivesEachWindowsAltLettersAsItsCaptionsHaveThem) {
    for (const WindowKeys& section : windowKeys()) {
        if (std::string(section.window).empty()) continue;
        SCOPED_TRACE(section.window);
        QWidget* shown = window(section.window);
        ASSERT_NE(shown, nullptr);
        std::set<std::string> captions;
        for (QWidget* child : shown->findChildren<QWidget*>()) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(child)) text = button->text();
            if (auto* label = qobject_cast<QLabel*>(child)) text = label->text();
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            if (!mnemonic.isEmpty())
                captions.insert(mnemonic.toString(QKeySequence::PortableText).toStdString());
        }
        std::set<std::string> listed;
        for (const KeyUse& use : section.uses)
            for (const QKeyCombination key : use.keys)
                if (key.keyboardModifiers() == Qt::AltModifier)
                    listed.insert(
                        QKeySequence(key).toString(QKeySequence::PortableText).toStdString());
        EXPECT_EQ(listed, captions);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpOnEveryWindow,
                         ::testing::Values(Language::Russian, Language::English),
                         [](const ::testing::TestParamInfo<Language>& language) {
                             return language.param == Language::English ? "English" : "Russian";
                         });

}  // namespace
