#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "core/qt/controls/design_metrics.h"
#include "core/qt/controls/trace_row.h"

namespace {

// A trace row over a plain vector of levels, rendered off-screen.
struct TraceRowTest : ::testing::Test {
    std::vector<bool> levels;
    kv::TraceRow row;

    TraceRowTest() {
        row.setFont(kv::designFont(QStringLiteral("Arial Black"), 20));
        row.resize(kv::dp(581), kv::dp(28));
        row.setSamples([this] { return levels.size(); },
                       [this](std::size_t i) { return bool(levels[i]); });
    }
    QImage render() {
        QImage image(row.size(), QImage::Format_RGB32);
        row.render(&image);
        return image;
    }
    // Where a cell has green ink: +1 in its upper half only, -1 in its lower half only, 0 none.
    static int inkOf(const QImage& image, int left, int width) {
        bool upper = false, lower = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = left; x < std::min(left + width, image.width()); ++x)
                if (qGreen(image.pixel(x, y)) > 128)
                    (y < image.height() / 2 ? upper : lower) = true;
        return upper == lower ? 0 : (upper ? 1 : -1);
    }
    int inkOfCell(const QImage& image, std::size_t i) {
        return inkOf(image, row.cellLeft(i), row.cellWidth());
    }
};

TEST_F(TraceRowTest, DrawsOneCellPerSampleHighAboveLow) {
    levels = {true, false, false, true};
    row.samplesChanged();
    const QImage image = render();
    const int expected[] = {1, -1, -1, 1, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(inkOfCell(image, i), expected[i]) << i;
    EXPECT_EQ(row.caption(), QString::fromUtf8("¯__¯"));
}

TEST_F(TraceRowTest, ClipsWhatDoesNotFit) {
    levels.assign(65535, true);
    row.samplesChanged();
    const QImage full = render();
    levels.resize(static_cast<std::size_t>(row.visibleCells()));
    TraceRowTest::row.samplesChanged();
    EXPECT_EQ(render(), full) << "samples past the right edge draw nothing";
    EXPECT_GT(row.visibleCells(), 40);
}

// Emptied and refilled between two repaints, the row shows the new samples, not the old ones.
TEST_F(TraceRowTest, RedrawsAfterBeingEmptied) {
    levels.assign(30, true);
    row.samplesChanged();
    render();
    levels.clear();
    row.samplesChanged();
    levels.assign(30, false);
    row.samplesChanged();
    const QImage image = render();
    for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(inkOfCell(image, i), -1) << i;

    levels.resize(31, true);  // appended after the repaint
    row.samplesChanged();
    EXPECT_EQ(inkOfCell(render(), 30), 1);
}

}  // namespace
