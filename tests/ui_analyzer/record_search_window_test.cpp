#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/engine/stream/stream_writer.h"
#include "analyzer/ui/record_lanes.h"
#include "analyzer/ui/record_search_window.h"
#include "core/clock.h"
#include "core/failure.h"
#include "tests/support/keyboard_walk.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::kNsPerMs;
constexpr std::int64_t kStart = 1'000'000'000;
// Half an hour at 1 ms: input 1 a 10 ms square wave with one 1 ms dip near the end, input 4
// low until it rises once, one glitch mark on input 2.
constexpr std::uint64_t kSamples = 1'800'000;
constexpr std::uint64_t kDip = 1'700'002;  // inside a high half-period
constexpr std::uint64_t kRise = 1'500'000;
constexpr std::uint64_t kGlitch = 1'600'000;

std::int64_t timeOf(std::uint64_t i) {
    return kStart + static_cast<std::int64_t>(i) * kNsPerMs;
}

// The record file, written as a capture writes it, in the test's own folder.
std::string writeLongFile(const kv::test::TempDir& dir) {
    const std::string path = dir.at("long.kvr");
    kv::stream::StreamWriter writer(kv::stream::createStreamFile(path), kv::kRegisterReadGrainNs);
    kv::SweepSettings settings;
    settings.clockPeriodMs = 1;
    settings.clockCount = 65535;
    settings.port = 2;
    writer.beginSweep(settings, {"sim", "симуляция"});
    for (std::uint64_t i = 0; i < kSamples; ++i) {
        kv::stream::StreamSample s;
        s.timeNs = timeOf(i);
        const bool dcd = (i / 5) % 2 == 0 && i != kDip;
        s.status = static_cast<std::uint8_t>((dcd ? 0x80 : 0) | (i >= kRise ? 0x40 : 0));
        if (i == kGlitch) s.flags = 0x02;
        writer.append(s);
    }
    writer.close();
    return path;
}

class RecordSearchOverAFile : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new kv::test::TempDir("search");
        record_ = kv::stream::StreamRecord::open(writeLongFile(*dir_)).release();
    }
    static void TearDownTestSuite() {
        delete record_;
        delete dir_;
    }
    void SetUp() override {
        lanes.resize(1200, 360);
        lanes.setSamples(&record_->view());
        lanes.fit();
    }

    static kv::test::TempDir* dir_;
    static kv::stream::StreamRecord* record_;
    kv::RecordLanes lanes;
    kv::RecordSearchWindow window{lanes};
    const kv::RecordSearchWindow::Controls& c = window.controls();
};

kv::test::TempDir* RecordSearchOverAFile::dir_ = nullptr;
kv::stream::StreamRecord* RecordSearchOverAFile::record_ = nullptr;

// The one short low pulse in half an hour is found, listed, and choosing it puts the cursors
// on its edges with it in view.
TEST_F(RecordSearchOverAFile, FindsTheOneShortPulseAndShowsIt) {
    c.KindBox->setCurrentIndex(0);  // shorter than
    c.InputBox->setCurrentIndex(0);
    c.LevelBox->setCurrentIndex(1);  // low
    c.WidthEdit->setText(QStringLiteral("1,5"));
    c.FindButton->click();
    window.waitForSearch();
    ASSERT_EQ(c.HitList->topLevelItemCount(), 1);
    EXPECT_EQ(c.CountLabel->text(), QStringLiteral("Найдено: 1"));
    c.HitList->setCurrentItem(c.HitList->topLevelItem(0));
    EXPECT_EQ(lanes.cursor(0), timeOf(kDip));
    EXPECT_EQ(lanes.cursor(1), timeOf(kDip + 1));
    EXPECT_LE(lanes.viewStartNs(), static_cast<double>(timeOf(kDip)));
    EXPECT_GE(lanes.viewEndNs(), static_cast<double>(timeOf(kDip + 1)));

    // High pulses shorter than 3 ms: the two halves the dip left.
    c.LevelBox->setCurrentIndex(0);
    c.WidthEdit->setText(QStringLiteral("3"));
    c.FindButton->click();
    window.waitForSearch();
    EXPECT_EQ(c.HitList->topLevelItemCount(), 2);
    // Every other pulse is 5 ms: longer than 4 ms, more than the list holds.
    c.KindBox->setCurrentIndex(1);
    c.LevelBox->setCurrentIndex(2);
    c.WidthEdit->setText(QStringLiteral("4"));
    c.FindButton->click();
    window.waitForSearch();
    EXPECT_EQ(static_cast<std::size_t>(c.HitList->topLevelItemCount()),
              kv::RecordSearchWindow::kMaxHits);
    EXPECT_TRUE(c.CountLabel->text().startsWith(QStringLiteral("Найдено больше")));
}

