// Finding the game in every Wine prefix of this user.
//
// Players run the game through plain Wine, Lutris, Steam's Proton, Bottles or PlayOnLinux, each of
// which keeps its own prefixes:
//
//   $WINEPREFIX, ~/.wine                       plain Wine
//   ~/.config/lutris/games/*.yml (game.prefix)  Lutris, and its default ~/Games/*
//   <library>/steamapps/compatdata/*/pfx        Proton, for every library in libraryfolders.vdf
//   ~/.local/share/bottles/bottles/*            Bottles (and the same below its Flatpak's data)
//   ~/.PlayOnLinux/wineprefix/*                 PlayOnLinux
//
// In each prefix the game leaves its replays in the classic install folder's "replay" (the install
// path from user.reg), in Documents/Warcraft III/Replay (the clients of 1.28 to 1.31), and in
// Documents/Warcraft III/BattleNet/<account>/Replays (1.32 and later, one folder per account; old
// prefixes say "My Documents"). Nothing here writes anywhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace settings::wine {

// One Wine prefix and where it was found.
struct WinePrefix {
    QString path;   // the prefix folder (holding drive_c, user.reg)
    QString source; // "WINEPREFIX", "Wine", "Lutris", "Steam", "Bottles" or "PlayOnLinux"
    QString name;   // the game, bottle or Steam app id it belongs to; empty for plain Wine
};

// A replay folder the game writes to, in a prefix.
struct ReplayFolderCandidate {
    QString folder;      // the replay folder itself
    QString kind;        // "install" (<InstallPath>/replay), "documents" (Documents/.../Replay) or
                         // "account" (Documents/.../BattleNet/<account>/Replays)
    QString account;     // the account folder's name for "account", else empty
    QString installPath; // the classic install path of the prefix (from user.reg), or empty
    WinePrefix prefix;
};

// Every prefix of the user whose home is home, each once (the same folder reached twice, through
// a link or two configurations, is listed where it is first found), in this order: $WINEPREFIX,
// ~/.wine, Lutris, Steam, Bottles, PlayOnLinux; within a source in name order. Only folders that
// look like prefixes (holding drive_c or user.reg) are listed. XDG_CONFIG_HOME and XDG_DATA_HOME
// are honoured where those programs honour them.
QList<WinePrefix> findPrefixes(const QString& home);

// Every replay folder that exists in every prefix of findPrefixes(home), per prefix in this order:
// the install folder's replay, the documents' Replay folders, the accounts' Replays folders.
QList<ReplayFolderCandidate> findReplayFolders(const QString& home);

// The replay folders of the later clients in one prefix: every user's Documents (or My Documents)
// Warcraft III/Replay, then every BattleNet/<account>/Replays; each folder once.
QStringList documentsReplayFolders(const QString& prefix);

// The classic install path of the game in prefix, as a path here; empty when user.reg does not
// name one.
QString installPathIn(const QString& prefix);

// The prefix a Lutris game configuration names (its game section's "prefix"), with a leading "~"
// replaced by home; empty when it names none.
QString lutrisPrefix(const QByteArray& yml, const QString& home);

// The library folders listed in a Steam libraryfolders.vdf (the current form, "path" inside each
// numbered entry, and the old one, the numbered entry's value itself), in file order.
QStringList steamLibraries(const QByteArray& vdf);

} // namespace settings::wine
