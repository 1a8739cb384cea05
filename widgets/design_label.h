#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kv {

// A caption at a design position, sized to its text, named as the control it is.
QLabel* designLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                    const QFont& font, const QColor& colour = QColor());

}  // namespace kv
