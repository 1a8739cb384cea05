/*
 * Turns design measures into screen pixels and design fonts into installed ones. Positions, sizes
 * and font heights go through one factor, read afresh from the primary screen at each call, so
 * geometry set earlier does not follow a change of density. A font is first substituted and
 * scaled, and can then be fitted to a width.
 */
#include "widgets/design_metrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kv {

namespace {

constexpr double kDesignDpi = 120.0;
// Narrower than this a face no longer looks like itself.
constexpr int kNarrowestStretch = 50;

int widest(const QFont& font, const QStringList& texts) {
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

}  // namespace

// A 96 dpi screen gives 0.8. Without a screen the design pixels are used as they are.
double designFactor() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1.0;
    return screen->logicalDotsPerInch() / kDesignDpi;
}

int dp(int designPixels) {
    return static_cast<int>(std::lround(designPixels * designFactor()));
}

// At factor 0.8, left 3 and width 4 give edges at 2 and 6, so 4 pixels although dp(4) is 3, and a
// neighbour at left 7 starts at 6. The - 1 is there because QRect's corner points are inclusive.
QRect designRect(int left, int top, int width, int height) {
    // Scale the edges, not the sizes, so that controls touching in the design still touch.
    return QRect(QPoint(dp(left), dp(top)), QPoint(dp(left + width) - 1, dp(top + height) - 1));
}

void placeAt(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(designRect(left, top, width, height));
}

// Text and font must be set before this call, as the size is taken from them here.
void placeAt(QWidget* widget, int left, int top) {
    widget->adjustSize();
    widget->move(dp(left), dp(top));
}

QString substituteFamily(const QString& designFamily) {
    // Metric-compatible or nearest faces from fonts-liberation2 / fonts-dejavu-core.
    if (designFamily == QLatin1String("Arial") || designFamily == QLatin1String("MS Sans Serif") ||
        designFamily == QLatin1String("Arial Black"))
        return QStringLiteral("Liberation Sans");
    if (designFamily == QLatin1String("Fixedsys")) return QStringLiteral("Liberation Mono");
    return designFamily;
}

QFont designFont(const QString& designFamily, int designPixels, bool bold, bool italic) {
    QFont font(substituteFamily(designFamily));
    // QFont takes only pixel sizes above zero, hence the lower bound for tiny scales.
    font.setPixelSize(std::max(1, dp(designPixels)));
    // Arial Black has no free look-alike; the bold face of the substitute is the nearest.
    const bool heavy = designFamily == QLatin1String("Arial Black");
    font.setBold(bold || heavy);
    font.setItalic(italic);
    // The hint follows the design family, so a fallback is of the right kind even where the
    // substitute is not installed.
    font.setStyleHint(designFamily == QLatin1String("Fixedsys") ? QFont::Monospace
                                                                : QFont::SansSerif);
    return font;
}

// Tries stretches from 99 down to 50 and keeps the first that fits. Failing that, it starts again
// from the original font and takes off one pixel of height at a time, down to 1, where the text
// may still be too wide. The font needs a pixel size: one set in points reports -1 and would not
// shrink.
QFont fittedFont(const QFont& font, const QStringList& texts, int width) {
    QFont fitted = font;
    for (int stretch = QFont::Unstretched - 1;
         widest(fitted, texts) > width && stretch >= kNarrowestStretch; --stretch)
        fitted.setStretch(stretch);
    if (widest(fitted, texts) <= width) return fitted;
    fitted = font;
    while (widest(fitted, texts) > width && fitted.pixelSize() > 1)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}

}  // namespace kv
