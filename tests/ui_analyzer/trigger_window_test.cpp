#include <gtest/gtest.h>

#include "tests/ui_analyzer/analyzer_windows.h"
#include "widgets/design_metrics.h"

namespace {

struct TriggerWindowTest : ::testing::Test {
    AnalyzerWindows w;
    kv::TForm4& f = w.form4;
};

TEST_F(TriggerWindowTest, SourceButtonsSelectTheTriggerSource) {
    EXPECT_EQ(w.form1.triggerSource(), kv::TriggerSource::Input4);
    const std::pair<kv::SpeedButton*, kv::TriggerSource> sources[] = {
        {f.controls().SpeedButton1, kv::TriggerSource::Input1},
        {f.controls().SpeedButton2, kv::TriggerSource::Input2},
        {f.controls().SpeedButton3, kv::TriggerSource::Input3},
        {f.controls().SpeedButton4, kv::TriggerSource::Input4},
        {f.controls().SpeedButton5, kv::TriggerSource::Output2Clocks},
        {f.controls().SpeedButton6, kv::TriggerSource::Output3Clocks},
    };
    for (auto [button, source] : sources) {
        button->click();
        button->click();  // pressed again: stays down
        EXPECT_EQ(w.form1.triggerSource(), source) << button->text().toStdString();
        EXPECT_EQ(f.controls().SourceGroup->downButton(), button);
    }
}

TEST_F(TriggerWindowTest, EdgeButtonsSelectTheEdgeAndShowPictures) {
    EXPECT_EQ(w.form1.triggerEdge(), kv::TriggerEdge::Rising);
    f.controls().SpeedButton8->click();
    EXPECT_EQ(w.form1.triggerEdge(), kv::TriggerEdge::Falling);
    EXPECT_FALSE(f.controls().SpeedButton7->isChecked());
    f.controls().SpeedButton7->click();
    EXPECT_EQ(w.form1.triggerEdge(), kv::TriggerEdge::Rising);

    const std::pair<kv::SpeedButton*, const char*> hints[] = {
        {f.controls().SpeedButton7, "По фронту"}, {f.controls().SpeedButton8, "По спаду"}};
    for (auto [button, hint] : hints) {
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(hint));
        EXPECT_TRUE(button->text().isEmpty());
        const kv::ButtonPictures& p = button->pictures();
        EXPECT_EQ(p.normal.deviceIndependentSize().toSize(), QSize(kv::dp(32), kv::dp(10)));
        const QImage normal = p.normal.toImage();
        for (const QPixmap* other : {&p.disabled, &p.pressed, &p.down})
            EXPECT_NE(other->toImage(), normal) << hint;
    }
    // The state picks the picture.
    EXPECT_EQ(f.controls().SpeedButton7->currentPicture().cacheKey(),
              f.controls().SpeedButton7->pictures().down.cacheKey());
    EXPECT_EQ(f.controls().SpeedButton8->currentPicture().cacheKey(),
              f.controls().SpeedButton8->pictures().normal.cacheKey());
    f.controls().SpeedButton8->setEnabled(false);
    EXPECT_EQ(f.controls().SpeedButton8->currentPicture().cacheKey(),
              f.controls().SpeedButton8->pictures().disabled.cacheKey());
}

// The rising and falling pictures are mirror images: the rising one is low on its left half.
TEST_F(TriggerWindowTest, EdgePicturesShowTheirStep) {
    auto inkAt = [](const QPixmap& p, double x, double y) {
        const QImage img = p.toImage();
        return qAlpha(img.pixel(int(x * img.width()), int(y * img.height()))) > 0;
    };
    const QPixmap& rising = f.controls().SpeedButton7->pictures().normal;
    const QPixmap& falling = f.controls().SpeedButton8->pictures().normal;
    EXPECT_TRUE(inkAt(rising, 0.25, 0.95));
    EXPECT_FALSE(inkAt(rising, 0.25, 0.05));
    EXPECT_TRUE(inkAt(rising, 0.75, 0.05));
    EXPECT_TRUE(inkAt(falling, 0.25, 0.05));
    EXPECT_TRUE(inkAt(falling, 0.75, 0.95));
}

}  // namespace
