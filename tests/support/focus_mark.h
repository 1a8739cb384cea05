#pragma once

// Whether a control shows that it has the focus: the program marks it as its speed buttons do,
// with a dotted frame three pixels inside the control's edges.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace kv::test {

inline QImage rendered(QWidget* control) {
    QImage image(control->size(), QImage::Format_RGB32);
    control->render(&image);
    return image;
}

// The share of the frame's pixels whose grey changes markedly when `control` takes the focus
// from `other`, a control of the same window; the window is shown and made active first. A
// dotted frame changes about a third of them (one dot, two gaps).
inline double focusFrameShare(QWidget* control, QWidget* other) {
    QWidget* window = control->window();
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return -1;
    other->setFocus(Qt::TabFocusReason);
    const QImage plain = rendered(control);
    control->setFocus(Qt::TabFocusReason);
    if (!control->hasFocus()) return -1;
    const QImage focused = rendered(control);
    const int left = 3, top = 3, right = plain.width() - 4, bottom = plain.height() - 4;
    int changed = 0, all = 0;
    auto look = [&](int x, int y) {
        ++all;
        if (std::abs(qGray(plain.pixel(x, y)) - qGray(focused.pixel(x, y))) > 60) ++changed;
    };
    for (int x = left; x <= right; ++x) {
        look(x, top);
        look(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        look(left, y);
        look(right, y);
    }
    return all == 0 ? 0 : static_cast<double>(changed) / all;
}

}  // namespace kv::test
