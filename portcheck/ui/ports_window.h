#pragma once

#include <QDialog>

#include <functional>

#include "portcheck/engine/port_check.h"

class QPushButton;
class QTextBrowser;

namespace kv {

// "Проверка портов": the port check's report, from the "Порт" menu. The check runs when the
// window is first shown and again on "Проверить снова"; it is the same report `kvillar ports`
// prints, with the problems and their fixes marked out.
class PortsWindow : public QDialog {
    Q_OBJECT
  public:
    using Check = std::function<PortReport()>;
    explicit PortsWindow(Check check, QWidget* parent = nullptr);

    // Runs the check and shows its report.
    void RecheckClick();
    const PortReport& report() const { return report_; }

    // Its controls by our names (not a designed window); it owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        QTextBrowser* ReportView = nullptr;
        QPushButton* RecheckButton = nullptr;
        QPushButton* CloseButton = nullptr;
    };
    const Controls& controls() const { return controls_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Controls controls_;
    Check check_;
    PortReport report_;
    bool checked_ = false;
};

// The report as rich text: headings in bold, problems in red, each fix as a command to copy.
QString portReportHtml(const PortReport& report);

}  // namespace kv
