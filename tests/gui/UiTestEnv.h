// A private world for window tests and the screenshot program: temporary HOME, XDG folders and
// settings store, and a Wine prefix whose game install folder holds a replay folder.
#pragma once

#include "Wc3Main.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

class QAbstractItemView;

namespace uitest {

class Env {
public:
    // Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, WINEPREFIX and the settings store into a
    // fresh temporary folder. With withInstall, the prefix names a game install folder that holds "replay/";
    // otherwise the prefix knows no game.
    explicit Env(bool withInstall = true);
    bool ok() const { return m_ok; }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_home; }
    QString replayFolder() const { return m_replayFolder; } // empty without an install

    // Writes a file into the replay folder (or the given folder); returns its full path.
    QString addFile(const QString& name, const QByteArray& bytes, const QString& folder = {}) const;
    // Copies a replay of the shared corpus into the replay folder; returns its full path.
    QString addCorpusReplay(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_replayFolder;
    bool m_ok = false;
};

// The folder holding the shared corpus of real replays.
QString corpusDir();

// Waits until the main window's file list shows exactly the given number of files.
bool waitForFiles(TFormMain& w, int count);
// Waits until the library scans the window asked for have ended.
bool waitForScan(TFormMain& w);
// Selects the files of the main window's file list with these full paths (clearing the selection first).
bool selectFiles(TFormMain& w, const QStringList& paths);

// Answers the next modal dialog: calls answer with it as soon as one is shown. Stops at destruction.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    ~ModalAnswerer();
    bool answered() const { return m_answered; }

private:
    QTimer m_timer;
    std::function<void(QWidget*)> m_answer;
    bool m_answered = false;
};

} // namespace uitest

// The main window's parts, for tests: each returns a reference to the member of the same name.
struct TFormMainTest {
    static auto& PlayerView(TFormMain& w) { return w.PlayerView; }
    static auto& MainView(TFormMain& w) { return w.MainView; }
    static auto& currentReplayPath(TFormMain& w) { return w.currentReplayPath; }
    static auto& currentReplay(TFormMain& w) { return w.currentReplay; }
    static auto& Image2(TFormMain& w) { return w.Image2; }
    static auto& VirtualExplorerListview1(TFormMain& w) { return w.VirtualExplorerListview1; }
    static auto& VirtualExplorerTreeview1(TFormMain& w) { return w.VirtualExplorerTreeview1; }
    static auto& PopupMenu2(TFormMain& w) { return w.PopupMenu2; }
    static auto& PopupMenu1(TFormMain& w) { return w.PopupMenu1; }
    static auto& FormPlayerLadderSearch(TFormMain& w) { return w.FormPlayerLadderSearch; }
    static auto& FormHeros(TFormMain& w) { return w.FormHeros; }
    static auto& ToolBar1(TFormMain& w) { return w.ToolBar1; }
    static auto& RenameBusy(TFormMain& w) { return w.RenameBusy; }
    static auto& TrayIcon(TFormMain& w) { return w.TrayIcon; }
    static auto& DirChangeThread(TFormMain& w) { return w.DirChangeThread; }
    static auto& otherFolders(TFormMain& w) { return w.m_otherFolders; }
    static auto& Azeroth(TFormMain& w) { return w.Azeroth; }
    static auto& Northrend(TFormMain& w) { return w.Northrend; }
    static auto& Lordaeron(TFormMain& w) { return w.Lordaeron; }
    static auto& Kalimdor(TFormMain& w) { return w.Kalimdor; }
    static auto& Panel1(TFormMain& w) { return w.Panel1; }
    static auto& ToolButton4(TFormMain& w) { return w.ToolButton4; }
    static auto& ToolButton5(TFormMain& w) { return w.ToolButton5; }
    static auto& ToolButton3(TFormMain& w) { return w.ToolButton3; }
    static auto& ToolButton6(TFormMain& w) { return w.ToolButton6; }
    static auto& ToolButton9(TFormMain& w) { return w.ToolButton9; }
    static auto& ToolButton11(TFormMain& w) { return w.ToolButton11; }
    static auto& ToolButton12(TFormMain& w) { return w.ToolButton12; }
    static auto& settings(TFormMain& w) { return w.settings; }
    static auto& StatusBar1(TFormMain& w) { return w.StatusBar1; }
    static auto& Open1(TFormMain& w) { return w.Open1; }
    static auto& Exit1(TFormMain& w) { return w.Exit1; }
    // The file list's library model, scan and watcher, and the folder the list shows.
    static auto& listModel(TFormMain& w) { return w.m_listModel; }
    static auto& libraryBar(TFormMain& w) { return w.m_libraryBar; }
    static auto& scan(TFormMain& w) { return w.m_scan; }
    static auto& scanSoon(TFormMain& w) { return w.m_libraryScanSoon; }
    static auto& libraryProgress(TFormMain& w) { return w.m_libraryProgress; }
    static auto& libraryWatcher(TFormMain& w) { return w.m_libraryWatcher; }
    static auto& listFolder(TFormMain& w) { return w.m_listFolder; }
};
