// The main window: the folder tree and file list of replays, the summary of the selected replay,
// the toolbar commands, and the tray icon.
#pragma once

#include "Settings.h"
#include "SummaryRows.h"
#include "Wc3Info.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <memory>

class QAction;
class QProgressDialog;
namespace library {
class CatalogueFollower;
class FilingJob;
struct FilingOutcome;
} // namespace library
namespace ui {
class ElidedLabel;
}
class SingleInstance;
class TDirChange;
namespace autosave {
class FolderWatchSet;
class MailQueue;
} // namespace autosave
class TFormHeros;
class TFormPlayerLadderSearch;
class LibraryBar;
class LibraryProgress;
namespace library {
class BackgroundScan;
class ReplayListModel;
} // namespace library
class FolderTreeModel;
class QFileSystemWatcher;
class QTimer;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeView;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Shows the window at start-up. With minimised (any command-line argument) only the tray icon is
    // shown; where the desktop has no tray, the window is shown minimised instead.
    void showAtStart(bool minimised);
    // Shows the window on the folder of the replay at path with the file selected and its summary
    // shown (Wc3MainOpen.cpp); a later start's hand-over through instance does the same.
    void openReplayFile(const QString& path);
    void acceptHandOvers(SingleInstance& instance);
    // The context menus of the folder tree and the file list (Wc3MainMenus.cpp).
    void buildContextMenus();
    friend class MainMenus;

    // Files one replay below the replay folder; the path relative to it, or "0" (see naming::fileReplay).
    QString Rename(const QString& path);
    // Reading and writing the settings store (the settings dialog calls SaveSettings after its OK).
    void LoadSettings();
    void SaveSettings();
    void SaveGateway();

    // The replay folder in use (filed replays go below it); empty when it is unknown. The settings
    // dialog may change it at run time: setReplayFolder re-roots the folder tree too.
    QString replayFolder() const { return m_replayFolder; }
    void setReplayFolder(const QString& folder);
    // The folder the tree is rooted at: the replay folder when it exists, else the home folder.
    QString treeRoot() const { return m_treeRoot; }

    // The current gateway: the name of the gateway menu's default item.
    QString gateway() const;
    void setGateway(const QString& name);

    // Full paths of the file list's selected files, in list order.
    QStringList GetSelectedPaths() const;
    // The slot entry a PlayerView row stands for (null for a row out of range).
    const SlotEntry* playerRowEntry(int row) const;
    // The slot entry of the selected PlayerView row, or null.
    const SlotEntry* selectedSlotEntry() const;
    // The text of the status bar's panel.
    QString statusText() const;
    void setStatusText(const QString& text);

    bool trayAvailable() const;

    // The ladder dialog and the hero usage window live for the whole run, hidden until asked for.
    void createSecondaryWindows();

    // Looks up the ladder page of the selected player row's player on a gateway.
    void showPlayer(const QString& gateway);
    // Fills and shows the hero usage window for the selected player row.
    void showHeros();

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void MyMinimize();
    void MyRestore();
    void YNCallBack(QSystemTrayIcon::ActivationReason reason);
    void Open1Click();
    void Exit1Click();
    void ControlMouseMove(QWidget* sender);

    void ToolButton1Click();  // rename the selected replays
    void ToolButton6Click();  // settings dialog
    void ToolButton12Click(); // refresh the tree and the list
    void ToolButton3Click();  // About box
    void ToolButton5Click();  // actions window
    void ToolButton9Click();  // chat window
    void ToolButton11Click(); // ladder dialog

    void VirtualExplorerListview1Change();
    void VirtualExplorerListview1DblClick();
    void VirtualExplorerListview1KeyPress(int key);
    void PlayerViewDblClick();
    void PlayerViewKeyPress(int key);
    void PlayerViewSelectItem();
    void LordaeronClick(QAction* item);
    // The gateway menu's "W3Champions": the selected player's W3Champions profile (names with a
    // BattleTag only; the item is enabled for those when the menu opens).
    void W3ChampionsClick();
    // One pass of the auto-save, handed over by the replay-folder watcher.
    void DirChanged();
    // One pass of the auto-save in another account's replay folder ("Save replays of every account").
    void OtherFolderChanged(const QString& folder);

Q_SIGNALS:
    // The replay catalogue changed under the list: the rename command moved replays (at most every
    // 250 ms while it runs, and at its end) or the auto-save added one. A list over the catalogue
    // reloads its rows.
    void catalogueChanged();