// A record file is searched by a job of its own while the window goes on answering: the same
// hits as the plain search over the samples, and a search cancelled says so.
TEST_F(RecordSearchOverAFile, SearchesTheFileInTheBackgroundAndCanBeCancelled) {
    window.show();
    c.KindBox->setCurrentIndex(1);   // longer than
    c.LevelBox->setCurrentIndex(0);  // high
    c.WidthEdit->setText(QStringLiteral("4"));
    c.FindButton->click();
    ASSERT_TRUE(window.searching()) << "the click returns before the file is searched";
    EXPECT_TRUE(c.SearchProgress->isVisible());
    EXPECT_TRUE(c.SearchCancelButton->isVisible());
    ASSERT_TRUE(kv::test::pumpUntil([&] { return !window.searching(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(c.SearchProgress->isVisible());
    EXPECT_FALSE(c.SearchCancelButton->isVisible());
    kv::PulseQuery q;
    q.input = 0;
    q.level = kv::PulseLevel::High;
    q.bound = kv::WidthBound::LongerThan;
    q.widthNs = 4 * kNsPerMs;
    constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
    const kv::SearchResult plain =
        kv::findPulses(record_->view(), q, -kAll, kAll, kv::RecordSearchWindow::kMaxHits);
    ASSERT_EQ(window.hits().size(), plain.hits.size());
    for (std::size_t i = 0; i < plain.hits.size(); ++i) {
        EXPECT_EQ(window.hits()[i].startNs, plain.hits[i].startNs) << i;
        EXPECT_EQ(window.hits()[i].endNs, plain.hits[i].endNs) << i;
    }
    EXPECT_EQ(c.HitList->topLevelItemCount(), static_cast<int>(plain.hits.size()));

    // A pattern that holds once near the end: cancelled before it gets there.
    c.KindBox->setCurrentIndex(2);
    c.PatternBoxes[3]->setCurrentIndex(1);
    c.FindButton->click();
    c.SearchCancelButton->click();
    window.waitForSearch();
    EXPECT_EQ(c.HitList->topLevelItemCount(), 0);
    EXPECT_EQ(c.CountLabel->text(), QStringLiteral("Поиск отменён; найдено до того: 0"));
}

TEST_F(RecordSearchOverAFile, APatternOfLevelsHoldsToTheEnd) {
    c.KindBox->setCurrentIndex(2);
    c.PatternBoxes[3]->setCurrentIndex(1);  // input 4 high, the others any
    c.FindButton->click();
    window.waitForSearch();
    ASSERT_EQ(c.HitList->topLevelItemCount(), 1);
    c.HitList->setCurrentItem(c.HitList->topLevelItem(0));
    EXPECT_EQ(lanes.cursor(0), timeOf(kRise));
    EXPECT_EQ(lanes.cursor(1), timeOf(kSamples));  // the last sample's hold
}

TEST_F(RecordSearchOverAFile, AWidthThatIsNoNumberIsRefused) {
    c.WidthEdit->setText(QStringLiteral("пять"));
    EXPECT_THROW(window.find(), kv::Failure);
    c.WidthEdit->setText(QStringLiteral("0"));
    EXPECT_THROW(window.find(), kv::Failure);
}

// The jumps cross the whole file from the active cursor: to the one glitch mark and to the one
// edge of input 4, and nowhere when there is none that way.
TEST_F(RecordSearchOverAFile, JumpsToTheGlitchAndToTheEdgeOfAnInput) {
    lanes.setActiveCursor(0);
    lanes.setCursor(0, timeOf(0));
    c.NextGlitchButton->click();
    EXPECT_EQ(lanes.cursor(0), timeOf(kGlitch));
    EXPECT_LE(lanes.viewStartNs(), static_cast<double>(timeOf(kGlitch)));
    EXPECT_GE(lanes.viewEndNs(), static_cast<double>(timeOf(kGlitch)));
    c.NextGlitchButton->click();
    EXPECT_EQ(lanes.cursor(0), timeOf(kGlitch)) << "no later glitch";
    c.InputBox->setCurrentIndex(3);
    c.PreviousEdgeButton->click();
    EXPECT_EQ(lanes.cursor(0), timeOf(kRise));
    c.NextEdgeButton->click();
    EXPECT_EQ(lanes.cursor(0), timeOf(kRise)) << "no later edge of input 4";
    c.InputBox->setCurrentIndex(0);
    c.NextEdgeButton->click();
    EXPECT_EQ(lanes.cursor(0), timeOf(kRise + 5));
}

// The whole file and a few samples of it are drawn from the file's summaries.
TEST_F(RecordSearchOverAFile, DrawsTheFileAtAnyScale) {
    QImage canvas(lanes.size(), QImage::Format_RGB32);
    for (const double nsPerPixel : {lanes.nsPerPixel(), 20.0 * kNsPerMs, 0.05 * kNsPerMs}) {
        lanes.setView(static_cast<double>(timeOf(kGlitch)) - 300 * nsPerPixel, nsPerPixel);
        QPainter painter(&canvas);
        lanes.paintPicture(painter);
    }
    const auto& columns = lanes.columns();
    ASSERT_FALSE(columns.empty());
    EXPECT_TRUE(columns.front().shown);
}

}  // namespace

namespace {

// From the keyboard alone: Tab runs through every control that can be used (the pattern's
// boxes only when a pattern is looked for), each says what it is to a screen reader, and Space
// on "Найти" searches.
TEST_F(RecordSearchOverAFile, WorksFromTheKeyboardAndNamesEveryControl) {
    window.show();
    const std::vector<kv::test::TabStop> pulses = {c.KindBox,
                                                   c.InputBox,
                                                   c.LevelBox,
                                                   c.WidthEdit,
                                                   c.FindButton,
                                                   c.HitList,
                                                   c.PreviousGlitchButton,
                                                   c.NextGlitchButton,
                                                   c.PreviousEdgeButton,
                                                   c.NextEdgeButton};
    for (const kv::test::TabStop& stop : pulses) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stop.control);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << stop.name();
    }
    ASSERT_NO_FATAL_FAILURE(kv::test::expectTabChain(&window, pulses));

    c.KindBox->setFocus(Qt::TabFocusReason);
    kv::test::type(Qt::Key_Down);
    kv::test::type(Qt::Key_Down);
    ASSERT_EQ(c.KindBox->currentIndex(), 2) << "the arrows choose the kind of search";
    std::vector<kv::test::TabStop> pattern = {c.KindBox, c.InputBox};
    for (QComboBox* box : c.PatternBoxes) {
        pattern.push_back(box);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << box->objectName().toStdString();
    }
    pattern.insert(pattern.end(), {c.FindButton, c.HitList, c.PreviousGlitchButton,
                                   c.NextGlitchButton, c.PreviousEdgeButton, c.NextEdgeButton});
    ASSERT_NO_FATAL_FAILURE(kv::test::expectTabChain(&window, pattern));

    c.PatternBoxes[3]->setFocus(Qt::TabFocusReason);
    kv::test::type(Qt::Key_Down);  // input 4 high
    c.FindButton->setFocus(Qt::TabFocusReason);
    kv::test::type(Qt::Key_Space);
    window.waitForSearch();
    EXPECT_EQ(c.HitList->topLevelItemCount(), 1) << "input 4 rises once";
}

}  // namespace
