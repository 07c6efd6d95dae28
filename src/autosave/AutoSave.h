// The LastReplay pass: files the replay the game wrote last and forwards it by mail.
#pragma once

#include "ForwardReplay.h"
#include "Settings.h"

#include <QString>

namespace autosave {

// The file the game writes at the end of every game, in the replay folder.
inline constexpr const char* kLastReplayName = "LastReplay.w3g";

struct PassResult {
    // True when the pass got as far as trying to file a "LastReplay.w3g": the folder tree should
    // be refreshed. False when it was skipped (busy) or there was no readable file.
    bool updateTree = false;
    // The filed replay's path relative to the replay folder, and its full path; empty when nothing
    // was filed.
    QString filed;
    QString filedPath;
    // The status-bar text: " Saved LastReplay.w3g to " + filed, followed by the mail error when
    // there is one. Empty when nothing was filed: the status bar stays as it is.
    QString status;
    // Why the mail was not sent; empty when it was sent or forwarding is off.
    QString mailError;
};

// One pass, run on the thread that owns renameBusy (once per change in the replay folder):
// skipped while renameBusy is set; otherwise sets it (cleared again on every path), and when
// replayFolder/LastReplay.w3g is there, readable and a complete replay (every block the header
// counts is present and inflates), files it with naming::fileReplay and mails the filed replay with
// ForwardReplay. A replay the game is still writing is left where it is; the game's further writes
// bring another pass.
PassResult DirChanged(const Settings& s, const QString& replayFolder, bool& renameBusy,
                      const MailOptions& mail = {});

} // namespace autosave
