// "?" → "Справка" and F1: the help on the keys of every window, used from the keyboard, and the
// menu's shortcuts as the help lists them.

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/ui/help_window.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/window_keys.h"
#include "tests/support/keyboard_walk.h"
#include "tests/ui_analyzer/analyzer_windows.h"

using kv::test::type;

namespace {

// Checks the key help against the program it describes: the menu's shortcuts, the table of
// sections from kv::windowKeys(), and the help window that shows them. The fixture joins a help
// window to the main window, and the tests press keys on activated windows, then read back the
// section title, the table and its accessible texts. Because expected rows are built from the same
// kv::windowKeys() data, a change there reaches both sides, while the menu comparison catches a
// shortcut and its help entry drifting apart. Keys go to the focused control, so a window is
// activated and a focus set before typing.
struct Help : ::testing::Test {
    AnalyzerWindows w;
    // A reference into w, so w has to stay declared before it. Members are destroyed in reverse
    // order, so help goes before the windows.
    kv::TForm1& f = w.form1;
    kv::HelpWindow help;

    Help() { f.setHelpWindow(&help); }
    // The body runs before any member is destroyed, so the windows are hidden while all of them
    // still exist, even after a failed ASSERT has left one open.
    ~Help() override {
        for (QWidget* window : std::initializer_list<QWidget*>{&help, &f, &w.form4, &w.about})
            window->hide();
    }
    // UTF-8, so it compares directly with the Russian literals.
    std::string title() const { return help.controls().SectionTitle->text().toStdString(); }
};

// What a screen reader is given for a cell, which may differ from the text drawn in it. The cell
// must hold an item, since QTableWidget::item returns null for an unset one.
std::string spoken(const QTableWidget* table, int row, int column) {
    return table->item(row, column)->data(Qt::AccessibleTextRole).toString().toStdString();
}

// Finds a section by its window name, not by its displayed title. An unknown name throws, which
// fails the calling test instead of handing it a wrong section.
const kv::WindowKeys& section(const char* window) {
    for (const kv::WindowKeys& w : kv::windowKeys())
        if (std::string(w.window) == window) return w;
    throw std::runtime_error(std::string("no section for ") + window);
}

// The designed item keeps its place and text; the help follows it after a separator.
TEST_F(Help, TheItemFollowsTheDesignedAboutItem) {
    const QList<QAction*> items = f.controls().helpMenu()->actions();
    // Asserted first because the lines below index items 0 to 2.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], f.controls().aboutItem());
    EXPECT_EQ(f.controls().aboutItem()->text(), QStringLiteral("О программе"));
    EXPECT_TRUE(f.controls().aboutItem()->shortcut().isEmpty());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], f.controls().HelpItem);
    EXPECT_EQ(f.controls().HelpItem->text(), QStringLiteral("Справка"));

    const struct {
        QAction* item;
        QKeySequence key;
    } shortcuts[] = {{f.controls().OpenRecordItem, QKeySequence(Qt::CTRL | Qt::Key_O)},
                     {f.controls().SaveRecordItem, QKeySequence(Qt::CTRL | Qt::Key_S)},
                     {f.controls().HelpItem, QKeySequence(Qt::Key_F1)}};
    for (const auto& s : shortcuts)
        EXPECT_EQ(s.item->shortcut(), s.key) << s.item->objectName().toStdString();
}

// Every shortcut of the menu is in the main window's section, under the item's own text, and
// the section gives no item a key it does not have.
TEST_F(Help, TheMainWindowsSectionListsTheMenusShortcuts) {
    const kv::WindowKeys& keys = section("Form1");
    std::vector<QAction*> items;
    for (QAction* top : f.menuBar()->actions()) {
        // The top entry is collected along with its direct children, so it too is checked for
        // having no help entry when it has no shortcut.
        items.push_back(top);
        if (top->menu() != nullptr)
            for (QAction* a : top->menu()->actions()) items.push_back(a);
    }
    int withShortcut = 0;
    for (QAction* item : items) {
        if (item->isSeparator()) continue;
        const std::string text = item->text().toStdString();
        // Stays null when no entry carries the item's text; an item without a shortcut needs
        // exactly that.
        const kv::KeyUse* use = nullptr;
        for (const kv::KeyUse& u : keys.uses)
            if (text == u.meaning) use = &u;
        if (item->shortcut().isEmpty()) {
            EXPECT_EQ(use, nullptr) << text << " has no shortcut";
            continue;
        }
        ++withShortcut;
        ASSERT_NE(use, nullptr) << text << " is missing from the help";
        // One key per entry: an entry that listed two keys for a menu item would fail here even if
        // one of them matched.
        ASSERT_EQ(use->keys.size(), 1u) << text;
        // The combination is turned into a one-step sequence, so modifiers and key are compared
        // together.
        EXPECT_EQ(QKeySequence(use->keys[0]), item->shortcut()) << text;
    }
    // Ctrl+O, Ctrl+S and F1. The count keeps the loop from passing without having compared any
    // shortcut.
    EXPECT_EQ(withShortcut, 3);
}

