// The context menus of the main window's folder tree and file list, in the desktop's way: files are
// watched, shown in the file manager, renamed in place (never over another file), moved to the
// desktop's trash, copied to the clipboard as URLs or paths, and filed; folders are opened, made,
// renamed and moved to the trash. Every action leaves the list, the summary and the tree consistent.
#include "EntryName.h"
#include "FolderTreeModel.h"
#include "ReplayListModel.h"
#include "Wc3Main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTableWidget>
#include <QTreeView>
#include <QUrl>

namespace {

// Moving more files than this to the trash asks first; fewer go at once, as in a file manager.
constexpr int kTrashWithoutAsking = 5;

// Gives each action an object name so it can be found by name, and shows its shortcut in the
// context menu only when a key is passed; the default empty key leaves the action without a
// shortcut.
QAction* addAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutVisibleInContextMenu(true);
    }
    return action;
}

// True for the folder itself or anything under it; a slash is added before the prefix test, so
// "/r/bc" is not counted under "/r/b" while "/r/b/x.w3g" is, and a folder that already ends in a
// slash is used as it is.
bool isSameOrBelow(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

// Works on the main window's models and state; a friend of TFormMain.
class MainMenus : public QObject {
public:
    // Parented to the main window, which owns and deletes it; both menus are built once, here.
    explicit MainMenus(TFormMain& w) : QObject(&w), w(w) {
        buildFileMenu();
        buildFolderMenu();
    }

private:
    void buildFileMenu() {
        QTreeView* list = w.VirtualExplorerListview1;
        fileMenu = new QMenu(&w);
        fileMenu->setObjectName(QStringLiteral("FileMenu"));
        watch = addAction(fileMenu, "FileWatch", QStringLiteral("&Watch replay"));
        openFolder = addAction(fileMenu, "FileOpenFolder", QStringLiteral("Open &folder"));
        fileMenu->addSeparator();
        rename = addAction(fileMenu, "FileRename", QStringLiteral("&Rename"), QKeySequence(Qt::Key_F2));
        trash = addAction(fileMenu, "FileTrash", QStringLiteral("Move to &Trash"), QKeySequence::Delete);
        fileMenu->addSeparator();
        copy = addAction(fileMenu, "FileCopy", QStringLiteral("&Copy"), QKeySequence::Copy);
        copyPath = addAction(fileMenu, "FileCopyPath", QStringLiteral("Copy &path"));
        fileMenu->addSeparator();
        fileNow = addAction(fileMenu, "FileFileNow", QStringLiteral("File &now"));

        // The keys work in the list without the menu.
        for (QAction* action : {rename, trash, copy}) {
            // Limited to the list and its children because the tree binds the same F2 and Delete
            // keys to its folder actions; without this the two sets would clash.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            list->addAction(action);
        }
        // No click or key opens the Name editor by itself; only renameFile's edit() call does.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // The enabled states follow the selection at the moment of the right-click;
            // aboutToShow refreshes them again when the menu is shown some other way.
            updateFileActions();
            fileMenu->popup(list->viewport()->mapToGlobal(pos));
        });
        connect(fileMenu, &QMenu::aboutToShow, this, &MainMenus::updateFileActions);

        // Watching reuses the list's double-click handler.
        connect(watch, &QAction::triggered, &w, &TFormMain::VirtualExplorerListview1DblClick);
        connect(openFolder, &QAction::triggered, this, [this] { openInFileManager(w.m_listFolder); });
        connect(rename, &QAction::triggered, this, &MainMenus::renameFile);
        connect(trash, &QAction::triggered, this, &MainMenus::trashFiles);
        // The selection is read when the action fires, not when the menu was built.
        connect(copy, &QAction::triggered, this, [this] { copyFiles(w.GetSelectedPaths()); });
        connect(copyPath, &QAction::triggered, this,
                [this] { QApplication::clipboard()->setText(w.GetSelectedPaths().join(u'\n')); });
        connect(fileNow, &QAction::triggered, &w, &TFormMain::ToolButton1Click);
    }

    void buildFolderMenu() {
        QTreeView* tree = w.VirtualExplorerTreeview1;
        folderMenu = new QMenu(&w);
        folderMenu->setObjectName(QStringLiteral("FolderMenu"));
        folderOpen = addAction(folderMenu, "FolderOpen", QStringLiteral("&Open in file manager"));
        folderNew = addAction(folderMenu, "FolderNew", QStringLiteral("&New folder"));
        folderMenu->addSeparator();
        folderRename =
            addAction(folderMenu, "FolderRename", QStringLiteral("&Rename"), QKeySequence(Qt::Key_F2));
        folderTrash =
            addAction(folderMenu, "FolderTrash", QStringLiteral("Move to &Trash"), QKeySequence::Delete);
        for (QAction* action : {folderRename, folderTrash}) {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            tree->addAction(action);
        }
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // A right-click on an item makes it current first, so the actions work on the clicked
        // folder; a click on empty space keeps the current item.
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
            const QModelIndex at = tree->indexAt(pos);
            if (at.isValid()) {
                tree->setCurrentIndex(at);
            }
            updateFolderActions();
            folderMenu->popup(tree->viewport()->mapToGlobal(pos));
        });
        connect(folderMenu, &QMenu::aboutToShow, this, &MainMenus::updateFolderActions);

        connect(folderOpen, &QAction::triggered, this, [this] { openInFileManager(currentFolder()); });
        connect(folderNew, &QAction::triggered, this, &MainMenus::newFolder);
        connect(folderRename, &QAction::triggered, this, &MainMenus::renameFolder);
        connect(folderTrash, &QAction::triggered, this, &MainMenus::trashFolder);
    }

    void updateFileActions() {
        const QStringList paths = w.GetSelectedPaths();
        // Watching and renaming need exactly one file: with three selected, both are off while
        // trash and both copies stay on.
        watch->setEnabled(paths.size() == 1);
        rename->setEnabled(paths.size() == 1);
        trash->setEnabled(!paths.isEmpty());
        copy->setEnabled(!paths.isEmpty());
        copyPath->setEnabled(!paths.isEmpty());
        // Filing also needs no rename to be running and a replay folder to be set.
        fileNow->setEnabled(!paths.isEmpty() && !w.RenameBusy && !w.m_replayFolder.isEmpty());
    }

    void updateFolderActions() {
        const QString folder = currentFolder();
        // With no current item, or at the tree's root, renaming and trashing are off; opening and
        // making a folder only need some folder.
        const bool isRoot = folder.isEmpty() || folder == w.m_treeRoot;
        folderOpen->setEnabled(!folder.isEmpty());
        folderNew->setEnabled(!folder.isEmpty());
        folderRename->setEnabled(!isRoot);
        folderTrash->setEnabled(!isRoot);
    }

    // The folder of the tree's current item, or empty.
    QString currentFolder() const {
        const QModelIndex current = w.VirtualExplorerTreeview1->currentIndex();
        // Empty when the tree has no current item.
        return current.isValid() ? w.m_dirModel->filePath(current) : QString();
    }

    static void openInFileManager(const QString& folder) {
        // An empty folder is ignored rather than opened.
        if (!folder.isEmpty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    }

    static void copyFiles(const QStringList& paths) {
        if (paths.isEmpty()) {
            return;
        }
        QList<QUrl> urls;
        QByteArray gnome = "copy";
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
            gnome += '\n' + urls.last().toEncoded();
        }
        auto* data = new QMimeData;
        data->setUrls(urls);
        data->setText(paths.join(u'\n'));
        // File managers of GNOME and its relatives paste these as files.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
        // The clipboard takes ownership of the mime data.
        QApplication::clipboard()->setMimeData(data);
    }

    // Renaming in place: the name typed into the Name cell goes to renameListedFile, which never
    // replaces a file of the new name.
    void renameFile() {
        // Checked again because F2 can fire without the menu; once enabled, exactly one path is
        // selected, so first() has an element.
        updateFileActions();
        if (!rename->isEnabled()) {
            return;
        }
        QTreeView* list = w.VirtualExplorerListview1;
        const int row = w.m_listModel->rowOf(w.GetSelectedPaths().first());
        const QModelIndex index = w.m_listModel->index(row, library::ReplayListModel::Name);
        list->setCurrentIndex(index);
        // The edit is committed through the model's renameRequested signal, which the library code
        // connects to renameListedFile.
        list->edit(index);
    }

    void renameFolder() {
        updateFolderActions();
        if (!folderRename->isEnabled()) {
            return;
        }
        // The rename follower is connected before the model is made writable, so the edit below is
        // already followed.
        watchRenames(w.m_dirModel);
        w.m_dirModel->setReadOnly(false);
        w.VirtualExplorerTreeview1->edit(w.VirtualExplorerTreeview1->currentIndex());
    }

    // Follows renames done by a model (once per model): the shown replay and the listed folder keep
    // pointing at what they showed.
    void watchRenames(FolderTreeModel* model) {
        // The flag on the model keeps the connection to one per model object; a model built later
        // gets its own.
        if (model->property("kestaRenames").toBool()) {
            return;
        }
        model->setProperty("kestaRenames", true);
        connect(model, &FolderTreeModel::fileRenamed, this,
                [this](const QString& folder, const QString& oldName, const QString& newName) {
                    // The old and new paths are rebuilt from the folder and both names.
                    const QString oldPath = QDir(folder).filePath(oldName);
                    const QString newPath = QDir(folder).filePath(newName);
                    if (w.currentReplayPath == oldPath) {
                        w.currentReplayPath = newPath;
                    } else if (isSameOrBelow(w.currentReplayPath, oldPath)) {
                        // A replay below a renamed folder keeps its tail: old "/r/a", new "/r/b"
                        // and "/r/a/x.w3g" give "/r/b/x.w3g".
                        w.currentReplayPath = newPath + w.currentReplayPath.mid(oldPath.size());
                    }
                    if (isSameOrBelow(w.m_listFolder, oldPath)) {
                        // showFolder also updates the bar and rescans when needed.
                        w.showFolder(newPath + w.m_listFolder.mid(oldPath.size()));
                    }
                });
    }

    void trashFiles() {
        const QStringList paths = w.GetSelectedPaths();
        if (paths.isEmpty()) {
            return;
        }
        // Five files or fewer go at once; six or more ask first, and anything but Yes cancels.
        if (paths.size() > kTrashWithoutAsking &&
            QMessageBox::question(&w, QStringLiteral("Move to Trash"),
                                  QStringLiteral("Move %1 files to the trash?").arg(paths.size())) !=
                QMessageBox::Yes) {
            return;
        }
        QStringList failed;
        QStringList moved;
        for (const QString& path : paths) {
            // Each file is tried on its own; a failure is noted by name and the rest still go.
            if (!QFile::moveToTrash(path)) {
                failed << QFileInfo(path).fileName();
                continue;
            }
            moved << path;
            if (path == w.currentReplayPath) {
                // Trashing the replay on show empties the summary.
                clearSummary();
            }
        }
        // Only the paths that really moved leave the list.
        w.m_listModel->removePaths(moved); // at once; the library's scan drops their rows too
        report(QStringLiteral("Could not move to the trash: "), failed);
    }

    void trashFolder() {
        const QString folder = currentFolder();
        // Repeated because Delete can fire without the menu.
        if (folder.isEmpty() || folder == w.m_treeRoot) {
            return;
        }
        if (QMessageBox::question(&w, QStringLiteral("Move to Trash"),
                                  QStringLiteral("Move the folder \"%1\" and everything in it to the trash?")
                                      .arg(QFileInfo(folder).fileName())) != QMessageBox::Yes) {
            return;
        }
        // The parent is taken before the move, while the folder still exists.
        const QString parent = QFileInfo(folder).path();
        if (!QFile::moveToTrash(folder)) {
            report(QStringLiteral("Could not move to the trash: "), {QFileInfo(folder).fileName()});
            return;
        }
        if (isSameOrBelow(w.currentReplayPath, folder)) {
            clearSummary();
        }
        // The parent becomes the tree's current item, so nothing points at the trashed folder.
        const QModelIndex parentItem = w.m_dirModel->index(parent);
        w.VirtualExplorerTreeview1->setCurrentIndex(parentItem);
        // The list moves up to the parent only when it showed the trashed folder or something
        // below it.
        if (isSameOrBelow(w.m_listFolder, folder)) {
            w.showFolder(parent);
        }
    }

    // A new folder in the tree's current folder, named in a small dialog first (a folder made and then
    // named in place would lose its editor when the file system's change notice arrives).
    void newFolder() {
        const QString parent = currentFolder();
        if (parent.isEmpty()) {
            return;
        }
        QString name = QStringLiteral("New folder");
        // The first free default name: "New folder", then "New folder 2", "New folder 3" and so
        // on.
        for (int n = 2; QFileInfo::exists(QDir(parent).filePath(name)); ++n) {
            name = QStringLiteral("New folder %1").arg(n);
        }
        QInputDialog ask(&w);
        ask.setObjectName(QStringLiteral("NewFolderDialog"));
        ask.setWindowTitle(QStringLiteral("New folder"));
        ask.setLabelText(QStringLiteral("Name of the new folder in %1:").arg(QFileInfo(parent).fileName()));
        ask.setTextValue(name);
        if (ask.exec() != QDialog::Accepted) {
            return;
        }
        // The typed name is trimmed and must be free before mkdir; either failure is reported with
        // that name.
        name = ask.textValue().trimmed();
        const QString path = QDir(parent).filePath(name);
        if (!ui::isFreeEntryName(QDir(parent), name) || !QDir(parent).mkdir(name)) {
            report(QStringLiteral("Could not make the folder "), {name});
            return;
        }
        QTreeView* tree = w.VirtualExplorerTreeview1;
        // The parent is expanded so the new folder can be selected in view.
        tree->expand(w.m_dirModel->index(parent));
        tree->setCurrentIndex(w.m_dirModel->index(path));
    }

    void clearSummary() {
        // Drops the current replay and its path, then empties both tables and the map image with
        // its tooltip.
        w.currentReplay.reset();
        w.currentReplayPath.clear();
        w.MainView->setRowCount(0);
        w.PlayerView->setRowCount(0);
        w.Image2->clear();
        w.Image2->setToolTip(QString());
    }

    void report(const QString& what, const QStringList& names) {
        // Nothing is shown when every name succeeded; the leading space matches the window's other
        // status texts.
        if (!names.isEmpty()) {
            w.setStatusText(u' ' + what + names.join(QStringLiteral(", ")));
        }
    }

    // The window whose models and state every action works on.
    TFormMain& w;
    // Actions and menus are created by the two build methods and owned by the window.
    QMenu* fileMenu = nullptr;
    QAction* watch = nullptr;
    QAction* openFolder = nullptr;
    QAction* rename = nullptr;
    QAction* trash = nullptr;
    QAction* copy = nullptr;
    QAction* copyPath = nullptr;
    QAction* fileNow = nullptr;
    QMenu* folderMenu = nullptr;
    QAction* folderOpen = nullptr;
    QAction* folderNew = nullptr;
    QAction* folderRename = nullptr;
    QAction* folderTrash = nullptr;
};

void TFormMain::buildContextMenus() {
    // Not kept: the window owns the menus object through its QObject parent.
    new MainMenus(*this);
}
