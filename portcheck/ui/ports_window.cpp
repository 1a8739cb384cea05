/*
 * Shows the result of a supplied check as rich text in a dialog. Showing the window for the first
 * time or pressing the recheck button leads to RecheckClick, which calls the check, keeps its
 * report and hands it to portReportHtml. That function needs no window and builds the page from
 * the port entries, the system findings and the problem count.
 */
#include "portcheck/ui/ports_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/qt/connect_guarded.h"

namespace kv {

namespace {

// Report text has to pass through here before it joins the page; otherwise a "<" in a device's
// name would be read as the start of a tag.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

void appendFindings(QString& html, const std::vector<PortFinding>& findings) {
    html += QStringLiteral("<ul>");
    for (const PortFinding& f : findings) {
        // Both values go in with one arg() call. With two chained calls, a topic that contains
        // "%2" would be filled in by the second.
        const QString line = QStringLiteral("<b>%1:</b> %2").arg(escaped(f.topic), escaped(f.text));
        html += QStringLiteral("<li>") +
                (f.problem ? QStringLiteral("<span style=\"color:#b00000\">%1</span>").arg(line)
                           : line);
        // A fix on a finding that is no problem is still shown, but labelled as a command instead
        // of a correction.
        if (!f.fix.empty())
            html +=
                QStringLiteral("<br>%1 <code style=\"background:#eeeeee\">%2</code>")
                    .arg(f.problem ? PortsWindow::tr("Исправить:") : PortsWindow::tr("Команда:"),
                         escaped(f.fix));
        html += QStringLiteral("</li>");
    }
    html += QStringLiteral("</ul>");
}

}  // namespace

QString portReportHtml(const PortReport& report) {
    QString html;
    for (const PortEntry& e : report.entries) {
        html += QStringLiteral("<h3>%1</h3>").arg(escaped(e.heading));
        for (const std::string& alias : e.aliases)
            html += PortsWindow::tr("<p>Также: %1</p>").arg(escaped(alias));
        appendFindings(html, e.findings);
    }
    html += PortsWindow::tr("<h3>Система</h3>");
    appendFindings(html, report.system);
    const int problems = report.problemCount();
    html += problems == 0 ? PortsWindow::tr("<p><b>Проблем не найдено.</b></p>")
                          : PortsWindow::tr("<p><b>Найдено проблем: %1.</b></p>").arg(problems);
    return html;
}

// Only builds the controls; the check waits for the first show, so creating the window costs no
// port access. The check must be callable, as an empty std::function throws when called.
PortsWindow::PortsWindow(Check check, QWidget* parent) : QDialog(parent), check_(std::move(check)) {
    setObjectName(QStringLiteral("PortsWindow"));
    setWindowTitle(tr("Проверка портов"));
    resize(760, 560);

    controls_.ReportView = new QTextBrowser(this);
    controls_.ReportView->setObjectName(QStringLiteral("ReportView"));
    controls_.ReportView->setAccessibleName(tr("Отчёт о портах"));
    // A click on a link must not make the browser load another page in place of the report.
    controls_.ReportView->setOpenLinks(false);
    // The text can be selected and copied from the keyboard as well.
    controls_.ReportView->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                  Qt::TextSelectableByKeyboard);

    controls_.RecheckButton = new QPushButton(tr("Проверить снова"), this);
    controls_.RecheckButton->setObjectName(QStringLiteral("RecheckButton"));
    controls_.CloseButton = new QPushButton(tr("Закрыть"), this);
    controls_.CloseButton->setObjectName(QStringLiteral("CloseButton"));
    controls_.CloseButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(controls_.RecheckButton);
    buttons->addWidget(controls_.CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controls_.ReportView, 1);
    layout->addLayout(buttons);

    connectGuarded(controls_.RecheckButton, &QPushButton::clicked, this,
                   [this] { RecheckClick(); });
    connectGuarded(controls_.CloseButton, &QPushButton::clicked, this, [this] { close(); });
}

void PortsWindow::RecheckClick() {
    // Set before the check runs, so that a check that throws is not repeated at the next show; the
    // button still repeats it. After such a failure report_ and the page keep their earlier
    // content.
    checked_ = true;
    report_ = check_();
    controls_.ReportView->setHtml(portReportHtml(report_));
}

// Show events also come when a hidden or minimised window returns, and checked_ keeps those from
// running the check again. A direct call to RecheckClick before the first show counts as the first
// check too.
void PortsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!checked_) guarded([this] { RecheckClick(); });
}

}  // namespace kv
