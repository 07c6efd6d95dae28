// The LastReplay pass: takes the replay the game wrote last, files it under the name its own content
// gives, and queues it for mail.
#pragma once

#include "Settings.h"

#include <QList>
#include <QString>

#include <functional>

namespace autosave {

class MailQueue;

// The file the game writes at the end of every game, in the replay folder.
inline constexpr const char* kLastReplayName = "LastReplay.w3g";

enum class PassOutcome {
    Skipped,      // the busy flag was set, or there is no replay folder
    NoReplay,     // no LastReplay.w3g, or one that cannot be opened
    NotReady,     // not a complete replay (the game may still be writing it): left where it is
    SymbolicLink, // LastReplay.w3g is a symbolic link: neither followed nor moved
    NotRegular,   // a FIFO, socket, device or folder: never opened, left where it is
    Filed,        // filed below the replay folder
    Kept,         // taken but not filed (no free or valid name, a failed move): kept under keptPath
};

struct PassResult {
    PassOutcome outcome = PassOutcome::Skipped;
    // True when the pass changed or may have changed the folder tree: it should be refreshed.
    bool updateTree = false;
    // The filed replay's path relative to the replay folder, and its full path; empty unless Filed.
    QString filed;
    QString filedPath;
    // Where a taken replay that could not be filed was kept (Kept), for the user to see.
    QString keptPath;
    // True when the filed replay was handed to the mail queue.
    bool mailQueued = false;
};

struct PassOptions {
    // Filed replays are queued here for mail when forwarding is on (smtpEnabled exactly "1").
    MailQueue* mailQueue = nullptr;
    // Called after the taken file was parsed and before it is moved, on the pass's thread: lets a
    // caller act in that window (the tests replace LastReplay.w3g there).
    std::function<void()> beforeFiling;
};

// One pass, run on the thread that owns renameBusy (once per change in the replay folder): skipped
// while renameBusy is set; otherwise sets it (cleared again on every path) and, when
// replayFolder/LastReplay.w3g is a regular file, first takes it (an atomic rename to a private name
// in the same folder, see takenFileName), then parses the taken file and, when it is a complete
// replay, files it with naming::fileReplay under the name its own content gives and queues it for mail.
// What is parsed is what is filed: a new LastReplay.w3g written meanwhile waits for the next pass.
// A taken file that is not a complete replay (the game may still be writing it) goes back to its
// name unchanged and is not taken again until it changes. Nothing blocks: a symbolic link, FIFO,
// socket or device is never opened or moved. Mail is never waited for.
PassResult fileLastReplay(const Settings& s, const QString& replayFolder, bool& renameBusy,
                          const PassOptions& options = {});

// Files the replays that an earlier run took but did not file (it ended between the take and the
// move): every taken file in replayFolder whose process is gone is taken again and filed as above.
// Called once when watching starts. Skipped while renameBusy is set.
QList<PassResult> fileTakenReplays(const Settings& s, const QString& replayFolder, bool& renameBusy,
                                   const PassOptions& options = {});

// The private name a pass gives LastReplay.w3g while it files it: ".LastReplay.<pid>.<n>.taken".
QString takenFileName(qint64 pid, quint64 n);
// Whether name is such a name; pid receives the process that took it.
bool isTakenFileName(const QString& name, qint64* pid = nullptr);

} // namespace autosave
