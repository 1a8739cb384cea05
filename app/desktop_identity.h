#pragma once

#include <QIcon>

namespace kv {

// How the desktop knows the program. The desktop entry's name (without .desktop) is the
// Wayland app id; the application name is the class of the windows' WM_CLASS on X11, which
// the entry's StartupWMClass names: both let a dock group the windows with their launcher.
inline constexpr const char* kDesktopFileName = "org.kvillar.Kvillar";
inline constexpr const char* kApplicationName = "Kvillar";

// The program's icon, drawn from the SVG the package installs, which is built into the
// program so that it shows uninstalled too.
QIcon applicationIcon();

// Names the application for the desktop and gives every window the icon. Call once the
// QApplication exists.
void identifyApplication();

}  // namespace kv
