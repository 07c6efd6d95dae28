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
#include "TrayActivation.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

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
    // The hero and ladder windows go to the tray with the main window and come back with it.
    for (QWidget* window : std::initializer_list<QWidget*>{FormHeros, FormPlayerLadderSearch}) {
        if (window != nullptr && window->isVisible()) {
            window->hide();
            m_hiddenWithMain.append(window);
        }
    }
}

void TFormMain::MyRestore() {
    showNormal();
    for (const QPointer<QWidget>& window : std::as_const(m_hiddenWithMain)) {
        if (window) {
            window->show();
        }
    }
    m_hiddenWithMain.clear();
    raise();
    activateWindow();
}

void TFormMain::YNCallBack(QSystemTrayIcon::ActivationReason reason) {
    if (ui::trayAction(reason, m_trayStatusNotifier) == ui::TrayAction::Restore) {
        MyRestore();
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
