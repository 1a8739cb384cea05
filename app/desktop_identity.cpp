#include "app/desktop_identity.h"

#include <QApplication>

namespace kv {

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/icons/org.kvillar.Kvillar.svg"));
}

void identifyApplication() {
    // No display name: X11 and Wayland would append it to every window's and box's caption.
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QApplication::setWindowIcon(applicationIcon());
}

}  // namespace kv
