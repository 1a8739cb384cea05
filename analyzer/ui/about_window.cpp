/*
 * Builds the about dialog whole in its constructor, at the position, size and fonts of the design,
 * and leaves one action to run later: the OK button closes it.
 */
#include "analyzer/ui/about_window.h"

#include <QLabel>
#include <QPushButton>

#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"
#include "widgets/button_pictures.h"
#include "widgets/design_metrics.h"

namespace kv {

using namespace about_window;

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("О программе"));
    // With CustomizeWindowHint only the hints listed here apply, so the caption is drawn without a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    setFixedSize(dp(513), dp(107));
    move(dp(387), dp(291));

    controls_.AboutText =
        new QLabel(tr("Генератор и анализатор сигналов интерфейса RS-232C"), this);
    controls_.AboutText->setObjectName(QStringLiteral("AboutText"));
    controls_.AboutText->setFont(designFont(QStringLiteral("Fixedsys"), 25, true, true));
    controls_.AboutText->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0);"));
    controls_.AboutText->setWordWrap(true);
    controls_.AboutText->setAlignment(Qt::AlignCenter);
    placeAt(controls_.AboutText, 8, 4, 497, 68);

    controls_.BitBtn1 = new QPushButton(checkMarkIcon(), QStringLiteral("OK"), this);
    controls_.BitBtn1->setObjectName(QLatin1String(kOkButton));
    placeAt(controls_.BitBtn1, 408, 76, 93, 25);
    // Enter presses the default button, so the keyboard alone can close the window.
    controls_.BitBtn1->setDefault(true);
    connectGuarded(controls_.BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TAbout::BitBtn1Click() {
    // The constructor sets no delete-on-close attribute, so closing only hides the dialog and the
    // same object can be shown again.
    close();
}

}  // namespace kv
