// Starting the game so that it plays a replay.
//
// With the setting genGameCommand at its default ("wine war3.exe", or empty), the game is the client
// of the Wine prefix where the replay was found: the replay's folder is one of the game's replay
// folders (findReplayFolders) in some prefix, and that prefix's client is run by Wine with
// WINEPREFIX set to it. A replay elsewhere is played by the client of the prefix in use ($WINEPREFIX,
// else ~/.wine), else by the first client of any prefix. Clients and their arguments:
//
//   <game>/war3.exe, <game>/Warcraft III.exe          classic     -loadfile <replay>
//   <game>/x86_64/Warcraft III.exe, x86/...            1.29-1.31   -loadfile <replay>
//   <game>/_retail_/x86_64/Warcraft III.exe            later       -launch -loadfile <replay>
//
// where <game> is the install path of the prefix's user.reg, or C:\Program Files (x86)\Warcraft III
// or C:\Program Files\Warcraft III. A replay of a later client's account folder prefers the later
// client, any other replay the classic one. The replay and the executable are given in their
// Windows form, and the game starts in its executable's folder.
//
// Any other genGameCommand is the user's own: it is split into a program and its arguments the way a
// shell splits words (without running one), followed by "-loadfile" and the replay's path (its
// Windows form, in the prefix in use, when the command runs Wine); it starts in the install folder.
//
// Nothing here goes through a shell: the program gets its arguments as a list.
#pragma once

#include "Settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace view {

// The setting's default, which means "the client found for the replay".
inline constexpr const char* kDefaultGameCommand = "wine war3.exe";

// A game client installed in a Wine prefix.
struct GameClient {
    QString prefix;     // the Wine prefix
    QString executable; // the game's executable, as a path here
    bool later = false; // the later client, which takes "-launch" before "-loadfile"
};

struct GameCommand {
    QString program;       // empty when the game cannot be started (error says why)
    QStringList arguments; // the command's own arguments, then "-loadfile" and the path
    QString workingFolder; // the game's folder (empty: the current folder)
    QString winePrefix;    // set as WINEPREFIX for the game; empty: the environment's own
    QString error;         // why the game cannot be started, for the user; empty when it can
};

// Whether a split command runs its program through Wine (a word naming wine, wine64 and the like).
bool commandRunsWine(const QStringList& words);

// The Windows form of a path here, for programs run by Wine in the prefix in use ($WINEPREFIX, else
// ~/.wine), as Wine itself forms it (settings::wine::toWindowsPath).
QString winePathOf(const QString& path);

// The clients installed in prefix, the later first when preferLater, else the classic ones first.
// installPath is the prefix's classic install path when known (else read from its user.reg).
QList<GameClient> clientsIn(const QString& prefix, bool preferLater, const QString& installPath = QString());

// The client that plays the replay, for the user whose home is home; nullopt when no prefix holds one.
std::optional<GameClient> findClient(const QString& replayPath, const QString& home);

// The program, arguments, working folder and prefix that launchGame starts, or the reason it cannot.
GameCommand gameCommand(const QString& replayPath, const Settings& settings, const QString& installPath);

// Starts the game on the replay, detached. Returns why it could not be started, for a message box;
// empty when it was started.
QString launchGame(const QString& replayPath, const Settings& settings, const QString& installPath);

} // namespace view
