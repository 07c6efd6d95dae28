// Loading and saving the settings, the install path of the game, and the replay folder.
//
// The store is QSettings(NativeFormat, UserScope, "Marvek", "KESTA"): $XDG_CONFIG_HOME/Marvek/KESTA.conf
// on Linux. The GUI, kesta-cli and the tests share these functions.
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

namespace settings {

// The four gateways, in menu order; the first is the default.
const QStringList& gatewayNames();

// Fills every field of s with the stored values and their defaults, and gateway with the stored
// gateway when it names one of the four exactly (else "Lordaeron").
void LoadSettings(Settings& s, QString& gateway);
// Writes the gateway, every setting and the run-at-start-up entry.
void SaveSettings(const Settings& s, const QString& gateway);
void SaveGateway(const QString& gateway);

// The game's install folder as a path here (inside the Wine prefix), or empty. Read once per run.
QString InstallPath();
// Forgets the install path read so far (for tests that change the Wine prefix).
void resetInstallPathForTests();

// The replay folder in use: genReplayFolder when set, else InstallPath() + "/replay" (empty when the
// install path is unknown).
QString replayFolder(const Settings& s);
// Replay folders of the later clients that exist in the Wine prefix, the classic one first.
QStringList replayFolderCandidates();

} // namespace settings
