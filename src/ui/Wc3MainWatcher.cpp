// The main window's side of the auto-save: the replay-folder watcher and its passes.
#include "Wc3Main.h"

#include "AboutForm.h"
#include "ActionsForm.h"
#include "AutoSave.h"
#include "AutoSaveText.h"
#include "Catalogue.h"
#include "ChatForm.h"
#include "DirChange.h"
#include "FilingJob.h"
#include "GameCommand.h"
#include "HerosForm.h"
#include "ImageLists.h"
#include "MailQueue.h"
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

void TFormMain::startWatcher() {
    // Any earlier watcher is stopped first, so a restart never leaves two; the other folders start
    // even when no replay folder is set.
    stopWatcher();
    startOtherFolders();
    if (m_replayFolder.isEmpty()) {
        return;
    }
    DirChangeThread = new TDirChange(m_replayFolder, this);
    connect(DirChangeThread, &TDirChange::dirChanged, this, &TFormMain::DirChanged);
    connect(DirChangeThread, &TDirChange::folderGone, this,
            [this] { showAutoSaveProblem(view::folderGoneText(m_replayFolder)); });
    connect(DirChangeThread, &TDirChange::folderBack, this,
            [this] { setStatusText(view::folderBackText(m_replayFolder)); });
    // When the thread fails to start it is deleted and the pointer cleared, so stopWatcher later
    // finds nothing, and no taken replays are filed.
    if (!DirChangeThread->start()) {
        delete DirChangeThread;
        DirChangeThread = nullptr;
        return;
    }
    // Replays an earlier run took from LastReplay.w3g but did not file.
    autosave::PassOptions options;
    options.mailQueue = m_mail.get();
    // Every pass reports its status, and each filed replay goes into the catalogue.
    for (const autosave::PassResult& pass :
         autosave::fileTakenReplays(settings, m_replayFolder, RenameBusy, options)) {
        const QString status = view::passStatusText(pass);
        if (!status.isEmpty()) {
            setStatusText(status);
        }
        if (pass.outcome == autosave::PassOutcome::Filed) {
            catalogueFollowsPass(pass.filedPath);
        }
    }
}

void TFormMain::showAutoSaveProblem(const QString& text) {
    setStatusText(text);
    // The balloon shows only when a tray icon exists and a tray is available; the status bar
    // always gets the text.
    if (TrayIcon && trayAvailable()) {
        TrayIcon->showMessage(QStringLiteral("KESTA"), text.trimmed(), QSystemTrayIcon::Warning);
    }
}

void TFormMain::stopWatcher() {
    stopOtherFolders();
    if (DirChangeThread) {
        // Stopped before it is deleted, and the pointer is cleared so a second stop does nothing.
        DirChangeThread->stop();
        delete DirChangeThread;
        DirChangeThread = nullptr;
    }
}

void TFormMain::DirChanged() {
    // A change notice that arrives after teardown is ignored.
    if (m_destroyed) {
        return;
    }
    autosave::PassOptions options;
    options.mailQueue = m_mail.get();
    const autosave::PassResult r = autosave::fileLastReplay(settings, m_replayFolder, RenameBusy, options);
    const QString status = view::passStatusText(r);
    if (!status.isEmpty()) {
        setStatusText(status);
    }
    if (r.outcome == autosave::PassOutcome::Filed) {
        catalogueFollowsPass(r.filedPath);
    }
    if (r.updateTree) {
        // Only the tree's viewport is repainted when the pass asks for it.
        VirtualExplorerTreeview1->viewport()->update();
    }
}

void TFormMain::catalogueFollowsPass(const QString& filedPath) {
    // Read once on a worker thread with its own connection, not a rescan of the folder; the list over
    // the catalogue reloads when the row is in.
    if (!m_follower) {
        // Made once, on the first filed replay; a row it writes emits catalogueChanged, which
        // makes the library reload the catalogue as it is.
        m_follower = new library::CatalogueFollower(library::Catalogue::defaultPath(), this);
        connect(m_follower, &library::CatalogueFollower::added, this, [this](const QString&, bool written) {
            if (written) {
                Q_EMIT catalogueChanged();
            }
        });
    }
    m_follower->addFile(filedPath, settings);
}
