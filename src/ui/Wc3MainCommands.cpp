// The main window's commands: filing, the toolbar's windows, the game launch, the ladder lookup.
#include "Wc3Main.h"

#include "AboutForm.h"
#include "ActionsForm.h"
#include "AutoSave.h"
#include "ChatForm.h"
#include "DirChange.h"
#include "FolderWatchSet.h"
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

QString TFormMain::Rename(const QString& path) {
    // Without a replay folder there is nowhere to file to; a relative target would land in the
    // working folder.
    if (m_replayFolder.isEmpty()) {
        return naming::notFiled();
    }
    return naming::fileReplay(path, settings, m_replayFolder);
}

void TFormMain::ToolButton1Click() {
    const QStringList paths = GetSelectedPaths();
    if (paths.isEmpty()) {
        return;
    }
    // No auto-save pass while the question is open (its event loop would run one) nor while filing;
    // one pass follows, for a LastReplay.w3g written meanwhile.
    RenameBusy = true;
    struct PassAfterwards {
        TFormMain* window;
        ~PassAfterwards() {
            window->RenameBusy = false;
            window->DirChanged();
            if (window->m_otherFolders) { // and the passes the other accounts' folders missed
                window->m_otherFolders->retrySkipped();
            }
        }
    } passAfterwards{this};
    QMessageBox question(QMessageBox::Question, QStringLiteral("Rename"),
                         QStringLiteral("Rename %1 selected replay(s) ?").arg(paths.size()),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("RenameQuestion"));
    // The details name each file's new place, from a dry run of the same filing.
    QStringList details;
    QStringList taken;
    for (const QString& path : paths) {
        const QString target = m_replayFolder.isEmpty()
                                   ? naming::notFiled()
                                   : naming::fileReplay(path, settings, m_replayFolder, true, &taken);
        details << QFileInfo(path).fileName() + QStringLiteral(" -> ") +
                       (target == naming::notFiled() ? QStringLiteral("(not filed, stays where it is)")
                                                     : target);
    }
    question.setDetailedText(details.join(QLatin1Char('\n')));
    if (question.exec() != QMessageBox::Ok) {
        return;
    }
    int count = 0;
    for (const QString& path : paths) {
        if (Rename(path) != naming::notFiled()) {
            ++count;
        }
    }
    VirtualExplorerTreeview1->viewport()->update();
    setStatusText(QString::asprintf(" %d replays renamed.", count));
}

void TFormMain::ToolButton6Click() {
    TFormSettings dialog(settings, gateway(), currentReplay.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        if (m_mail) {
            m_mail->setSettings(settings);
        }
        // A changed replay folder takes effect at once for the tree, the watcher and filing.
        setReplayFolder(settings::replayFolder(settings));
        startOtherFolders(); // "Save replays of every account" turned on or off

        if (FormPlayerLadderSearch) {
            FormPlayerLadderSearch->setLadderHost(settings.genLadderHost);
        }
    }
}

void TFormMain::ToolButton12Click() {
    // A fresh pair of models re-reads the tree and the list from the file system.
    buildModels();
}

void TFormMain::ToolButton3Click() {
    TFormAbout about(this);
    about.exec();
}

void TFormMain::ToolButton5Click() {
    if (!currentReplay) {
        return;
    }
    TFormActions actions(*currentReplay, this);
    actions.exec();
}

void TFormMain::ToolButton9Click() {
    if (!currentReplay) {
        return;
    }
    TFormChat chat(*currentReplay, this);
    chat.exec();
}

void TFormMain::ToolButton11Click() {
    if (FormPlayerLadderSearch && !FormPlayerLadderSearch->isVisible()) {
        FormPlayerLadderSearch->setGateway(gateway());
        FormPlayerLadderSearch->show();
    }
}

void TFormMain::VirtualExplorerListview1DblClick() {
    const QStringList paths = GetSelectedPaths();
    if (paths.isEmpty()) {
        return;
    }
    const QString reason = view::launchGame(paths.first(), settings, settings::InstallPath());
    if (!reason.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Watch replay"), reason);
    }
}

void TFormMain::VirtualExplorerListview1KeyPress(int key) {
    if (key == 13 || key == 32) {
        VirtualExplorerListview1DblClick();
    }
}

void TFormMain::showPlayer(const QString& gatewayName) {
    if (FormPlayerLadderSearch) {
        FormPlayerLadderSearch->showPlayer(currentReplay.get(), selectedSlotEntry(), gatewayName);
    }
}

void TFormMain::showHeros() {
    if (FormHeros) {
        ::showHeros(*FormHeros, currentReplay.get(), selectedSlotEntry());
    }
}

void TFormMain::PlayerViewDblClick() {
    showPlayer(gateway());
}

void TFormMain::PlayerViewKeyPress(int key) {
    if (key == 13) {
        PlayerViewDblClick();
    } else if (FormHeros) {
        herosPlayerViewKeyPress(*FormHeros, currentReplay.get(), selectedSlotEntry(), key);
        if (key == 32) {
            // The hero window shows beside the list; the keys stay with the player list.
            activateWindow();
            PlayerView->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TFormMain::W3ChampionsClick() {
    TFormPlayerLadderSearch::showW3ChampionsProfile(selectedSlotEntry());
}

void TFormMain::LordaeronClick(QAction* item) {
    if (!item || !settings::gatewayNames().contains(item->objectName())) {
        return; // the menu's other items have their own handlers
    }
    showPlayer(item->objectName());
    setGateway(item->objectName());
    if (FormPlayerLadderSearch) {
        FormPlayerLadderSearch->setGateway(item->objectName());
    }
}
