/*
 * Turns tray icon activations into actions: trayAction is a pure choice over the reason, and
 * trayUsesStatusNotifier asks the session bus whether a StatusNotifierWatcher is registered, which
 * decides what a single click does.
 */
#include "TrayActivation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace ui {

TrayAction trayAction(QSystemTrayIcon::ActivationReason reason, bool statusNotifier) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return TrayAction::Restore;
    case QSystemTrayIcon::Trigger:
        return statusNotifier ? TrayAction::Restore : TrayAction::None;
    default:
        return TrayAction::None;
    }
}

bool trayUsesStatusNotifier() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

} // namespace ui
