// The texts the auto-save shows in the status bar, the tray and on stderr.
#pragma once

#include "AutoSave.h"

#include <QString>

namespace view {

// " Saved LastReplay.w3g to " + the relative path when the pass filed a replay, a reason when
// LastReplay.w3g was left where it is or kept under its private name, empty when the status bar stays
// as it is.
QString passStatusText(const autosave::PassResult& pass);
// The same for a pass in folder, a replay folder other than the chosen one: the filed replay by its
// full path, and a LastReplay.w3g left where it is by its own.
QString passStatusText(const autosave::PassResult& pass, const QString& folder);

// A failed try of a mail: the replay's file name, the reason, and whether it is tried again.
QString mailFailureText(const QString& path, const QString& error, int tries, bool dropped);

// The watched replay folder was removed or moved away / is there again.
QString folderGoneText(const QString& folder);
QString folderBackText(const QString& folder);

} // namespace view
