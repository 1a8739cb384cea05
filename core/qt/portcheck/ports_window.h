#pragma once

#include <QDialog>

#include <functional>

#include "core/portcheck/port_check.h"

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

    QTextBrowser* ReportView;
    QPushButton* RecheckButton;
    QPushButton* CloseButton;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Check check_;
    PortReport report_;
    bool checked_ = false;
};

// The report as rich text: headings in bold, problems in red, each fix as a command to copy.
QString portReportHtml(const PortReport& report);

}  // namespace kv
