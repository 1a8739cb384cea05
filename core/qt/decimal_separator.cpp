/*
 * Narrows the locale's decimal mark to one char: ',' passes, while U+066B becomes '.'.
 */
#include "core/qt/decimal_separator.h"

#include <QLocale>
#include <QString>

namespace kv {

char localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        return static_cast<char>(point[0].unicode());
    return '.';
}

}  // namespace kv
