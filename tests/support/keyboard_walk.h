#pragma once

// Driving a window with the keyboard alone, as a user without a mouse does: every key goes to the
// control that has the focus, and nothing is clicked.

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "widgets/speed_button.h"

namespace kv::test {

// One stop of a window's Tab chain: a control, or a group of speed buttons, which Tab enters on
// its down button.
struct TabStop {
    TabStop(QWidget* c) : control(c) {}         // NOLINT: a list of stops reads plainly
    TabStop(SpeedButtonGroup* g) : group(g) {}  // NOLINT
    QWidget* control = nullptr;
    SpeedButtonGroup* group = nullptr;

    std::string name() const {
        return (group != nullptr ? static_cast<QObject*>(group) : control)
            ->objectName()
            .toStdString();
    }
    // Where Tab lands when it reaches this stop.
    QWidget* entry() const { return group != nullptr ? group->downButton() : control; }
    bool contains(const QWidget* w) const {
        if (group == nullptr) return w == control;
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        return button != nullptr && button->group() == group;
    }
};

inline std::string nameOf(const QWidget* w) {
    return w != nullptr ? w->objectName().toStdString() : "(no focus)";
}

inline void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A key typed by the user: it goes to whatever has the focus.
inline void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    QTest::keyClick(focus, key, modifiers);
}

// Tab runs through the stops in the given order and wraps; Shift+Tab runs back.
inline void expectTabChain(QWidget* window, const std::vector<TabStop>& stops) {
    ASSERT_NO_FATAL_FAILURE(activate(window));
    const std::size_t n = stops.size();
    stops[0].entry()->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i <= n; ++i) {
        type(Qt::Key_Tab);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(stops[i % n].entry()))
            << "Tab after " << stops[i - 1].name();
    }
    for (std::size_t i = n; i-- > 0;) {
        type(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(stops[i].entry()))
            << "Shift+Tab before " << stops[(i + 1) % n].name();
    }
}

// Inside a group, from its down button: the arrow keys visit every button in visual order,
// wrapping at both ends, and press none; Space presses the focused one. Leaves the focus on a
// button that is not down.
inline void walkGroup(SpeedButtonGroup* group) {
    const QList<QAbstractButton*> members = group->buttons();
    const auto n = members.size();
    ASSERT_GE(n, 2);
    for (qsizetype i = 1; i < n; ++i) {
        const QPoint a = members[i - 1]->geometry().center();
        const QPoint b = members[i]->geometry().center();
        EXPECT_TRUE(b.x() > a.x() || b.y() > a.y())
            << nameOf(members[i]) << " comes after " << nameOf(members[i - 1]) << " on screen";
    }
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (QAbstractButton* b : members)
        clicks.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    QAbstractButton* const down = group->downButton();
    const qsizetype start = members.indexOf(down);
    ASSERT_EQ(QApplication::focusWidget(), down) << group->objectName().toStdString();

    const struct {
        Qt::Key key;
        int step;
    } moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Left, -1}, {Qt::Key_Down, 1}, {Qt::Key_Up, -1}};
    for (const auto& move : moves) {
        for (qsizetype k = 1; k <= n; ++k) {
            type(move.key);
            const qsizetype expected = ((start + move.step * k) % n + n) % n;
            EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(members[expected]))
                << "key " << move.key << " pressed " << k << " times";
        }
    }
    EXPECT_EQ(group->downButton(), down) << "moving the focus pressed nothing";
    for (const auto& spy : clicks) EXPECT_EQ(spy->count(), 0);

    // Every button pressed with Space, one after the other.
    for (qsizetype k = 1; k <= n; ++k) {
        type(Qt::Key_Right);
        QAbstractButton* focused = members[(start + k) % n];
        ASSERT_EQ(QApplication::focusWidget(), focused);
        type(Qt::Key_Space);
        EXPECT_EQ(group->downButton(), focused) << nameOf(focused);
        EXPECT_EQ(clicks[static_cast<std::size_t>((start + k) % n)]->count(), 1) << nameOf(focused);
    }
    type(Qt::Key_Right);  // off the down button: Tab must still leave the group
}

// The whole window from the keyboard: the Tab chain, every group walked and each of its buttons
// pressed, Tab leaving a group from any of its buttons, then every lone button pressed with
// Space. The window is active afterwards unless a button closed it.
inline void walkWindow(QWidget* window, const std::vector<TabStop>& stops) {
    ASSERT_NO_FATAL_FAILURE(expectTabChain(window, stops));
    const std::size_t n = stops.size();
    stops[0].entry()->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(stops[i].contains(QApplication::focusWidget())) << stops[i].name();
        if (stops[i].group != nullptr) {
            ASSERT_NO_FATAL_FAILURE(walkGroup(stops[i].group));
            // Back out of the group and in again from a button that is not down.
            type(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(stops[(i + n - 1) % n].entry()))
                << "Shift+Tab out of " << stops[i].name();
            type(Qt::Key_Tab);
            EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(stops[i].entry()));
            type(Qt::Key_Right);
        }
        type(Qt::Key_Tab);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(stops[(i + 1) % n].entry()))
            << "Tab out of " << stops[i].name();
    }
    for (const TabStop& stop : stops) {
        auto* button = qobject_cast<QAbstractButton*>(stop.control);
        if (button == nullptr) continue;
        for (std::size_t k = 0; k < n && QApplication::focusWidget() != button; ++k)
            type(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button) << stop.name();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        type(Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 1) << stop.name();
        if (!window->isVisible()) return;
    }
}

}  // namespace kv::test
