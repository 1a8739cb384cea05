/*
 * Registers a factory with QAccessible that wraps a TraceRow in a chart interface; only the
 * Description text is replaced, composed by the row at each request.
 */
#include "widgets/trace_row_accessible.h"

#include <QAccessibleWidget>

#include "widgets/trace_row.h"

namespace kv {

namespace {

class TraceRowAccessible final : public QAccessibleWidget {
  public:
    explicit TraceRowAccessible(TraceRow* row) : QAccessibleWidget(row, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return static_cast<const TraceRow*>(widget())->description();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* traceRowInterface(const QString& className, QObject* object) {
    // Qt asks with the object's own class name and then those of its base classes; a null result
    // lets it try other factories.
    if (className != QLatin1String(TraceRow::staticMetaObject.className())) return nullptr;
    auto* row = qobject_cast<TraceRow*>(object);
    return row != nullptr ? new TraceRowAccessible(row) : nullptr;
}

}  // namespace

void installTraceRowAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(traceRowInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace kv
