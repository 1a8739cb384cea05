#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace kv {

// The windows are designed at 120 pixels per inch; every design pixel (positions, sizes, font
// pixel sizes) is scaled by the screen's logical density over that.
double designFactor();
int dp(int designPixels);
QRect designRect(int left, int top, int width, int height);
void placeAt(QWidget* widget, int left, int top, int width, int height);
// For controls that size themselves to their text (labels without a given size).
void placeAt(QWidget* widget, int left, int top);

// The installed family that stands in for a design font missing on Linux.
QString substituteFamily(const QString& designFamily);
// A design font: family as named in the design, pixel size in design pixels.
QFont designFont(const QString& designFamily, int designPixels, bool bold = false,
                 bool italic = false);

// The font, as wide as it is or narrowed until each of the texts is at most `width` pixels wide,
// for a substitute face wider than the design's. It keeps its height where the font engine can
// narrow letters, and gets smaller where it cannot.
QFont fittedFont(const QFont& font, const QStringList& texts, int width);

}  // namespace kv
