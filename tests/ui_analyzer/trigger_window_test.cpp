/*
 * Clicks the source and edge buttons of the trigger window and reads the choice back through
 * form1's analyzerView(), so each check covers the way from a button in one window to the setting
 * seen by the other. The rest concerns the edge buttons' pictures: their size, how they differ by
 * state, which one is current, and where their ink lies. No test shows the window, since click()
 * and the pictures work without it.
 */
#include <gtest/gtest.h>

#include "tests/ui_analyzer/analyzer_windows.h"
#include "widgets/design_metrics.h"

namespace {

struct TriggerWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm4& f = w.form4;
};

TEST_F(TriggerWindowTest, SourceButtonsSelectTheTriggerSource) {
    // Input4 is the starting choice, yet its own turn in the loop still proves something: by then
    // Input3 is selected, so the click has to change the source.
    EXPECT_EQ(w.form1.analyzerView().triggerSource(), kv::TriggerSource::Input4);
    const std::pair<kv::SpeedButton*, kv::TriggerSource> sources[] = {
        {f.controls().sourceButton(kv::TriggerSource::Input1), kv::TriggerSource::Input1},
        {f.controls().sourceButton(kv::TriggerSource::Input2), kv::TriggerSource::Input2},
        {f.controls().sourceButton(kv::TriggerSource::Input3), kv::TriggerSource::Input3},
        {f.controls().sourceButton(kv::TriggerSource::Input4), kv::TriggerSource::Input4},
        {f.controls().sourceButton(kv::TriggerSource::Output2Clocks),
         kv::TriggerSource::Output2Clocks},
        {f.controls().sourceButton(kv::TriggerSource::Output3Clocks),
         kv::TriggerSource::Output3Clocks},
    };
    for (auto [button, source] : sources) {
        button->click();
        // A plain checkable button would pop up at a second click and leave the group with nothing
        // down.
        button->click();  // pressed again: stays down
        EXPECT_EQ(w.form1.analyzerView().triggerSource(), source) << button->text().toStdString();
        EXPECT_EQ(f.controls().SourceGroup->downButton(), button);
    }
}

TEST_F(TriggerWindowTest, EdgeButtonsSelectTheEdgeAndShowPictures) {
    EXPECT_EQ(w.form1.analyzerView().triggerEdge(), kv::TriggerEdge::Rising);
    f.controls().fallingButton()->click();
    EXPECT_EQ(w.form1.analyzerView().triggerEdge(), kv::TriggerEdge::Falling);
    EXPECT_FALSE(f.controls().risingButton()->isChecked());
    // Leaves the rising button down and the falling one up, which the picture checks at the end of
    // this test depend on.
    f.controls().risingButton()->click();
    EXPECT_EQ(w.form1.analyzerView().triggerEdge(), kv::TriggerEdge::Rising);

    const std::pair<kv::SpeedButton*, const char*> hints[] = {
        {f.controls().risingButton(), "По фронту"}, {f.controls().fallingButton(), "По спаду"}};
    for (auto [button, hint] : hints) {
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(hint));
        EXPECT_TRUE(button->text().isEmpty());
        const kv::ButtonPictures& p = button->pictures();
        // Compared in device independent pixels, so the check holds on a scaled screen too.
        EXPECT_EQ(p.normal.deviceIndependentSize().toSize(), QSize(kv::dp(32), kv::dp(10)));
        const QImage normal = p.normal.toImage();
        for (const QPixmap* other : {&p.disabled, &p.pressed, &p.down})
            EXPECT_NE(other->toImage(), normal) << hint;
    }
    // The state picks the picture.
    EXPECT_EQ(f.controls().risingButton()->currentPicture().cacheKey(),
              f.controls().risingButton()->pictures().down.cacheKey());
    EXPECT_EQ(f.controls().fallingButton()->currentPicture().cacheKey(),
              f.controls().fallingButton()->pictures().normal.cacheKey());
    f.controls().fallingButton()->setEnabled(false);
    EXPECT_EQ(f.controls().fallingButton()->currentPicture().cacheKey(),
              f.controls().fallingButton()->pictures().disabled.cacheKey());
}

// The rising and falling pictures are mirror images: the rising one is low on its left half.
TEST_F(TriggerWindowTest, EdgePicturesShowTheirStep) {
    // Takes a point as fractions of the picture, so it works at any scale; a pixel that is not
    // fully transparent counts as ink. On a 32 by 10 image, (0.25, 0.95) is pixel (8, 9), near the
    // bottom of the left half, and (0.75, 0.05) is pixel (24, 0), at the top of the right half.
    auto inkAt = [](const QPixmap& p, double x, double y) {
        const QImage img = p.toImage();
        return qAlpha(img.pixel(int(x * img.width()), int(y * img.height()))) > 0;
    };
    const QPixmap& rising = f.controls().risingButton()->pictures().normal;
    const QPixmap& falling = f.controls().fallingButton()->pictures().normal;
    EXPECT_TRUE(inkAt(rising, 0.25, 0.95));
    EXPECT_FALSE(inkAt(rising, 0.25, 0.05));
    EXPECT_TRUE(inkAt(rising, 0.75, 0.05));
    EXPECT_TRUE(inkAt(falling, 0.25, 0.05));
    EXPECT_TRUE(inkAt(falling, 0.75, 0.95));
}

}  // namespace
