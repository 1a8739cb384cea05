#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui_analyzer/paint_log.h"
#include "widgets/design_metrics.h"
#include "widgets/trace_row.h"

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

// The row shown in a window of its own: what it repaints, and what the screen then shows.
struct ShownTraceRowTest : TraceRowTest {
    PaintLog log;

    ShownTraceRowTest() {
        row.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&row));
        log.watch(&row);
        log.take();
    }
    ~ShownTraceRowTest() override { row.hide(); }

    QImage onScreen() {
        return row.screen()
            ->grabWindow(row.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The area of cells [first, end) within the row.
    QRegion cells(std::size_t first, std::size_t end) const {
        return QRegion(row.cellLeft(first), 0, row.cellLeft(end) - row.cellLeft(first),
                       row.height()) &
               row.rect();
    }
    void append(std::size_t n, bool high) { levels.insert(levels.end(), n, high); }
};

TEST_F(ShownTraceRowTest, RepaintsOnlyTheCellsThatChange) {
    using Levels = std::vector<bool>;
    const std::size_t full = static_cast<std::size_t>(row.visibleCells());
    const Levels three{true, false, true};
    Levels toTheEdge = three;
    toTheEdge.resize(full, false);
    Levels pastTheEdge = toTheEdge;
    pastTheEdge.resize(full + 1000, true);
    const Levels ten(10, true);
    Levels tenOneLow = ten;
    tenOneLow[4] = false;

    struct Step {
        const char* what;
        bool held;                   // the row is told of each state while held
        std::vector<Levels> states;  // what the samples are when the row is told, in turn
        std::size_t first, end;      // the cells repainted; none when equal
    };
    const Step steps[] = {
        {"three samples", false, {three}, 0, 3},
        {"up to the right edge", false, {toTheEdge}, 3, full},
        {"past the right edge", false, {pastTheEdge}, 0, 0},
        {"emptied", false, {{}}, 0, full},
        {"ten samples", false, {ten}, 0, 10},
        {"emptied and refilled alike", true, {{}, ten}, 0, 0},
        {"emptied and refilled with one cell different", true, {{}, tenOneLow}, 4, 5},
        {"emptied", true, {{}}, 0, 10},
        {"appended and emptied again", true, {{true}, {}}, 0, 0},
    };
    for (const Step& step : steps) {
        if (step.held) row.holdRepaints();
        for (const Levels& state : step.states) {
            levels = state;
            row.samplesChanged();
        }
        if (step.held) row.releaseRepaints();
        const QMap<QObject*, QRegion> painted = log.take();
        if (step.first == step.end)
            EXPECT_TRUE(painted.isEmpty()) << step.what;
        else
            EXPECT_EQ(painted.value(&row), cells(step.first, step.end)) << step.what;
        EXPECT_EQ(onScreen(), render()) << step.what << ": the screen shows the samples";
        log.take();  // the reference rendering
    }
}

// A repaint that runs while the row is held (a nested event loop) shows a state the row did not
// compare with; the release repaints the row whole.
TEST_F(ShownTraceRowTest, RepaintedWhileHeldIsRepaintedWholeOnRelease) {
    append(20, true);
    row.samplesChanged();
    log.take();
    row.holdRepaints();
    append(1, false);
    row.samplesChanged();
    row.repaint();
    levels.resize(20);
    row.samplesChanged();
    log.take();
    row.releaseRepaints();
    EXPECT_EQ(log.take().value(&row), QRegion(row.rect()));
    EXPECT_EQ(onScreen(), render());
}

}  // namespace
