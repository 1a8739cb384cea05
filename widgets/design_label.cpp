/*
 * Builds a caption label, setting its font before placing it, because placing fixes the size from
 * the text and font of that moment.
 */
#include "widgets/design_label.h"

#include <QLabel>
#include <QPalette>

#include "widgets/design_metrics.h"

namespace kv {

QLabel* designLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                    const QFont& font, const QColor& colour) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    // An invalid colour, the default, leaves the label's own palette colour in force.
    if (colour.isValid()) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, colour);
        l->setPalette(palette);
    }
    placeAt(l, left, top);
    return l;
}

}  // namespace kv