TEST_F(Help, F1OpensTheHelpOnTheWindowItIsPressedIn) {
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&f));
    f.controls().lampsSwitch()->setFocus();
    type(Qt::Key_F1);
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(title(), "Квиллар");
    // Hidden again so that the visibility check after the second F1 proves that press opened it.
    help.hide();

    // The main window was given the help in the fixture's constructor; this window is given its F1
    // here, before the key is typed.
    help.addHelpKey(&w.form4);
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&w.form4));
    w.form4.controls().sourceButton(kv::TriggerSource::Input1)->setFocus();
    type(Qt::Key_F1);
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(title(), "Синхронизация");

    // The help's own keys: Escape closes it.
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&help));
    type(Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// Ctrl+O and Ctrl+S act on the viewer from the main window and from the viewer itself.
TEST_F(Help, TheRecordsShortcutsWorkInTheMainWindowAndInTheViewer) {
    kv::RecordWindow viewer(f.engine().record());
    f.setRecordWindow(&viewer);
    std::vector<kv::FileChoice> asked;
    // Records each request and answers as a cancelled dialog, so no file has to be chosen.
    viewer.setFileChooser([&](kv::FileChoice choice, QWidget*) {
        asked.push_back(choice);
        return kv::FileAnswer();  // cancelled
    });
    // Each window is paired with a control inside it that holds the focus while the shortcut is
    // typed.
    const std::pair<QWidget*, QWidget*> places[] = {{&f, f.controls().lampsSwitch()},
                                                    {&viewer, viewer.controls().FitButton}};
    for (const auto& [window, control] : places) {
        for (const Qt::Key key : {Qt::Key_O, Qt::Key_S}) {
            ASSERT_NO_FATAL_FAILURE(kv::test::activate(window));
            control->setFocus();
            type(key, Qt::ControlModifier);
        }
    }
    // Two windows times two keys gives four requests in typing order; a shortcut that fired twice
    // or not at all would change the list.
    EXPECT_EQ(asked, (std::vector<kv::FileChoice>{
                         kv::FileChoice::OpenRecord, kv::FileChoice::SaveRecord,
                         kv::FileChoice::OpenRecord, kv::FileChoice::SaveRecord}));
    viewer.hide();
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// From the keyboard: the arrows choose a window in the list and the table follows; every row is
// read with its keys and what they do; every control has a name.
TEST_F(Help, ItIsReadFromTheKeyboard) {
    const auto& sections = kv::windowKeys();
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&help));
    help.controls().SectionList->setFocus(Qt::TabFocusReason);
    // Fixes the starting row, so that after i presses of Down section i is expected.
    help.showSection(0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) type(Qt::Key_Down);
        ASSERT_EQ(help.section(), static_cast<int>(i));
        EXPECT_EQ(title(), sections[i].title);
        const QTableWidget* table = help.controls().KeyTable;
        // Has to hold before the loop below, which uses the table's row number as an index into
        // uses.
        ASSERT_EQ(table->rowCount(), static_cast<int>(sections[i].uses.size())) << title();
        EXPECT_GT(table->rowCount(), 0) << title();
        for (int row = 0; row < table->rowCount(); ++row) {
            const kv::KeyUse& use = sections[i].uses[static_cast<std::size_t>(row)];
            // Keys, a colon, then the meaning: Ctrl+O gives "Ctrl+O: " followed by what it does.
            // Both columns must carry the whole sentence, so either cell makes sense when read
            // alone.
            const std::string expected = kv::keysText(use.keys).toStdString() + ": " + use.meaning;
            EXPECT_EQ(spoken(table, row, 0), expected);
            EXPECT_EQ(spoken(table, row, 1), expected);
        }
        EXPECT_EQ(table->accessibleName().toStdString(),
                  std::string("Клавиши: ") + sections[i].title);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             help.controls().SectionList, help.controls().KeyTable, help.controls().CloseButton}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << kv::test::nameOf(control);
    }
    // The help on a window it does not know: what every window does.
    QWidget stranger;
    stranger.setObjectName(QStringLiteral("Stranger"));
    // The stranger has a name but no section, so the general section is expected instead of the
    // one shown last.
    help.showFor(&stranger);
    EXPECT_EQ(title(), "Все окна");
}

// Neighbouring keys with equal modifiers share one prefix and are joined by a slash, so Shift+Left
// and Shift+Right give "Shift+←/→". A change of modifiers starts a new part after a comma with its
// own prefix, so Tab and Shift+Tab give "Tab, Shift+Tab". A letter key is its Unicode value in Qt,
// hence the cast for Ш.
TEST(KeysText, ShowsKeysWithTheSameModifiersAfterOnePrefix) {
    const struct {
        std::vector<QKeyCombination> keys;
        const char* shown;
    } cases[] = {
        {{QKeyCombination(Qt::Key_F1)}, "F1"},
        {{QKeyCombination(Qt::ControlModifier, Qt::Key_O)}, "Ctrl+O"},
        {{QKeyCombination(Qt::ShiftModifier, Qt::Key_Left),
          QKeyCombination(Qt::ShiftModifier, Qt::Key_Right)},
         "Shift+←/→"},
        {{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right)}, "Ctrl+Shift+→"},
        {{QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab)},
         "Tab, Shift+Tab"},
        {{QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(u'Ш'))}, "Alt+Ш"},
        {{QKeyCombination(Qt::Key_PageUp), QKeyCombination(Qt::Key_PageDown),
          QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_Return),
          QKeyCombination(Qt::Key_Escape)},
         "PgUp/PgDn/Пробел/Enter/Esc"},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::keysText(c.keys).toStdString(), c.shown);
}

}  // namespace
