#include "analyzer/ui/about_window.h"

#include <QLabel>
#include <QPushButton>

#include "core/qt/connect_guarded.h"
#include "core/qt/controls/button_pictures.h"
#include "core/qt/controls/design_metrics.h"
#include "core/qt/failure_boundary.h"

namespace kv {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    setFixedSize(dp(513), dp(107));
    move(dp(387), dp(291));

    AboutText =
        new QLabel(QStringLiteral("Генератор и анализатор сигналов интерфейса RS-232C"), this);
    AboutText->setObjectName(QStringLiteral("AboutText"));
    AboutText->setFont(designFont(QStringLiteral("Fixedsys"), 25, true, true));
    AboutText->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0);"));
    AboutText->setWordWrap(true);
    AboutText->setAlignment(Qt::AlignCenter);
    placeAt(AboutText, 8, 4, 497, 68);

    BitBtn1 = new QPushButton(checkMarkIcon(), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    placeAt(BitBtn1, 408, 76, 93, 25);
    BitBtn1->setDefault(true);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TAbout::BitBtn1Click() {
    close();
}

}  // namespace kv
