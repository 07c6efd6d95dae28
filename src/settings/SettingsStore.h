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

// One field of Settings and the name of its stored value (the field's own name).
struct SettingField {
    const char* name;
    QString Settings::*member;
};
// Every field: the eighteen in the order of the table of settings, then genReplayFolder,
// genLadderHost and genGameCommand.
const std::vector<SettingField>& settingFields();

// The defaults of the fields that have one.
inline constexpr const char* kDefaultLadderHost = "classic.battle.net";
inline constexpr const char* kDefaultGameCommand = "wine war3.exe";

// The four gateways, in menu order; the first is the default.
const QStringList& gatewayNames();

// Fills every field of s with the stored values and their defaults, and gateway with the stored
// gateway when it names one of the four exactly (else "Lordaeron").
void LoadSettings(Settings& s, QString& gateway);
// Writes the gateway, every setting and the run-at-start-up entry. Returns false when something
// could not be written: the store, the autostart entry, or the password (when no key can be had
// for it, the stored password is left as it was rather than written in clear).
bool SaveSettings(const Settings& s, const QString& gateway);
// Writes the gateway: its name when it is one of the four, else empty text.
void SaveGateway(const QString& gateway);

// The game's install folder as a path here (inside the Wine prefix), or empty. Read once per run.
QString InstallPath();
// Forgets the install path read so far (for tests that change the Wine prefix).
void resetInstallPathForTests();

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

} // namespace settings
