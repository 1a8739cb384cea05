/*
 * Builds the backend panel's text and remarks afresh from the current state on each call, and
 * repeats that on a timer, so nothing is kept between refreshes.
 */
#include "app/backend_panel.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/realtime/time_keeping.h"

namespace kv {

void showBackendPanel(TForm1& window, const UartRegisters& registers,
                      const SerialPortChoice* choice) {
    QString text = QString::fromStdString(registers.description());
    QStringList remarks;
    for (const std::string& note : registers.notes()) remarks << QString::fromStdString(note);
    if (choice) {
        if (const std::string name = choice->shownName(); !name.empty())
            text += QStringLiteral(" — ") + QString::fromStdString(name);
        for (const std::string& note : choice->remarks()) remarks << QString::fromStdString(note);
    }
    if (const auto remark = timeKeepingRemark()) remarks << QString::fromStdString(*remark);
    // Counted only after all sources have added theirs: two backend notes and one from the port
    // choice show as 3.
    if (!remarks.isEmpty())
        text += QCoreApplication::translate("BackendPanel", " (замечаний: %1)").arg(remarks.size());
    window.setBackendLabel(text, remarks.join(QLatin1Char('\n')));
}

// The timer's handler holds the registers by reference and the choice as a bare pointer, so both
// must outlive the follower. The window is the connection's context, so its destruction ends the
// calls. The first refresh comes one interval after construction, not at once.
BackendPanelFollower::BackendPanelFollower(TForm1& window, const UartRegisters& registers,
                                           std::function<void(const std::string&)> described,
                                           const SerialPortChoice* choice) {
    timer_.setInterval(kRefreshMs);
    QObject::connect(&timer_, &QTimer::timeout, &window,
                     [&window, &registers, described = std::move(described), choice] {
                         showBackendPanel(window, registers, choice);
                         // An empty std::function would throw when called.
                         if (described) described(registers.description());
                     });
    timer_.start();
}

}  // namespace kv
