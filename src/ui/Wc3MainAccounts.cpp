// The main window's side of "Save replays of every account": the later clients' replay folders of
// every other account are watched beside the chosen one, and each game is filed into its own folder.
#include "Wc3Main.h"

#include "AutoSave.h"
#include "AutoSaveText.h"
#include "FolderWatchSet.h"

#include <QDir>

void TFormMain::startOtherFolders() {
    if (!autosave::savesEveryAccount(settings)) {
        stopOtherFolders();
        return;
    }
    if (m_otherFolders && m_otherFoldersBeside == m_replayFolder) {
        return; // already watching beside this folder
    }
    stopOtherFolders();
    m_otherFoldersBeside = m_replayFolder;
    const QString chosen = m_replayFolder;
    m_otherFolders = new autosave::FolderWatchSet(
        [chosen] { return autosave::laterClientFolders(QDir::homePath(), chosen); }, this);
    connect(m_otherFolders, &autosave::FolderWatchSet::dirChanged, this, &TFormMain::OtherFolderChanged);
    connect(m_otherFolders, &autosave::FolderWatchSet::folderAdded, this, [this](const QString& folder) {
        // Replays an earlier run took from that folder's LastReplay.w3g but did not file.
        autosave::PassOptions options;
        options.mailQueue = m_mail.get();
        for (const autosave::PassResult& pass :
             autosave::fileTakenReplays(settings, folder, RenameBusy, options)) {
            const QString status = view::passStatusText(pass, folder);
            if (!status.isEmpty()) {
                setStatusText(status);
            }
        }
    });
    connect(m_otherFolders, &autosave::FolderWatchSet::folderGone, this,
            [this](const QString& folder) { setStatusText(view::folderGoneText(folder)); });
    connect(m_otherFolders, &autosave::FolderWatchSet::folderBack, this,
            [this](const QString& folder) { setStatusText(view::folderBackText(folder)); });
    m_otherFolders->start();
}

void TFormMain::stopOtherFolders() {
    if (m_otherFolders) {
        // Deleted later: this may run below a nested event loop of one of its own calls.
        m_otherFolders->stop();
        m_otherFolders->deleteLater();
        m_otherFolders = nullptr;
    }
    m_otherFoldersBeside.clear();
}

void TFormMain::OtherFolderChanged(const QString& folder) {
    if (m_destroyed) {
        return;
    }
    autosave::PassOptions options;
    options.mailQueue = m_mail.get();
    const autosave::PassResult r = autosave::fileLastReplay(settings, folder, RenameBusy, options);
    if (r.outcome == autosave::PassOutcome::Skipped && m_otherFolders) {
        m_otherFolders->passSkipped(folder); // the rename command runs: one pass when it is over
        return;
    }
    const QString status = view::passStatusText(r, folder);
    if (!status.isEmpty()) {
        setStatusText(status);
    }
}
