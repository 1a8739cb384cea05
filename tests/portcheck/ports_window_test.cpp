/*
 * Opens the port check window from the analyzer form's port menu and checks what it shows. The
 * report comes from a lambda that counts its calls, so the counter tells whether a fresh check ran
 * and the text tells which run is on display. Both tests attach the window with setPortsWindow and
 * trigger the menu item; one then clicks the buttons, the other works by key presses. The window
 * is declared after the counter and the form, so it is destroyed before the counter its callback
 * refers to.
 */
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include "portcheck/ui/ports_window.h"
#include "tests/support/keyboard_walk.h"
#include "tests/ui_analyzer/analyzer_windows.h"

using namespace kv;

namespace {

// Of the three findings one has its first field true, which the window's summary counts as
// "Найдено проблем: 1.". The run number is the sole difference between two reports, so the text
// "номер 2" proves that a second check reached the view.
PortReport sampleReport(int run) {
    PortReport r;
    PortEntry com2;
    com2.heading = "COM2 — /dev/ttyS1";
    com2.findings.push_back({false, "Устройство", "UART 16550A, порт ввода-вывода 0x2F8", {}});
    com2.findings.push_back(
        {true, "Доступ", "нет: <группа> dialout", "sudo usermod -aG dialout ivan"});
    r.entries.push_back(com2);
    r.system.push_back({false, "Проверка", "номер " + std::to_string(run), {}});
    return r;
}

}  // namespace

TEST(PortsWindow, OpensFromThePortMenuUnderTheComItemsAndChecksOnShowAndOnRecheck) {
    AnalyzerWindows w;
    int runs = 0;
    PortsWindow ports([&runs] { return sampleReport(++runs); });
    w.form1.setPortsWindow(&ports);

    // The COM items keep their group; the check comes after them.
    const QList<QAction*> items = w.form1.controls().PortMenu->actions();
    // Fatal on purpose: the indexes up to 5 used below would run past the end of a shorter list.
    ASSERT_EQ(items.size(), 6);
    // The list counts from zero and portItem from one, so COM4 is at index 3.
    EXPECT_EQ(items[3], w.form1.controls().portItem(4));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5], w.form1.controls().checkPortsItem());
    EXPECT_EQ(items[5]->text(), "Проверить порты…");
    EXPECT_FALSE(items[5]->isCheckable());
    // Six entries in the menu but four in the group: the separator and the check item stay
    // outside, so triggering the check cannot take the mark from COM2.
    EXPECT_EQ(w.form1.controls().PortGroup->actions().size(), 4);
    EXPECT_TRUE(w.form1.controls().portItem(2)->isChecked());

    EXPECT_EQ(runs, 0);  // nothing is looked at before the window is shown
    w.form1.controls().checkPortsItem()->trigger();
    EXPECT_TRUE(ports.isVisible());
    EXPECT_EQ(ports.windowTitle(), "Проверка портов");
    EXPECT_EQ(runs, 1);
    const QString text = ports.findChild<QTextBrowser*>("ReportView")->toPlainText();
    EXPECT_TRUE(text.contains("COM2 — /dev/ttyS1")) << text.toStdString();
    EXPECT_TRUE(text.contains("0x2F8"));
    EXPECT_TRUE(text.contains("нет: <группа> dialout"));  // shown as text, never as markup
    EXPECT_TRUE(text.contains("sudo usermod -aG dialout ivan"));
    EXPECT_TRUE(text.contains("Найдено проблем: 1."));
    EXPECT_TRUE(w.form1.controls().portItem(2)->isChecked());  // the port choice is untouched

    ports.findChild<QPushButton*>("RecheckButton")->click();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(ports.controls().ReportView->toPlainText().contains("номер 2"));
    ports.hide();
    w.form1.controls().checkPortsItem()->trigger();
    EXPECT_EQ(runs, 2);  // shown again as it was; "Проверить снова" checks afresh
    ports.findChild<QPushButton*>("CloseButton")->click();
    EXPECT_FALSE(ports.isVisible());
}

// From the keyboard alone: Tab goes from the report to "Проверить снова" and "Закрыть", the report
// is read and selected with the arrows, Space checks again and closes; each part has a name.
TEST(PortsWindow, WorksFromTheKeyboardAlone) {
    AnalyzerWindows w;
    int runs = 0;
    PortsWindow ports([&runs] { return sampleReport(++runs); });
    w.form1.setPortsWindow(&ports);
    w.form1.controls().checkPortsItem()->trigger();
    ASSERT_EQ(runs, 1);
    // The element type is spelled out because the list mixes a text view with buttons, and no
    // common type would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{ports.controls().ReportView,
                                                            ports.controls().RecheckButton,
                                                            ports.controls().CloseButton}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(ports.controls().ReportView)->text(QAccessible::Name),
        "Отчёт о портах");

    // A fatal failure inside a helper returns from the helper alone; this wrapper ends the test
    // too.
    ASSERT_NO_FATAL_FAILURE(kv::test::expectTabChain(
        &ports, {ports.controls().ReportView, ports.controls().RecheckButton,
                 ports.controls().CloseButton}));
    ports.controls().ReportView->setFocus(Qt::TabFocusReason);
    // From the start, Down goes to the next line and Shift+End extends the selection to that
    // line's end, so the caret must really move for the selection to hold text.
    ports.controls().ReportView->moveCursor(QTextCursor::Start);
    kv::test::type(Qt::Key_Down);
    kv::test::type(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_FALSE(ports.controls().ReportView->textCursor().selectedText().isEmpty())
        << "a line of the report selected from the keyboard, to be copied";

    // Comes after the selection check because it leaves the window closed: the counter goes from 1
    // to 2 on the recheck button, then the close button hides the window.
    kv::test::walkWindow(&ports, {ports.controls().ReportView, ports.controls().RecheckButton,
                                  ports.controls().CloseButton});
    EXPECT_EQ(runs, 2) << "Space on \"Проверить снова\"";
    EXPECT_FALSE(ports.isVisible()) << "Space on \"Закрыть\"";

    // Escape closes it as well.
    w.form1.controls().checkPortsItem()->trigger();
    ASSERT_NO_FATAL_FAILURE(kv::test::activate(&ports));
    kv::test::type(Qt::Key_Escape);
    EXPECT_FALSE(ports.isVisible());
}
