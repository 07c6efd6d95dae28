// The main window in the tray: start-up shown or minimised, minimise and restore, the tray menu.
#include "Wc3Main.h"

#include "AboutForm.h"
#include "ActionsForm.h"
#include "AutoSave.h"
#include "ChatForm.h"
#include "DirChange.h"
#include "GameCommand.h"
#include "HerosForm.h"
#include "ImageLists.h"
#include "MapPreview.h"
#include "Naming.h"
#include "PlayerLadderSearchForm.h"
#include "ReplayText.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <curl/curl.h>

void TFormMain::showAtStart(bool minimised) {
    if (!minimised) {
        show();
    } else if (!trayAvailable()) {
        showMinimized();
    }
    // Minimised with a tray: the window stays hidden and only the tray icon shows.
}

bool TFormMain::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TFormMain::MyMinimize() {
    hide();
}

void TFormMain::MyRestore() {
    showNormal();
    raise();
    activateWindow();
}

void TFormMain::YNCallBack(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) {
        MyRestore();
    } else if (reason == QSystemTrayIcon::Context) {
        PopupMenu1->popup(QCursor::pos());
    }
}

void TFormMain::Open1Click() {
    MyRestore();
}

void TFormMain::Exit1Click() {
    close();
    // A window that sits in the tray is hidden; closing it alone would not end the program.
    QCoreApplication::quit();
}

void TFormMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        trayAvailable() && TrayIcon && TrayIcon->isVisible()) {
        // Hide once the minimise has run its course.
        QTimer::singleShot(0, this, &TFormMain::MyMinimize);
    }
}
