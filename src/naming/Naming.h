// Filing replays: the names built from the templates, and the move into the filed-replay tree.
#pragma once

#include "Settings.h"
#include "Wc3Info.h"

#include <QString>

struct FileNameResult {
    QString category; // e.g. "bnet", "custom"
    QString matchup;  // e.g. "1v1"
    QString fileName; // without extension
};

// The category, matchup and file name the templates give for a parsed replay.
FileNameResult BuildFileName(const Wc3Info& info, const Settings& s);

namespace naming {

// Files the replay at path below replayFolder: category/matchup/fileName.w3g, or fileName~n.w3g at the
// first free n. Returns the path relative to replayFolder ("bnet/1v1/name.w3g"), or "0" when the file
// was not filed (not a replay, a name that would leave its folder, a failed move).
// With dryRun nothing is moved or created; taken (may be null) holds names that earlier dry-run
// filings of the same run would take, and receives this one's.
QString Rename(const QString& path, const Settings& s, const QString& replayFolder, bool dryRun = false,
               QStringList* taken = nullptr);

} // namespace naming
