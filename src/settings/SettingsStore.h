// Loading and saving the settings, the install path of the game, and the replay folder.
//
// The store is QSettings(NativeFormat, UserScope, "Marvek", "KESTA"): $XDG_CONFIG_HOME/Marvek/KESTA.conf
// on Linux. The GUI, kesta-cli and the tests share these functions.
//
// Every setting is a string value named like its field; a value of another type reads as absent.
// smtpPassword is the exception: a binary value holding the protected form (Password.h).
#pragma once

#include "Settings.h"
#include "WinePrefixes.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSettings;

namespace settings {

// The store's owner and program names.
inline constexpr const char* kCompanyName = "Marvek";
inline constexpr const char* kProgramTitle = "KESTA";

// The program's store (a new QSettings object on it).
std::unique_ptr<QSettings> openStore();

// How a setting is read from its stored value.
enum class SettingKind {
    Text,      // the stored text as it is; absent reads as empty
    Defaulted, // empty text or exactly "0" reads as the default
    Switch,    // "0" or "1": its default unless stored exactly as the other
    Password,  // a binary value holding the protected form (Password.h)
};

// One setting: the name of its stored value (the field's own name), its field, kind and default.
struct SettingField {
    const char* name;
    QString Settings::*member;
    SettingKind kind;
    const char* defaultValue;
};
// Every setting: the eighteen in the order of the table of settings, then genReplayFolder,
// genLadderHost, genGameCommand and genSaveAllAccounts. Loading, saving, the defaults and `kesta-cli
// settings` all follow this table.
const std::vector<SettingField>& settingFields();

// The settings a new user starts with (every field its default).
Settings defaultSettings();

// The store's file: $XDG_CONFIG_HOME/Marvek/KESTA.conf.
QString storeFilePath();
// Whether the store can be read without blocking: its file is missing or a regular file. A FIFO,
// socket or device in its place is refused (reason, when not null, says so).
bool storeFileUsable(QString* reason = nullptr);

// The four gateways, in menu order; the first is the default.
const QStringList& gatewayNames();

// Fills every field of s with the stored values and their defaults, and gateway with the stored
// gateway when it names one of the four exactly (else "Lordaeron"). A text value written by hand
// with an unquoted comma (which the store reads as a list) is joined back with ", ". notices (may
// be null) receives what the user should be told: a store that is not a regular file (the defaults
// are used), a stored password that can no longer be read.
void readStore(Settings& s, QString& gateway, QStringList* notices = nullptr);
// Writes the gateway, every setting and the run-at-start-up entry. Returns false when something
// could not be written: the store, the autostart entry, or the password (when no key can be had
// for it, the stored password is left as it was rather than written in clear). notices (may be
// null) receives what the user should be told (a damaged key that was set aside and replaced).
bool writeStore(const Settings& s, const QString& gateway, QStringList* notices = nullptr);
// Writes the gateway: its name when it is one of the four, else empty text.
void writeGateway(const QString& gateway);

// The game's install folder as a path here (inside the Wine prefix), or empty. Read once per run (once
// per Wine prefix, should the prefix in use change).
QString InstallPath();

// The replay folder in use: genReplayFolder when set, else InstallPath() + "/replay" (empty when the
// install path is unknown).
QString replayFolder(const Settings& s);
// Replay folders to choose from, found in every Wine prefix of the user (wine::findReplayFolders):
// per prefix, the classic install folder's replay (except in the prefix in use, where it is the
// default), then <user>/Documents/Warcraft III/Replay for every user (also under "My Documents"),
// then <user>/Documents/Warcraft III/BattleNet/<account>/Replays for every account.
QList<wine::ReplayFolderCandidate> replayFolderChoices();
// The folders of replayFolderChoices().
QStringList replayFolderCandidates();

// The further library folders of genLibraryFolders (one per line; blank lines and repeats skipped),
// and the setting made from a list of them (a folder whose name holds a line break is left out).
QStringList libraryFolders(const Settings& s);
void setLibraryFolders(Settings& s, const QStringList& folders);

} // namespace settings
