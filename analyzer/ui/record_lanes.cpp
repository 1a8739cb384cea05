/*
 * Draws four input lines as lanes against time and lets mouse and keyboard move the view and two
 * cursors. The view is a start time and a scale in nanoseconds per pixel, with xOf and timeAt
 * converting between times and widget columns. Changes of the view end in viewMoved, which bounds
 * the start, drops the cached column summaries and tells listeners. Painting works from one
 * summary per pixel column, so the traces cost by width and not by record length. While following
 * is on, new samples keep the record's end at the right edge, until a pan or similar move by the
 * user turns it off.
 */
#include "analyzer/ui/record_lanes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/record/sweep_text.h"
#include "analyzer/engine/record/time_text.h"
#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/line_events.h"

namespace kv {

namespace {

constexpr int kNameWidth = 104;
constexpr int kAxisHeight = 34;  // tick labels above, cursor and trigger flags below
constexpr int kFlagTop = 18;
constexpr int kMinTickSpacing = 90;  // pixels between tick marks at least
// The finest scale: a nanosecond a pixel, as fine as a dump's times go.
constexpr double kFinestNsPerPixel = 1;
// The coarsest: the whole record takes a quarter of the width, or a millisecond a pixel for a
// record shorter than that.
constexpr double kRecordShareAtCoarsest = 4;
constexpr double kCoarsestNsPerPixelAtLeast = 1e6;
// How far from the record's times the view may go: further than any record's times.
constexpr auto kFarthestViewNs = static_cast<double>(kRecordTimeLimitNs);
// Pixel positions are worked out in this range, whatever the time: far beyond the widget either
// way, and far inside int.
constexpr double kFarthestX = 1 << 24;
constexpr int kCursorGrab = 4;  // pixels either side of a cursor that take hold of it
constexpr int kClickSlack = 3;  // pixels a press may move and still be a click

const QColor kBackground(0, 0, 0);
const QColor kNameBackground(40, 40, 40);
const QColor kGrid(48, 48, 48);
const QColor kTrace(0, 255, 0);
const QColor kText(220, 220, 220);
const QColor kSweepStart(110, 110, 0);
const QColor kTrigger(255, 60, 60);
const QColor kGlitch(255, 0, 200);
// A level not known (x or z in another program's dump): a red band, as waveform viewers draw it.
const QColor kUnknown(230, 50, 50);
const std::array<QColor, 2> kCursorColours{QColor(0, 200, 255), QColor(255, 160, 0)};

// Vertical one-pixel lines from top to bottom at each x, drawn as filled rectangles: far
// cheaper than stroking lines when there are many.
void fillVerticals(QPainter& painter, const QVector<int>& xs, int top, int bottom,
                   const QColor& colour) {
    QVector<QRect> rects;
    rects.reserve(xs.size());
    // Both top and bottom are painted, hence the added 1 in the height.
    for (int x : xs) rects.append(QRect(x, top, 1, bottom - top + 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRects(rects);
    painter.setBrush(Qt::NoBrush);
}

QString cursorName(int which) {
    return which == 0 ? QStringLiteral("t1") : QStringLiteral("t2");
}

}  // namespace

QString RecordLanes::inputName(int input) {
    // The namespace must be spelled out: a plain inputName would find this member and call itself
    // without end.
    return QString::fromStdString(kv::inputName(input));
}

RecordLanes::RecordLanes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RecordLanes"));
    // Qt does not clear the widget before painting, so paintPicture has to cover all of it, which
    // its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, kAxisHeight + 4 * 36);
    setAccessibleName(tr("Дорожки записи"));
    setToolTip(
        tr("Колесо: масштаб, щелчок: курсор t1, правый щелчок: курсор t2, перетаскивание: сдвиг.\n"
           "Клавиши: ← → сдвиг, + − масштаб, 0 вписать, End новые отсчёты, 1 и 2 выбор курсора,\n"
           "Shift+← → курсор на пиксел, Ctrl+← → курсор к изменению входа, Esc убрать курсоры."));
    for (int i = 0; i < 4; ++i) {
        // The lanes are drawn by this widget; each has a child of its own for its accessible
        // name and text, at the lane's place.
        auto* lane = new QWidget(this);
        lane->setObjectName(QStringLiteral("Lane%1").arg(i + 1));
        // Without this the lane children would take the mouse, and clicks and drags over the
        // traces would not start here.
        lane->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        lane->setFocusPolicy(Qt::NoFocus);
        lane->setAccessibleName(inputName(i));
        lanes_[i] = lane;
    }
    // Both calls go through all four lane pointers, so they have to come after the loop.
    placeLanes();
    updateAccessibleTexts();
}

// The source is kept by pointer, so it must stay alive while it is set here; null shows an empty
// view. Cursors and origin belong to the former record and are dropped, while the scale is kept,
// and the start too unless following is on.
void RecordLanes::setSamples(const ViewSource* samples) {
    samples_ = samples;
    columnsValid_ = false;
    cursors_ = {};
    originTaken_ = false;
    takeOrigin();
    if (follow_)
        showNewest();
    else
        viewMoved(false);
    emit cursorsChanged();
}

// Fixes the zero of the time axis once per record, at the first sample seen. Later calls leave it
// alone, so labels do not shift even if the source's first sample changes.
void RecordLanes::takeOrigin() {
    if (originTaken_ || samples_ == nullptr || samples_->size() == 0) return;
    originNs_ = samples_->at(0).timeNs;
    originTaken_ = true;
}

void RecordLanes::samplesChanged() {
    // A record that was empty in setSamples gets its origin here, before the texts that count from
    // it are rebuilt.
    takeOrigin();
    columnsValid_ = false;
    if (follow_)
        showNewest();
    else
        viewMoved(false);
}

// Read afresh from the source, unlike originNs_, so it follows whatever sample is first now.
std::int64_t RecordLanes::recordStartNs() const {
    if (samples_ == nullptr || samples_->size() == 0) return originNs_;
    return samples_->at(0).timeNs;
}

std::int64_t RecordLanes::recordEndNs() const {
    if (samples_ == nullptr || samples_->size() == 0) return originNs_;
    // The empty case has to return earlier, as there is no last index to ask about.
    return holdEndNs(*samples_, samples_->size() - 1);
}

int RecordLanes::traceLeft() const {
    return kNameWidth;
}

int RecordLanes::traceWidth() const {
    // At least 1, because the width is a divisor in several places and the size of the column
    // cache.
    return std::max(1, width() - kNameWidth);
}

QRect RecordLanes::laneRect(int input) const {
    // At the minimum height of 178 each lane gets (178 - 34) / 4 = 36 pixels. Other heights can
    // leave up to three spare rows at the bottom.
    const int laneHeight = (height() - kAxisHeight) / 4;
    return QRect(0, kAxisHeight + input * laneHeight, width(), laneHeight);
}

int RecordLanes::xOf(double timeNs) const {
    // Rounding down, not towards zero, keeps times before the view out of it: half a pixel before
    // the start gives 103, not 104. The clamp comes before the cast because converting a double
    // beyond int's range is undefined.
    const double x = std::floor((timeNs - startNs_) / nsPerPixel_);
    return traceLeft() + static_cast<int>(std::clamp(x, -kFarthestX, kFarthestX));
}

double RecordLanes::timeAt(int x) const {
    // The middle of the column, so that xOf leads back to the same x. With a start of 0 and 10 ns
    // a pixel, x = 106 gives 25 ns, and floor(2.5) gives column 106 again.
    return startNs_ + (x - traceLeft() + 0.5) * nsPerPixel_;
}

double RecordLanes::coarsestNsPerPixel() const {
    const double span = static_cast<double>(recordEndNs()) - static_cast<double>(recordStartNs());
    // For a record of 8 s on 1000 pixels this is 8e9 * 4 / 1000 = 3.2e7 ns a pixel, which draws
    // the record 250 pixels wide. For one of 10 ms the product is 4e4, so the fixed limit wins.
    return std::max(kCoarsestNsPerPixelAtLeast, span * kRecordShareAtCoarsest / traceWidth());
}

double RecordLanes::boundedScale(double nsPerPixel) const {
    // std::clamp needs its bounds in order; they are, since the coarsest scale is never below
    // kCoarsestNsPerPixelAtLeast.
    return std::clamp(nsPerPixel, kFinestNsPerPixel, coarsestNsPerPixel());
}

// Does not end following, so a caller that wants the view to stay put must turn it off first, as
// keepInView does. Otherwise the next samples move it back to the record's end.
void RecordLanes::setView(double startNs, double nsPerPixel) {
    nsPerPixel_ = boundedScale(nsPerPixel);
    startNs_ = startNs;
    viewMoved(false);
}

// The common last step after startNs_ or nsPerPixel_ has been changed. byUser ends following;
// showNewest must pass false, or following would switch itself off at its first update.
void RecordLanes::viewMoved(bool byUser) {
    startNs_ = std::clamp(startNs_, -kFarthestViewNs, kFarthestViewNs);
    if (byUser) setFollowing(false);
    columnsValid_ = false;
    updateAccessibleTexts();
    update();
    emit viewChanged();
}

// Keeps the time under traceX where it is, and a factor above 1 zooms in. With a start of 0, 10 ns
// a pixel, traceX 100 and factor 2, the anchor is 1000 ns, the scale becomes 5 and the start 500.
// The start is derived from the bounded scale, so zooming at a limit does not shift the view.
// While following, the right edge is held instead.
void RecordLanes::zoomAt(double factor, double traceX) {
    const double anchor = startNs_ + traceX * nsPerPixel_;
    nsPerPixel_ = boundedScale(nsPerPixel_ / factor);
    startNs_ = anchor - traceX * nsPerPixel_;
    if (follow_)
        showNewest();
    else
        viewMoved(false);
}

void RecordLanes::zoom(double factor) {
    // Around the chosen cursor when it is in view, else around the middle.
    double x = traceWidth() / 2.0;
    if (const auto c = cursors_[active_]) {
        // The view's times are doubles; a record's nanoseconds fit a double's mantissa.
        const auto at = static_cast<double>(*c);
        if (at >= startNs_ && at <= viewEndNs()) x = (at - startNs_) / nsPerPixel_;
    }
    zoomAt(factor, x);
}

void RecordLanes::panPixels(double pixels) {
    startNs_ += pixels * nsPerPixel_;
    viewMoved(true);
}

// A record without length leaves the view as it is, though following still ends. Only the finest
// limit can alter the scale here, as the coarsest is at least four times the fitted one.
void RecordLanes::fit() {
    const double start = static_cast<double>(recordStartNs());
    const double end = static_cast<double>(recordEndNs());
    if (end > start) {
        nsPerPixel_ = boundedScale((end - start) / traceWidth());
        startNs_ = start;
    }
    viewMoved(true);
}

void RecordLanes::showNewest() {
    // A record shorter than the view puts the start before its first sample, leaving the left part
    // empty.
    startNs_ = static_cast<double>(recordEndNs()) - nsPerPixel_ * traceWidth();
    viewMoved(false);
}

void RecordLanes::setFollowing(bool on) {
    // Leaving early keeps followingChanged to real changes. When turned on, the view has already
    // moved by the time that signal goes out.
    if (follow_ == on) return;
    follow_ = on;
    if (on) showNewest();
    emit followingChanged(on);
}

// which must be 0 or 1, and an empty time removes the cursor. The column cache stays valid because
// cursors are painted over the traces and are no part of it.
void RecordLanes::setCursor(int which, std::optional<std::int64_t> timeNs) {
    cursors_[which] = timeNs;
    updateAccessibleTexts();
    update();
    emit cursorsChanged();
}

void RecordLanes::setActiveCursor(int which) {
    active_ = which;
    // Choosing a cursor that has no place yet puts it in the middle of the view.
    if (!cursors_[which]) setCursor(which, viewTimeNs((startNs_ + viewEndNs()) / 2));
    update();
}

const std::vector<ColumnLevels>& RecordLanes::columns() const {
    // The cache is filled on first use after a change. Whatever alters the samples, the start, the
    // scale or the width must clear columnsValid_, or stale columns are drawn.
    if (!columnsValid_) {
        columns_.resize(static_cast<std::size_t>(traceWidth()));
        if (samples_ != nullptr) {
            samples_->columns(startNs_, nsPerPixel_, columns_);
        } else {
            // resize keeps old entries, so without this the former record's traces would remain
            // after the source is gone.
            std::fill(columns_.begin(), columns_.end(), ColumnLevels{});
        }
        columnsValid_ = true;
    }
    return columns_;
}

void RecordLanes::placeLanes() {
    for (int i = 0; i < 4; ++i) lanes_[i]->setGeometry(laneRect(i));
}

void RecordLanes::resizeEvent(QResizeEvent* event) {
    placeLanes();
    columnsValid_ = false;
    // The start stays fixed on a resize, so the record's end would leave the right edge unless the
    // start is worked out again.
    if (follow_) showNewest();
    QWidget::resizeEvent(event);
}

// Puts the picture into words for screen readers: the widget describes the view and the cursors,
// each lane its level at the cursors. Times count from the origin, as on the axis. It must run
// after any change to the view, samples or cursors.
void RecordLanes::updateAccessibleTexts() {
    const auto origin = static_cast<double>(originNs_);
    QString view = tr("Показано от %1 до %2")
                       .arg(QString::fromStdString(durationText(startNs_ - origin)),
                            QString::fromStdString(durationText(viewEndNs() - origin)));
    for (int k = 0; k < 2; ++k)
        if (cursors_[k])
            view += QStringLiteral("; %1 = %2")
                        .arg(cursorName(k),
                             QString::fromStdString(durationText(static_cast<double>(*cursors_[k]) -
                                                                 static_cast<double>(originNs_))));
    setAccessibleDescription(view);

    for (int i = 0; i < 4; ++i) {
        const std::uint8_t mask = kLineInputBits[static_cast<std::size_t>(i)];
        QString text = inputName(i);
        if (samples_ != nullptr && samples_->size() > 0) {
            for (int k = 0; k < 2; ++k) {
                if (!cursors_[k]) continue;
                // An index at or past size() means there is no sample at that time, so it is
                // tested before at() is called.
                const std::size_t s = samples_->indexShownAt(*cursors_[k]);
                const QString at = s >= samples_->size() ? tr(", в %1 нет отсчёта")
                                   : (samples_->at(s).status & mask) != 0
                                       ? tr(", в %1 высокий уровень")
                                       : tr(", в %1 низкий уровень");
                text += at.arg(cursorName(k));
            }
        } else {
            text += tr(", нет отсчётов");
        }
        lanes_[i]->setAccessibleDescription(text);
    }
}

void RecordLanes::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPicture(painter);
    if (hasFocus()) {
        painter.setPen(QPen(kText, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Drawn here and not in paintPicture, so a picture painted through that method has no
        // focus frame. The rectangle is a pixel smaller because the pen falls just beyond its
        // right and bottom sides.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void RecordLanes::paintPicture(QPainter& painter) const {
    painter.fillRect(rect(), kBackground);
    painter.fillRect(QRect(0, 0, kNameWidth, height()), kNameBackground);
    const double stepNs = tickStepNs(kMinTickSpacing * nsPerPixel_);
    // Called for its effect: paintLane and paintMarks read columns_ directly and rely on it being
    // current. The steps after it go from back to front, grid first and cursors last.
    columns();
    paintAxis(painter, stepNs);
    for (int i = 0; i < 4; ++i) paintLane(painter, i);
    for (int i = 0; i < 4; ++i) paintGlitches(painter, i);
    paintMarks(painter, stepNs);
}

std::size_t RecordLanes::glitchCount(int input) const {
    if (samples_ == nullptr) return 0;
    return static_cast<std::size_t>(samples_->glitchCounts()[static_cast<std::size_t>(input)]);
}

// A glitch happened somewhere between its sample and the one before: that interval is marked
// over the lane, at least a few pixels wide, with a tick above it. Marks closer than a pixel
// are drawn once, so the cost stays with the width of the view.
void RecordLanes::paintGlitches(QPainter& painter, int input) const {
    if (samples_ == nullptr || samples_->size() == 0) return;
    const QRect lane = laneRect(input);
    // Glitch marks use bit n for input n directly, while levels are tested with masks from
    // kLineInputBits.
    const auto mark = static_cast<std::uint8_t>(1u << input);
    QVector<QRect> bands;
    QVector<QRect> ticks;
    // The last pixel column already covered; starting one left of the trace leaves the first
    // column free.
    int drawnUpTo = traceLeft() - 1;
    // The first mark whose interval may reach into the view, then the first past each column
    // drawn: the summary finds each, so the cost stays with the width of the view.
    std::optional<std::int64_t> next =
        samples_->nearestGlitchNs(viewTimeNs(std::ceil(startNs_)) - 1, true, mark);
    while (next) {
        const std::int64_t at = *next;
        const int x = xOf(static_cast<double>(at));
        if (x >= width()) break;
        const std::size_t index = samples_->indexAtOrAfter(at);
        const std::int64_t before = index > 0 ? samples_->at(index - 1).timeNs : at;
        // With the glitch at x = 300 and the sample before it at 295, the band covers 295 to 300.
        // If both fall on 300, left is 298 and right 301, so the band is still four pixels wide.
        const int left = std::max(traceLeft(), std::min(xOf(static_cast<double>(before)), x - 2));
        const int right = std::max(x, left + 3);
        if (right > drawnUpTo) {
            // Starting after the last band keeps the translucent fills from overlapping, which
            // would show as stronger colour.
            bands.append(QRect(std::max(left, drawnUpTo + 1), lane.top() + 3,
                               right - std::max(left, drawnUpTo + 1) + 1, lane.height() - 6));
            ticks.append(QRect(x - 1, lane.top() + 1, 3, 5));
            drawnUpTo = right;
        }
        // Moves on to about the first uncovered column, so many glitches within one band cost a
        // single search. The time never goes back before the current glitch, and the loop relies
        // on the search returning a strictly later one.
        const std::int64_t past = std::max(at, viewTimeNs(std::ceil(timeAt(drawnUpTo + 1))) - 1);
        next = samples_->nearestGlitchNs(past, true, mark);
    }
    // A tick is centred on its column, so one at the trace's left edge would otherwise reach into
    // the names.
    painter.setClipRect(QRect(traceLeft(), lane.top(), traceWidth(), lane.height()));
    painter.setPen(Qt::NoPen);
    QColor band = kGlitch;
    band.setAlpha(90);
    painter.setBrush(band);
    painter.drawRects(bands);
    painter.setBrush(kGlitch);
    painter.drawRects(ticks);
    painter.setBrush(Qt::NoBrush);
    painter.setClipping(false);
}

void RecordLanes::paintAxis(QPainter& painter, double stepNs) const {
    painter.setPen(kText);
    painter.drawText(QRect(4, 0, kNameWidth - 8, kAxisHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     tr("Время"));
    const double from = startNs_ - static_cast<double>(originNs_);
    const double to = viewEndNs() - static_cast<double>(originNs_);
    QVector<int> ticks;
    // Ticks sit at multiples of the step from the origin, not from the view's edge, so they travel
    // with the traces. With a step of 100 and a view from -250, ceil(-2.5) * 100 puts the first at
    // -200.
    for (double t = std::ceil(from / stepNs) * stepNs; t <= to; t += stepNs) {
        const int x = xOf(t + static_cast<double>(originNs_));
        painter.drawText(x + 3, kFlagTop - 4, QString::fromStdString(tickText(t, stepNs)));
        ticks.append(x);
    }
    fillVerticals(painter, ticks, 2, kAxisHeight - 1, kText);
    fillVerticals(painter, ticks, kAxisHeight, height() - 1, kGrid);
    painter.fillRect(QRect(0, kAxisHeight - 1, width(), 1), kGrid);
}

void RecordLanes::paintLane(QPainter& painter, int input) const {
    const QRect lane = laneRect(input);
    painter.fillRect(QRect(0, lane.bottom(), width(), 1), kGrid);
    painter.setPen(kText);
    // The right side works out at kNameWidth - 4 whatever the widget's width, so the name stays
    // within its column.
    painter.drawText(lane.adjusted(6, 0, -(width() - kNameWidth) - 4, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, inputName(input));

    const std::uint8_t mask = kLineInputBits[static_cast<std::size_t>(input)];
    // A quarter of the lane stays free above and below: a lane 36 high with its top at 34 has its
    // levels at 43 and 60.
    const int yHigh = lane.top() + lane.height() / 4;
    const int yLow = lane.bottom() - lane.height() / 4;
    const std::vector<ColumnLevels>& cols = columns_;
    // The trace is drawn as filled rectangles two pixels thick: a run of columns at one level is
    // one horizontal bar, a run of columns that hold both levels (edges closer than a pixel) is
    // one full-height block, an edge between two levels is one vertical bar.
    constexpr int kThick = 2;
    QVector<QRect> rects;
    rects.reserve(static_cast<qsizetype>(cols.size() / 8 + 16));
    QVector<QRect> unknown;  // full-height bands, one per run of columns
    // None holds before the first column and after a gap or an unknown stretch, so the next level
    // starts there without an edge.
    enum class Run { None, Level, Both };
    Run run = Run::None;
    int runStart = 0;
    int runY = 0;
    // Adds the rectangle of the run in progress, or nothing if there is none, so it may be called
    // at any break.
    auto endRun = [&](int x) {  // x: one past the run's last column
        if (run == Run::Level)
            rects.append(QRect(runStart, runY - kThick / 2, x - runStart, kThick));
        else if (run == Run::Both)
            rects.append(QRect(runStart, yHigh - kThick / 2, x - runStart, yLow - yHigh + kThick));
        run = Run::None;
    };
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        const int x = traceLeft() + c;
        const ColumnLevels& col = cols[static_cast<std::size_t>(c)];
        if (!col.shown) {
            endRun(x);
            continue;
        }
        if ((col.levels.unknown & mask) != 0) {
            endRun(x);
            // QRect::right() is the last column inside the band, so x - 1 means this column
            // adjoins it. Widening the band puts one outline round the whole stretch instead of
            // one round every column.
            if (!unknown.isEmpty() && unknown.back().right() == x - 1)
                unknown.back().setRight(x);
            else
                unknown.append(QRect(x, yHigh - kThick / 2, 1, yLow - yHigh + kThick));
            continue;
        }
        const bool any = (col.levels.any & mask) != 0;
        const bool all = (col.levels.all & mask) != 0;
        // High somewhere in the column but not throughout means it holds both levels. When the two
        // agree, either one gives the level.
        if (any != all) {
            if (run != Run::Both) {
                endRun(x);
                run = Run::Both;
                runStart = x;
            }
            continue;
        }
        const int y = all ? yHigh : yLow;
        if (run == Run::Level && runY == y) continue;
        // Which level a block of both ends at is not known from its summary; a change after a
        // level is an edge of its own.
        const bool edge = run == Run::Level;
        endRun(x);
        if (edge) rects.append(QRect(x, yHigh - kThick / 2, kThick, yLow - yHigh + kThick));
        run = Run::Level;
        runStart = x;
        runY = y;
    }
    // Closes the run that reaches the right edge, which no later column would end.
    endRun(traceLeft() + static_cast<int>(cols.size()));
    painter.setClipRect(QRect(traceLeft(), lane.top(), traceWidth(), lane.height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrace);
    painter.drawRects(rects);
    if (!unknown.isEmpty()) {
        QColor band = kUnknown;
        band.setAlpha(90);
        painter.setBrush(band);
        painter.setPen(QPen(kUnknown, kThick));
        painter.drawRects(unknown);
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setClipping(false);
}

void RecordLanes::paintMarks(QPainter& painter, double) const {
    const std::vector<ColumnLevels>& cols = columns_;
    QVector<int> starts;
    QVector<int> triggers;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        const ColumnLevels& col = cols[static_cast<std::size_t>(c)];
        // A sweep start that is also a trigger goes to the trigger list alone, so a column gets
        // one colour.
        if (col.sweepStart) (col.trigger ? triggers : starts).append(traceLeft() + c);
    }
    fillVerticals(painter, starts, kAxisHeight, height() - 1, kSweepStart);
    fillVerticals(painter, triggers, kAxisHeight, height() - 1, kTrigger);
    painter.setBrush(kTrigger);
    painter.setPen(Qt::NoPen);
    for (int x : triggers) {
        // A small flag on the axis marks the trigger sample.
        const QPoint flag[] = {QPoint(x, kAxisHeight - 1), QPoint(x - 5, kFlagTop + 2),
                               QPoint(x + 5, kFlagTop + 2)};
        painter.drawPolygon(flag, 3);
    }
    painter.setBrush(Qt::NoBrush);

    for (int k = 0; k < 2; ++k) {
        if (!cursors_[k]) continue;
        const int x = xOf(static_cast<double>(*cursors_[k]));
        // A cursor far outside the view also ends here, since xOf clamps its position to a value
        // well beyond the widget.
        if (x < traceLeft() || x >= width()) continue;
        painter.setPen(QPen(kCursorColours[k], k == active_ ? 2 : 1));
        painter.drawLine(x, kAxisHeight, x, height());
        const QString label = cursorName(k);
        const int labelWidth = painter.fontMetrics().horizontalAdvance(label) + 6;
        const QRect box(x + 1, kFlagTop, labelWidth, kAxisHeight - kFlagTop - 2);
        painter.fillRect(box, kCursorColours[k]);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

std::optional<int> RecordLanes::cursorNear(int x) const {
    std::optional<int> nearest;
    // One more than the grab distance, so 4 pixels away still counts and 5 does not. The strict
    // comparison below gives t1 when both cursors are equally near.
    int best = kCursorGrab + 1;
    for (int k = 0; k < 2; ++k) {
        if (!cursors_[k]) continue;
        const int distance = std::abs(xOf(static_cast<double>(*cursors_[k])) - x);
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

// An unplaced cursor is put in the middle of the view, and that key press moves it no further. The
// view does not scroll after the cursor here, unlike in moveActiveCursor.
void RecordLanes::moveCursorPixels(int pixels) {
    if (!cursors_[active_]) {
        setActiveCursor(active_);
        return;
    }
    setCursor(active_, viewTimeNs(static_cast<double>(*cursors_[active_]) + pixels * nsPerPixel_));
}

void RecordLanes::moveCursorToChange(bool forward) {
    if (samples_ == nullptr) return;
    // Without a cursor the search starts at the view's left edge going forward and at its right
    // edge going back. If no change is found, nothing moves.
    const std::int64_t from =
        cursors_[active_] ? *cursors_[active_] : viewTimeNs(forward ? startNs_ : viewEndNs());
    if (const auto t = samples_->nearestChangeNs(from, forward, kLineLevelMask))
        moveActiveCursor(*t);
}

std::int64_t RecordLanes::activeCursorOrMiddle() const {
    return cursors_[active_] ? *cursors_[active_] : viewTimeNs((startNs_ + viewEndNs()) / 2);
}

void RecordLanes::moveActiveCursor(std::int64_t timeNs) {
    setCursor(active_, timeNs);
    keepInView(timeNs, timeNs);
}

// Expects fromNs not to exceed toNs. An interval already in view changes nothing, not even
// following. One wider than nine tenths of the view is rescaled with a tenth of its length free on
// either side, so 0 to 1000 ns shows as -100 to 1100. Anything else is centred at the present
// scale.
void RecordLanes::keepInView(std::int64_t fromNs, std::int64_t toNs) {
    const auto from = static_cast<double>(fromNs);
    const auto to = static_cast<double>(toNs);
    if (from >= startNs_ && to <= viewEndNs()) return;
    const double span = to - from;
    const double width = traceWidth();
    if (span > 0.9 * nsPerPixel_ * width) {
        // setView leaves following as it is, so it is ended here first.
        setFollowing(false);
        setView(from - span * 0.1, span * 1.2 / width);
        return;
    }
    startNs_ = (from + to) / 2 - nsPerPixel_ * width / 2;
    viewMoved(true);
}

// Handled keys return; the rest reach the base class, which lets the parent widget have them. Esc
// takes that way too when there is no cursor to remove.
void RecordLanes::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const double page = traceWidth();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool forward = event->key() == Qt::Key_Right;
            if (shift)
                moveCursorPixels((forward ? 1 : -1) * (ctrl ? 10 : 1));
            else if (ctrl)
                moveCursorToChange(forward);
            else
                panPixels((forward ? 1 : -1) * page / 8);
            return;
        }
        case Qt::Key_PageUp:
            panPixels(-page);
            return;
        case Qt::Key_PageDown:
            panPixels(page);
            return;
        case Qt::Key_Home:
            startNs_ = static_cast<double>(recordStartNs());
            viewMoved(true);
            return;
        case Qt::Key_End:
            setFollowing(true);
            // Not redundant: setFollowing does nothing when following is already on, and End
            // should bring the newest samples into view then too.
            showNewest();
            return;
        case Qt::Key_Plus:
        // Plus and equals, like minus and underscore, share a key on common layouts, so zooming
        // works with or without Shift.
        case Qt::Key_Equal:
            zoom(2);
            return;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            zoom(0.5);
            return;
        case Qt::Key_0:
            fit();
            return;
        case Qt::Key_1:
        case Qt::Key_2:
            setActiveCursor(event->key() == Qt::Key_1 ? 0 : 1);
            return;
        case Qt::Key_Escape:
            if (cursors_[0] || cursors_[1]) {
                cursors_ = {};
                updateAccessibleTexts();
                update();
                emit cursorsChanged();
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// Only opens the gesture. A left press near a cursor takes hold of it at once; any other press
// stays Pending until a move beyond the slack makes it a pan or the release makes it a click.
void RecordLanes::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    pressPos_ = event->position().toPoint();
    pressStartNs_ = startNs_;
    pressButton_ = event->button();
    pressModifiers_ = event->modifiers();
    if (const auto k = cursorNear(pressPos_.x()); k && event->button() == Qt::LeftButton) {
        drag_ = Drag::Cursor;
        dragCursor_ = *k;
        active_ = *k;
        update();
    } else {
        drag_ = Drag::Pending;
    }
}

void RecordLanes::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::Pending && std::abs(pos.x() - pressPos_.x()) > kClickSlack)
        drag_ = Drag::Pan;
    if (drag_ == Drag::Pan) {
        // Worked out from the press and not from the previous move, so the time taken hold of
        // stays under the pointer without errors adding up. At 10 ns a pixel, a drag from x = 300
        // to 250 moves the start 500 ns later.
        startNs_ = pressStartNs_ - (pos.x() - pressPos_.x()) * nsPerPixel_;
        viewMoved(true);
    } else if (drag_ == Drag::Cursor) {
        setCursor(dragCursor_, viewTimeNs(timeAt(pos.x())));
    }
}

void RecordLanes::mouseReleaseEvent(QMouseEvent* event) {
    // The cursor goes where the button was pressed, so a slight slip before the release does not
    // shift it. Clicks on the name column place nothing.
    if (drag_ == Drag::Pending && event->button() == pressButton_ && pressPos_.x() >= traceLeft()) {
        const int which =
            pressButton_ == Qt::RightButton || (pressModifiers_ & Qt::ShiftModifier) ? 1 : 0;
        active_ = which;
        setCursor(which, viewTimeNs(timeAt(pressPos_.x())));
    }
    drag_ = Drag::None;
}

void RecordLanes::wheelEvent(QWheelEvent* event) {
    // One notch of an ordinary wheel is 120 units. Finer wheels give fractions, and the power
    // below makes four quarter steps zoom as far as one whole step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    if (event->modifiers() & Qt::ShiftModifier) {
        // Turning the wheel up shows earlier times, an eighth of the trace width per notch.
        panPixels(-steps * traceWidth() / 8);
    } else {
        const double x = event->position().x() - traceLeft();
        // A pointer over the names counts as the trace's left edge, so the zoom anchor lies within
        // the view.
        zoomAt(std::pow(1.25, steps), std::clamp(x, 0.0, static_cast<double>(traceWidth())));
    }
    event->accept();
}

}  // namespace kv
