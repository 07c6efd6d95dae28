// The main window's side of the auto-save: the replay-folder watcher and its passes.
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

void TFormMain::startWatcher() {
    stopWatcher();
    if (m_replayFolder.isEmpty()) {
        return;
    }
    DirChangeThread = new TDirChange(m_replayFolder, this);
    connect(DirChangeThread, &TDirChange::dirChanged, this, &TFormMain::DirChanged);
    if (!DirChangeThread->start()) {
        delete DirChangeThread;
        DirChangeThread = nullptr;
    }
}

void TFormMain::stopWatcher() {
    if (DirChangeThread) {
        DirChangeThread->stop();
        delete DirChangeThread;
        DirChangeThread = nullptr;
    }
}

void TFormMain::DirChanged() {
    if (m_destroyed) {
        return;
    }
    const autosave::PassResult r = autosave::DirChanged(settings, m_replayFolder, RenameBusy);
    if (!r.status.isEmpty()) {
        setStatusText(r.status);
    }
    if (r.updateTree) {
        VirtualExplorerTreeview1->viewport()->update();
    }
    if (!r.mailError.isEmpty() && TrayIcon && trayAvailable()) {
        TrayIcon->showMessage(QStringLiteral("KESTA"), QStringLiteral("Mail not sent: ") + r.mailError,
                              QSystemTrayIcon::Warning);
    }
}
