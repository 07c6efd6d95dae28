// Starting the game so that it plays a replay.
//
// The command is the setting genGameCommand (for example "wine war3.exe"), split into a program and
// its arguments the way a shell would split words but without running one. The game is started
// detached, in the install folder, with "-loadfile" and the replay's path as the game sees it: when
// the command runs Wine, the Windows form of the path (the drive of the Wine prefix that holds it,
// else Z:).
//
// Wiring from the main window (VirtualExplorerListview1DblClick, Space or Enter in the file list):
//     if (!path.isEmpty()) view::launchGame(path, m_settings, settings::InstallPath());
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

namespace view {

struct GameCommand {
    QString program;       // empty when the command holds no word
    QStringList arguments; // the command's own arguments, then "-loadfile" and the path
    QString workingFolder; // the install folder (empty: the current folder)
};

// Whether a split command runs its program through Wine (a word naming wine, wine64 and the like).
bool commandRunsWine(const QStringList& words);

// The Windows form of a path here, for programs run by Wine: the longest drive mapping of the Wine
// prefix ($WINEPREFIX, else ~/.wine) that holds the path, else drive Z: with the absolute path.
QString winePathOf(const QString& path);

// The program, arguments and working folder that launchGame starts.
GameCommand gameCommand(const QString& replayPath, const Settings& settings, const QString& installPath);

// Starts the game on the replay. Returns whether the process was started; nothing is shown either way.
bool launchGame(const QString& replayPath, const Settings& settings, const QString& installPath);

} // namespace view
