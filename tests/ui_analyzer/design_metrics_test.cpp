#include <QFontMetrics>

#include <gtest/gtest.h>

#include "widgets/design_metrics.h"

namespace {

int widest(const QFont& font, const QStringList& texts) {
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

// A substitute face too wide for the design's room is narrowed to fit it; one that fits is left
// as it is; where no narrowing is enough, it is made smaller.
TEST(FittedFont, NarrowsASubstituteToTheRoomItHas) {
    const QFont trace = kv::designFont(QStringLiteral("Arial Black"), 20);
    const QFont value = kv::designFont(QStringLiteral("MS Sans Serif"), 23);
    const QStringList glyphs{QStringLiteral("¯"), QStringLiteral("_")};
    const QStringList texts{QStringLiteral("3413,281 мс"), QStringLiteral("57,600 кГц")};
    const struct {
        QFont font;
        QStringList texts;
        int less;  // pixels less than the font needs
        bool keepsSize;
    } cases[] = {
        {trace, glyphs, 0, true},
        {trace, glyphs, 1, true},
        {trace, glyphs, 2, true},
        {value, texts, 0, true},
        {value, texts, 3, true},
        {value, texts, 20, true},
        {trace, glyphs, widest(trace, glyphs) - 1, false},
    };
    for (const auto& c : cases) {
        const int room = widest(c.font, c.texts) - c.less;
        const QFont fitted = kv::fittedFont(c.font, c.texts, room);
        EXPECT_LE(widest(fitted, c.texts), room) << c.texts.join(' ').toStdString() << c.less;
        EXPECT_EQ(fitted.pixelSize() == c.font.pixelSize(), c.keepsSize) << room;
        EXPECT_EQ(fitted.family(), c.font.family());
        if (c.less == 0) {
            EXPECT_EQ(fitted, c.font) << "a font that fits is left alone";
        }
    }
}

}  // namespace