public:
    void showSummary(const Wc3Info& info);
    void addInfoRow(const QString& key, const QString& value);
    void addPlayerRow(const view::PlayerRow& row);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tests reach the window's parts through this accessor (or findChild by object name).
    friend struct TFormMainTest;

    // The ladder dialog and the hero usage window, created hidden by createSecondaryWindows.
    TFormPlayerLadderSearch* FormPlayerLadderSearch = nullptr;
    TFormHeros* FormHeros = nullptr;
    // The replay-folder watcher (null when the folder cannot be watched).
    TDirChange* DirChangeThread = nullptr;

    // Program-wide state of the run.
    Settings settings;
    std::unique_ptr<Wc3Info> currentReplay;
    QString currentReplayPath;
    bool RenameBusy = false;

    // Controls, each also named by its objectName.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton3 = nullptr;  // rename
    QToolButton* ToolButton6 = nullptr;  // settings
    QToolButton* ToolButton12 = nullptr; // refresh
    QToolButton* ToolButton4 = nullptr;  // About
    QToolButton* ToolButton5 = nullptr;  // actions
    QToolButton* ToolButton9 = nullptr;  // chat
    QToolButton* ToolButton11 = nullptr; // ladder
    QTreeView* VirtualExplorerTreeview1 = nullptr;
    QTreeView* VirtualExplorerListview1 = nullptr;
    QFrame* Panel1 = nullptr; // the black frame around the map picture
    QLabel* Image2 = nullptr;
    QTableWidget* MainView = nullptr;
    QTableWidget* PlayerView = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr; // tray menu
    QAction* Open1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* PopupMenu2 = nullptr; // gateway menu
    QAction* Lordaeron = nullptr;
    QAction* Azeroth = nullptr;
    QAction* Northrend = nullptr;
    QAction* Kalimdor = nullptr;
    QAction* W3Champions = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    void buildToolBar();
    void buildViews();
    void buildMenus();
    void buildModels();
    void rootTree();
    void showFolder(const QString& folder);
    void treeCurrentChanged(const QModelIndex& current);
    void startWatcher();
    void stopWatcher();
    void showAutoSaveProblem(const QString& text);
    // The watch of every other account's replay folder: started when the settings ask for it (again
    // when the chosen folder changes), stopped otherwise.
    void startOtherFolders();
    void stopOtherFolders();
    // The rename command's filing, on a worker thread with a progress dialog (Wc3MainCommands.cpp).
    void startFiling(const QStringList& paths);
    // The file list's rows follow the files filing moved.
    void followFiling(const QVector<library::FilingOutcome>& outcomes);
    void filingFinished(int filed);
    // The rename is over (answered No, or filed): the auto-save passes it held back run now.
    void renameEnded();
    // The auto-save's filed replay goes into the catalogue (Wc3MainWatcher.cpp).
    void catalogueFollowsPass(const QString& filedPath);

    QString m_replayFolder;
    QString m_treeRoot;
    QString m_listFolder;
    QList<QPixmap> m_images; // ImageList2
    FolderTreeModel* m_dirModel = nullptr;

    // The file list over the replay library (Wc3MainLibrary.cpp): the catalogue's rows in a model,
    // kept up to date by a background scan of the library folders (and of the listed folder when it
    // lies outside them), which a watcher of those folders starts again after every change.
    QWidget* buildLibrary();
    // The replay folder and the further library folders in use, as clean absolute paths.
    QStringList libraryFolders() const;
    // Asks for a scan (it starts once the window is back in its event loop); with reload the list
    // takes every row of the catalogue again first.
    void scanLibrary(bool reload = false);
    void startLibraryScan();
    // The listed folder when it lies outside the library folders (the scan reads its files then).
    QStringList flatFolders(const QStringList& folders) const;
    // Watches the folders a scan walked (the library folders and their subfolders).
    void watchLibraryFolders(const QStringList& folders);
    // The list shows path at once, before a scan has read it (a file opened from outside).
    void showListedFile(const QString& path);
    // Renames a listed file in its folder (never over another file); the list and summary follow.
    void renameListedFile(const QString& path, const QString& newName);
    library::ReplayListModel* m_listModel = nullptr;
    LibraryBar* m_libraryBar = nullptr;
    library::BackgroundScan* m_scan = nullptr;
    LibraryProgress* m_libraryProgress = nullptr;
    QFileSystemWatcher* m_libraryWatcher = nullptr;
    QTimer* m_libraryChanged = nullptr; // a short wait gathers a burst of changes into one scan
    QTimer* m_librarySettled = nullptr; // one more scan once a burst is over (files written slowly)
    QTimer* m_libraryScanSoon = nullptr;
    bool m_scanReload = false;
    QStringList m_scanFolders; // what the last scan was asked to read
    QStringList m_scanFlatFolders;
    ui::ElidedLabel* m_statusPanel = nullptr;
    std::unique_ptr<autosave::MailQueue> m_mail; // mails filed replays in the background
    bool m_trayStatusNotifier = false;           // clicks on the tray icon come as single activations
    QList<QPointer<QWidget>> m_hiddenWithMain;   // the secondary windows the last minimise hid
    bool m_destroyed = false;

    // The other accounts' replay folders ("Save replays of every account"), or null; and the chosen
    // folder they were found beside.
    autosave::FolderWatchSet* m_otherFolders = nullptr;
    QString m_otherFoldersBeside;
    library::FilingJob* m_filing = nullptr;           // the running rename, or null
    QProgressDialog* m_filingProgress = nullptr;      // its progress and Cancel
    library::CatalogueFollower* m_follower = nullptr; // the auto-save's replays into the catalogue
};
