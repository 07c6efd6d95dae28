// The main window's commands: filing, the toolbar's windows, the game launch, the ladder lookup.
#include "Wc3Main.h"

#include "AboutForm.h"
#include "ActionsForm.h"
#include "AutoSave.h"
#include "Catalogue.h"
#include "ChatForm.h"
#include "DirChange.h"
#include "FilingJob.h"
#include "FolderWatchSet.h"
#include "GameCommand.h"
#include "HerosForm.h"
#include "ImageLists.h"
#include "MailQueue.h"
#include "MapPreview.h"
#include "Naming.h"
#include "PlayerLadderSearchForm.h"
#include "ReplayListModel.h"
#include "ReplayText.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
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
#include <QProgressDialog>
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

namespace {

// The question's details: each selected file and the place filing gives it, from a dry run of the
// same filing on a worker thread; the lines follow as the run finds them.
QString previewText(const QVector<library::FilingOutcome>& done, qsizetype total) {
    QStringList lines;
    lines.reserve(done.size() + 1);
    for (const library::FilingOutcome& o : done) {
        lines << QFileInfo(o.path).fileName() + QStringLiteral(" -> ") +
                     (o.filed() ? o.result : QStringLiteral("(not filed, stays where it is)"));
    }
    if (done.size() < total) {
        lines << QStringLiteral("... working out the names of %1 more replay(s)").arg(total - done.size());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TFormMain::ToolButton1Click() {
    if (m_filing) {
        return; // one rename at a time; its progress dialog keeps the window's commands out of reach
    }
    const QStringList paths = GetSelectedPaths();
    if (paths.isEmpty()) {
        return;
    }
    // No auto-save pass while the question is open (its event loop would run one) nor while filing;
    // one pass follows, for a LastReplay.w3g written meanwhile.
    RenameBusy = true;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Rename"),
                         QStringLiteral("Rename %1 selected replay(s) ?").arg(paths.size()),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("RenameQuestion"));
    // The question comes at once; the names in its details are worked out behind it.
    question.setDetailedText(previewText({}, paths.size()));
    auto* preview = new library::FilingJob(QString(), this);
    QElapsedTimer shown;
    shown.start();
    qint64 lastShown = 0;
    const auto showPreview = [&question, preview, &paths, &shown, &lastShown](bool force) {
        // Setting a long text costs a layout of every line: at most twice a second.
        if (force || shown.elapsed() - lastShown >= 500) {
            lastShown = shown.elapsed();
            question.setDetailedText(previewText(preview->outcomes(), paths.size()));
        }
    };
    connect(preview, &library::FilingJob::filesDone, &question, [showPreview] { showPreview(false); });
    connect(preview, &library::FilingJob::finished, &question, [showPreview] { showPreview(true); });
    if (!m_replayFolder.isEmpty()) {
        preview->start(paths, settings, m_replayFolder, true);
    } else {
        // Without a replay folder nothing can be filed.
        QVector<library::FilingOutcome> none;
        for (const QString& path : paths) {
            none.append({path, naming::notFiled(), QStringLiteral("no replay folder"), QString()});
        }
        question.setDetailedText(previewText(none, paths.size()));
    }
    const int answer = question.exec();
    // The preview stops after the file it is reading, and goes away once it has.
    preview->disconnect(&question);
    preview->cancel();
    if (preview->isRunning()) {
        connect(preview, &library::FilingJob::finished, preview, &QObject::deleteLater);
    } else {
        preview->deleteLater();
    }
    if (answer != QMessageBox::Ok || m_destroyed) {
        renameEnded();
        return;
    }
    startFiling(paths);
}

void TFormMain::startFiling(const QStringList& paths) {
    // The selected files are on their way out: a selection that shrinks with every file that leaves
    // the list would keep the window's thread busy with it (and with the summary of each new first
    // file), so it goes at once.
    VirtualExplorerListview1->clearSelection();
    m_filing = new library::FilingJob(library::Catalogue::defaultPath(), this);
    m_filingProgress = new QProgressDialog(QStringLiteral("Filing %1 replay(s)").arg(paths.size()),
                                           QStringLiteral("Cancel"), 0, static_cast<int>(paths.size()), this);
    m_filingProgress->setObjectName(QStringLiteral("RenameProgress"));
    m_filingProgress->setWindowTitle(QStringLiteral("Rename"));
    m_filingProgress->setWindowModality(Qt::WindowModal);
    m_filingProgress->setAutoClose(false);
    m_filingProgress->setAutoReset(false);
    // A short run ends before the dialog would show.
    m_filingProgress->setMinimumDuration(400);
    m_filingProgress->setValue(0);
    connect(m_filingProgress, &QProgressDialog::canceled, m_filing, &library::FilingJob::cancel);
    connect(m_filing, &library::FilingJob::progress, m_filingProgress,
            [dialog = m_filingProgress](int done, int total, const QString& current) {
                dialog->setLabelText(
                    current.isEmpty()
                        ? QStringLiteral("Filed %1 of %2").arg(done).arg(total)
                        : QStringLiteral("Filing %1 of %2: %3").arg(done + 1).arg(total).arg(current));
                dialog->setValue(done);
            });
    // The list follows each move as it is made (the catalogue already holds it).
    connect(m_filing, &library::FilingJob::filesDone, this,
            [this](const QVector<library::FilingOutcome>& outcomes) { followFiling(outcomes); });
    connect(m_filing, &library::FilingJob::finished, this, [this](int filed) { filingFinished(filed); });
    m_filing->start(paths, settings, m_replayFolder);
}

void TFormMain::followFiling(const QVector<library::FilingOutcome>& outcomes) {
    QVector<QPair<QString, QString>> moves;
    moves.reserve(outcomes.size());
    for (const library::FilingOutcome& o : outcomes) {
        if (o.filed()) {
            moves.append({QDir::cleanPath(QFileInfo(o.path).absoluteFilePath()), o.to});
        }
    }
    m_listModel->movePaths(moves);
    if (currentReplayPath.isEmpty()) {
        return;
    }
    for (const auto& [from, to] : std::as_const(moves)) {
        if (from == currentReplayPath) {
            currentReplayPath = to;
        }
    }
}

void TFormMain::filingFinished(int filed) {
    m_filingProgress->close();
    m_filingProgress->deleteLater();
    m_filingProgress = nullptr;
    m_filing->deleteLater();
    m_filing = nullptr;
    Q_EMIT catalogueChanged();
    VirtualExplorerTreeview1->viewport()->update();
    setStatusText(QString::asprintf(" %d replays renamed.", filed));
    renameEnded();
}

void TFormMain::renameEnded() {
    RenameBusy = false;
    DirChanged();
    if (m_otherFolders) { // and the passes the other accounts' folders missed
        m_otherFolders->retrySkipped();
    }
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
