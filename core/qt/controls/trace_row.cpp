/*
 * Paints a row of high and low samples from a cached pixmap. Samples are pulled through two
 * callbacks during painting; updateCache draws the cells not yet in the cache, and paintCells
 * copies the result out. Whatever alters the look of cells already drawn (font, colours, sample
 * source) must call invalidateCells, since the cache otherwise only grows. Font and colour changes
 * also need renderGlyphs first, as both are baked into the glyph pictures.
 */
#include "core/qt/controls/trace_row.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace kv {

namespace {
const QChar kHighGlyph(0x00AF);
const QChar kLowGlyph(u'_');
}  // namespace

TraceRow::TraceRow(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the row before painting, so the cache must cover all of it, background
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    renderGlyphs();
}

void TraceRow::setSamples(CountFn count, LevelFn level) {
    count_ = std::move(count);
    level_ = std::move(level);
    invalidateCells();
    update();
}

void TraceRow::samplesChanged() {
    if (sampleCount() < cachedCells_) invalidateCells();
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
    update();
}

int TraceRow::visibleCells() const {
    // Rounds up so a cut-off last cell counts: width 100 with cells of 8 gives 107 / 8 = 13.
    return (width() + cellWidth_ - 1) / cellWidth_;
}

QString TraceRow::caption() const {
    QString result;
    const std::size_t n = sampleCount();
    result.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) result.append(level_(i) ? kHighGlyph : kLowGlyph);
    return result;
}

void TraceRow::updateCache() const {
    const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const QSize pixels = size() * ratio;
    const std::size_t shown = std::min(sampleCount(), static_cast<std::size_t>(visibleCells()));
    // A resize or a new pixel ratio changes the pixel size and forces a full redraw; fewer cells
    // than cached would leave old ones standing.
    if (cache_.size() != pixels || shown < cachedCells_) {
        cache_ = QPixmap(pixels);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(background_);
        cachedCells_ = 0;
    }
    if (shown == cachedCells_) return;
    QPainter painter(&cache_);
    // With 10 cells cached and 12 shown, only cells 10 and 11 are drawn.
    for (std::size_t i = cachedCells_; i < shown; ++i)
        painter.drawPixmap(cellLeft(i), 0, level_(i) ? high_ : low_);
    cachedCells_ = shown;
}

void TraceRow::paintCells(QPainter& painter) const {
    updateCache();
    painter.drawPixmap(0, 0, cache_);
}

void TraceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCells(painter);
}

void TraceRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        renderGlyphs();
        invalidateCells();
        update();
    }
    QWidget::changeEvent(event);
}

void TraceRow::renderGlyphs() {
    const QFontMetrics metrics(font());
    // At least 1, because visibleCells divides by this width.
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
    const bool changed = width != cellWidth_;
    cellWidth_ = width;
    // Emitted after the width is stored, so a slot calling cellWidth() or cellLeft() gets the new
    // value.
    if (changed) emit cellWidthChanged(cellWidth_);
}

}  // namespace kv
