// The main window's file list over the replay library: the catalogue's rows as columns, the search
// bar above them, a background scan that keeps the catalogue up to date (its progress in the status
// bar), and a watcher that starts the scan again when a library folder changes.
#include "BackgroundScan.h"
#include "Catalogue.h"
#include "EntryName.h"
#include "LibraryBar.h"
#include "ReplayListModel.h"
#include "SettingsStore.h"
#include "Wc3Main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A burst of changes in the watched folders becomes one scan this long after its first change ...
constexpr int kChangeDelayMs = 300;
// ... and one more this long after its last, for files that were still being written.
constexpr int kSettleDelayMs = 1500;

bool isSameOrBelow(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString cleanFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

QWidget* TFormMain::buildLibrary() {
    m_listModel = new library::ReplayListModel(this);
    m_listModel->setEditable(true); // the Name cell is edited by the context menu's Rename only
    VirtualExplorerListview1->setModel(m_listModel);
    installReplayColumns(VirtualExplorerListview1, objectName());
    connect(m_listModel, &library::ReplayListModel::renameRequested, this,
            [this](const QString& path, const QString& name) { renameListedFile(path, name); });

    m_libraryBar = new LibraryBar(m_listModel);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("ListPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_libraryBar);
    layout->addWidget(VirtualExplorerListview1, 1);

    m_scan = new library::BackgroundScan(library::Catalogue::defaultPath(), this);
    connect(m_scan, &library::BackgroundScan::rowsLoaded, m_listModel,
            [this](const QVector<library::ReplayFacts>& rows) { m_listModel->setRows(rows); });
    connect(m_scan, &library::BackgroundScan::rowsWritten, m_listModel,
            [this](const QVector<library::ReplayFacts>& rows) { m_listModel->updateRows(rows); });
    connect(m_scan, &library::BackgroundScan::rowsRemoved, m_listModel,
            [this](const QStringList& paths) { m_listModel->removePaths(paths); });
    connect(m_scan, &library::BackgroundScan::foldersWalked, this,
            [this](const QStringList& folders) { watchLibraryFolders(folders); });
    m_libraryProgress = new LibraryProgress(m_scan);

    m_libraryScanSoon = new QTimer(this);
    m_libraryScanSoon->setSingleShot(true);
    m_libraryScanSoon->setInterval(0);
    connect(m_libraryScanSoon, &QTimer::timeout, this, [this] { startLibraryScan(); });
    m_libraryWatcher = new QFileSystemWatcher(this);
    m_libraryChanged = new QTimer(this);
    m_libraryChanged->setSingleShot(true);
    m_libraryChanged->setInterval(kChangeDelayMs);
    m_librarySettled = new QTimer(this);
    m_librarySettled->setSingleShot(true);
    m_librarySettled->setInterval(kSettleDelayMs);
    connect(m_libraryWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_libraryChanged->isActive()) {
            m_libraryChanged->start();
        }
        m_librarySettled->start();
    });
    connect(m_libraryChanged, &QTimer::timeout, this, [this] { scanLibrary(); });
    // Filing and the auto-save move and add rows themselves: the list takes the catalogue as it is
    // (a plain scan would find those files unchanged and tell the list nothing).
    connect(this, &TFormMain::catalogueChanged, this, [this] { scanLibrary(true); });
    connect(m_librarySettled, &QTimer::timeout, this, [this] { scanLibrary(); });
    return panel;
}

QStringList TFormMain::libraryFolders() const {
    QStringList folders;
    if (!m_replayFolder.isEmpty()) {
        folders << cleanFolder(m_replayFolder);
    }
    for (const QString& folder : settings::libraryFolders(settings)) {
        const QString clean = cleanFolder(folder);
        if (!folders.contains(clean)) {
            folders << clean;
        }
    }
    return folders;
}

QStringList TFormMain::flatFolders(const QStringList& folders) const {
    // A folder outside the library is listed too, without its subfolders, for as long as it is shown.
    const QString listed = m_listFolder.isEmpty() ? QString() : cleanFolder(m_listFolder);
    if (listed.isEmpty() || std::any_of(folders.begin(), folders.end(),
                                        [&](const QString& f) { return isSameOrBelow(listed, f); })) {
        return {};
    }
    return {listed};
}

void TFormMain::scanLibrary(bool reload) {
    // Requests made while the window handles one event (a new tree, its folder, a refresh) become one.
    m_scanReload = m_scanReload || reload;
    m_libraryScanSoon->start();
}

void TFormMain::startLibraryScan() {
    m_scanFolders = libraryFolders();
    m_scanFlatFolders = flatFolders(m_scanFolders);
    m_scan->start(m_scanFolders, settings, m_scanFlatFolders, m_scanReload);
    m_scanReload = false;
}

void TFormMain::watchLibraryFolders(const QStringList& folders) {
    const QStringList watched = m_libraryWatcher->directories();
    const QSet<QString> wanted(folders.begin(), folders.end());
    QStringList gone;
    for (const QString& folder : watched) {
        if (!wanted.contains(folder)) {
            gone << folder;
        }
    }
    if (!gone.isEmpty()) {
        m_libraryWatcher->removePaths(gone);
    }
    const QSet<QString> have(watched.begin(), watched.end());
    QStringList added;
    for (const QString& folder : folders) {
        if (!have.contains(folder)) {
            added << folder;
        }
    }
    if (!added.isEmpty()) {
        m_libraryWatcher->addPaths(added);
    }
}

void TFormMain::showFolder(const QString& folder) {
    m_listFolder = folder;
    VirtualExplorerListview1->clearSelection();
    m_libraryBar->setFolder(cleanFolder(folder));
    // A folder outside the library is read by the scan while it is shown.
    if (flatFolders(m_scanFolders) != m_scanFlatFolders) {
        scanLibrary();
    }
}

void TFormMain::showListedFile(const QString& path) {
    if (!m_listModel->facts(path)) {
        // Name and size at once; the scan reads the rest.
        library::ReplayFacts facts;
        facts.path = path;
        library::fileStamp(path, facts.size, facts.modified);
        facts.fullRead = false;
        m_listModel->addFile(facts);
    }
    const int row = m_listModel->rowOf(path);
    if (row < 0) {
        return;
    }
    const QModelIndex index = m_listModel->index(row, library::ReplayListModel::Name);
    VirtualExplorerListview1->setCurrentIndex(index);
    VirtualExplorerListview1->scrollTo(index);
}

void TFormMain::renameListedFile(const QString& path, const QString& newName) {
    const QString name = newName.trimmed();
    const QDir folder = QFileInfo(path).dir();
    const QString target = folder.filePath(name);
    if (!ui::isFreeEntryName(folder, name) || !QFile::rename(path, target)) {
        setStatusText(QStringLiteral(" Could not rename %1 to %2").arg(QFileInfo(path).fileName(), name));
        return;
    }
    m_listModel->renamePath(path, target);
    if (currentReplayPath == path) {
        currentReplayPath = target;
    }
}
