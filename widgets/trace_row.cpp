/*
 * Draws a row of high and low samples into a cached pixmap and asks Qt to update only the strip
 * whose cells changed. Samples are pulled through two callbacks: samplesChanged() compares them
 * with shown_, the levels on screen, and requests an update; the paint event then brings cache_ up
 * to date and copies it to the widget. So shown_ decides what to request, cache_ and cachedCells_
 * what to draw. Whatever alters cells already drawn must call invalidateCells(), since
 * updateCache() otherwise only appends.
 */
#include "widgets/trace_row.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

#include "widgets/trace_row_accessible.h"

namespace kv {

namespace {
const QChar kHighGlyph(0x00AF);
const QChar kLowGlyph(u'_');
}  // namespace

TraceRow::TraceRow(QWidget* parent) : QWidget(parent) {
    installTraceRowAccessibility();
    // Qt does not erase the background of an opaque widget, so the cache, filled with background_,
    // has to cover it all.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    renderGlyphs();
}

void TraceRow::setSamples(CountFn count, LevelFn level) {
    count_ = std::move(count);
    level_ = std::move(level);
    invalidateCells();
    repaintAll();
}

void TraceRow::samplesChanged() {
    const std::size_t count = sampleCount();
    if (count < knownCount_) {
        // Emptied and perhaps refilled: any cell may differ from the picture.
        invalidateCells();
        // The flag outlives a hold: with counts 10, 0, 12 reported while held, the last call sees
        // growth, yet the release still compares from cell 0.
        emptied_ = true;
    }
    knownCount_ = count;
    if (holds_ == 0) repaintChangedCells();
}

void TraceRow::holdRepaints() {
    ++holds_;
}

void TraceRow::releaseRepaints() {
    // An unmatched release is ignored, so holds_ cannot go negative; inner releases only count
    // down.
    if (holds_ == 0 || --holds_ > 0) return;
    if (paintedWhileHeld_) {
        // The screen may show a state between the two that shown_ does not know.
        paintedWhileHeld_ = false;
        repaintAll();
    } else {
        repaintChangedCells();
    }
}

std::size_t TraceRow::shownCells() const {
    return std::min(sampleCount(), static_cast<std::size_t>(visibleCells()));
}

void TraceRow::repaintChangedCells() {
    const std::size_t now = shownCells();
    const std::size_t before = shown_.size();
    // Without an emptying only cells past the shown ones can differ.
    std::size_t first = emptied_ ? 0 : std::min(before, now);
    // The larger count takes in cells that must turn back to background: with 5 shown, 3 left
    // after an emptying and those 3 unchanged, cells 3 and 4 remain, and at 8 pixels per cell the
    // update starts at x 24 and is 16 wide.
    std::size_t end = std::max(before, now);
    const auto same = [&](std::size_t i) {
        if (i < now && i < before) return shown_[i] == level_(i);
        return i >= now && i >= before;  // background on both sides
    };
    while (first < end && same(first)) ++first;
    while (end > first && same(end - 1)) --end;
    // The comparison needs the old levels, so shown_ is resized only now; after a shrink, end may
    // exceed the new size, hence the bound in the loop.
    shown_.resize(now);
    for (std::size_t i = first; i < std::min(end, now); ++i) shown_[i] = level_(i);
    emptied_ = false;
    if (first < end) update(cellLeft(first), 0, cellLeft(end) - cellLeft(first), height());
}

void TraceRow::repaintAll() {
    const std::size_t now = shownCells();
    shown_.resize(now);
    for (std::size_t i = 0; i < now; ++i) shown_[i] = level_(i);
    emptied_ = false;
    update();
}

void TraceRow::invalidateCells() {
    cache_ = QPixmap();
    cachedCells_ = 0;
}

void TraceRow::setColours(const QColor& text, const QColor& background) {
    text_ = text;
    background_ = background;
    renderGlyphs();
    invalidateCells();
    repaintAll();
}

int TraceRow::visibleCells() const {
    // Rounds up so that a partly visible last cell counts: 100 pixels at 8 per cell give 107 / 8 =
    // 13. renderGlyphs() keeps the divisor at 1 or more.
    return (width() + cellWidth_ - 1) / cellWidth_;
}

QString TraceRow::caption() const {
    QString result;
    const std::size_t n = sampleCount();
    result.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) result.append(level_(i) ? kHighGlyph : kLowGlyph);
    return result;
}

QString TraceRow::description() const {
    const std::size_t n = sampleCount();
    QString text = tr("Отсчётов: %1").arg(n);
    if (n > 0)
        text +=
            level_(n - 1) ? tr("; последний: высокий уровень") : tr("; последний: низкий уровень");
    return text;
}

void TraceRow::updateCache() const {
    const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const QSize pixels = size() * ratio;
    const std::size_t shown = std::min(sampleCount(), static_cast<std::size_t>(visibleCells()));
    if (cache_.size() != pixels || shown < cachedCells_) {
        cache_ = QPixmap(pixels);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(background_);
        cachedCells_ = 0;
    }
    if (shown == cachedCells_) return;
    QPainter painter(&cache_);
    for (std::size_t i = cachedCells_; i < shown; ++i)
        painter.drawPixmap(cellLeft(i), 0, level_(i) ? high_ : low_);
    cachedCells_ = shown;
}

void TraceRow::paintCells(QPainter& painter) const {
    updateCache();
    painter.drawPixmap(0, 0, cache_);
}

void TraceRow::paintEvent(QPaintEvent*) {
    if (holds_ > 0) paintedWhileHeld_ = true;
    QPainter painter(this);
    paintCells(painter);
}

void TraceRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        renderGlyphs();
        invalidateCells();
        repaintAll();
    }
    QWidget::changeEvent(event);
}

void TraceRow::resizeEvent(QResizeEvent* event) {
    // More or fewer cells are visible; the row is painted whole.
    repaintAll();
    QWidget::resizeEvent(event);
}

void TraceRow::renderGlyphs() {
    const QFontMetrics metrics(font());
    const int width =
        std::max({1, metrics.horizontalAdvance(kHighGlyph), metrics.horizontalAdvance(kLowGlyph)});
    const int height = std::max(1, metrics.height());
    const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    auto glyph = [&](QChar c) {
        QPixmap pixmap(QSize(width, height) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(background_);
        QPainter painter(&pixmap);
        painter.setFont(font());
        painter.setPen(text_);
        painter.drawText(0, metrics.ascent(), QString(c));
        return pixmap;
    };
    high_ = glyph(kHighGlyph);
    low_ = glyph(kLowGlyph);
    // The new width is stored before the signal, so a directly connected slot that calls
    // cellWidth() or cellLeft() gets current values.
    const bool changed = width != cellWidth_;
    cellWidth_ = width;
    if (changed) emit cellWidthChanged(cellWidth_);
}

}  // namespace kv
