#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "widgets/button_pictures.h"
#include "widgets/design_metrics.h"
#include "widgets/speed_button.h"

namespace {

int grey(QRgb pixel) {
    return qGray(pixel);
}

// Two buttons of a group, one with a caption and one with a picture, drawn up and down.
struct SpeedButtonLook : ::testing::Test {
    QWidget parent;
    kv::SpeedButtonGroup group;
    kv::SpeedButton text{&parent};
    kv::SpeedButton picture{&parent};
    kv::SpeedButton other{&parent};

    SpeedButtonLook() {
        text.setText(QStringLiteral("Однократно"));
        picture.setPictures(kv::waveformPictures({{0, 8}, {16, 8}, {16, 0}, {32, 0}}));
        kv::placeAt(&text, 0, 0, 101, 25);
        kv::placeAt(&picture, 0, 30, 45, 23);
        kv::placeAt(&other, 0, 60, 45, 23);
        group.add(&text);
        group.add(&picture);
        group.add(&other, true);
    }
    static QImage render(QWidget& w) {
        QImage image(w.size(), QImage::Format_RGB32);
        w.render(&image);
        return image;
    }
};

// Down is the sunken look of the design's speed buttons: the bevel turns dark at the top and
// left and light at the bottom and right, and the face changes over much of its area, so the
// state shows at a glance.
TEST_F(SpeedButtonLook, ADownButtonIsVisiblySunken) {
    for (kv::SpeedButton* b : {&text, &picture}) {
        const QImage up = render(*b);
        group.setDownButton(b);
        const QImage down = render(*b);
        group.setDownButton(&other);
        const int w = up.width(), h = up.height(), midX = w / 2, midY = h / 2;
        const std::string name = b->text().isEmpty() ? "picture" : "caption";

        EXPECT_GE(grey(up.pixel(midX, 0)), 200) << name << ": up is lit from the top left";
        EXPECT_GE(grey(up.pixel(0, midY)), 200) << name;
        EXPECT_LE(grey(up.pixel(midX, h - 1)), 128) << name;
        EXPECT_LE(grey(up.pixel(w - 1, midY)), 128) << name;
        EXPECT_LE(grey(down.pixel(midX, 0)), 128) << name << ": down is shaded at the top left";
        EXPECT_LE(grey(down.pixel(0, midY)), 128) << name;
        EXPECT_GE(grey(down.pixel(midX, h - 1)), 200) << name;
        EXPECT_GE(grey(down.pixel(w - 1, midY)), 200) << name;

        int changed = 0, face = 0;
        for (int y = 3; y < h - 3; ++y)
            for (int x = 3; x < w - 3; ++x, ++face)
                if (std::abs(grey(up.pixel(x, y)) - grey(down.pixel(x, y))) > 40) ++changed;
        EXPECT_GE(changed * 100, face * 30) << name << ": the face changes over a third of it";
    }
}

// The arrow keys move the focus without pressing: the focused button is framed, up or down.
TEST_F(SpeedButtonLook, TheFocusedButtonIsFramed) {
    parent.show();
    QApplication::setActiveWindow(&parent);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    for (kv::SpeedButton* b : {&text, &other}) {
        (b == &text ? other : text).setFocus();
        const QImage plain = render(*b);
        b->setFocus();
        ASSERT_TRUE(b->hasFocus());
        const QImage focused = render(*b);
        const int y = 3;  // the frame's top, inside the bevel
        int marked = 0;
        for (int x = 3; x < plain.width() - 3; ++x)
            if (std::abs(grey(plain.pixel(x, y)) - grey(focused.pixel(x, y))) > 60) ++marked;
        EXPECT_GE(marked * 4, plain.width() - 6) << (b == &text ? "up" : "down");
    }
    parent.hide();
}

}  // namespace
