// What a click on the tray icon does. Desktops whose tray speaks StatusNotifierItem (KDE, GNOME with
// the AppIndicator extension) deliver a click as a single activation and never a double click, and
// show the menu attached to the icon themselves; the older system trays deliver double clicks.
#pragma once

#include <QSystemTrayIcon>

namespace ui {

enum class TrayAction { None, Restore };

// The action for an activation: a double click restores everywhere; a single click restores where
// double clicks never come (statusNotifier). The context menu is attached to the icon, so the
// desktop shows it and the context activation itself does nothing.
TrayAction trayAction(QSystemTrayIcon::ActivationReason reason, bool statusNotifier);

// Whether the session's tray is a StatusNotifierItem host (Qt then uses it for the tray icon).
bool trayUsesStatusNotifier();

} // namespace ui
