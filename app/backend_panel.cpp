#include "app/backend_panel.h"

#include <QStringList>

namespace kv {

void showBackendPanel(TForm1& window, const UartRegisters& registers) {
    QString text = QString::fromStdString(registers.description());
    QStringList remarks;
    for (const std::string& note : registers.notes()) remarks << QString::fromStdString(note);
    if (!remarks.isEmpty()) text += QStringLiteral(" (замечаний: %1)").arg(remarks.size());
    window.setBackendLabel(text, remarks.join(QLatin1Char('\n')));
}

BackendPanelFollower::BackendPanelFollower(TForm1& window, const UartRegisters& registers,
                                           std::function<void(const std::string&)> described) {
    timer_.setInterval(kRefreshMs);
    QObject::connect(&timer_, &QTimer::timeout, &window,
                     [&window, &registers, described = std::move(described)] {
                         showBackendPanel(window, registers);
                         if (described) described(registers.description());
                     });
    timer_.start();
}

}  // namespace kv
