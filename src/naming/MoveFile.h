// The file-system steps of filing: a move that never replaces an existing file.
#pragma once

#include <QString>

namespace naming {

enum class MoveResult {
    Moved,        // the file is at the target and gone from its old place
    TargetExists, // the target name was taken; nothing changed
    Failed,       // any other failure; the source is where it was
};

// Moves the file from to the path to, atomically failing when to exists (also when another process
// creates it at the same moment). Across file systems the file is copied (contents, permissions and
// times, see copyAndRemove), and the source is removed only once the copy is complete.
MoveResult moveNoReplace(const QString& from, const QString& to);

// The copy step of moveNoReplace, on its own: copies from into a new temporary file in the folder
// of to (named kCopyPrefix + owner's process id + "-" + random letters), flushes it to disk, moves it
// to the name to with the no-replace rule, and only then removes from. The name to never holds a
// partial file: a failure removes the temporary and leaves from untouched, and a crash leaves at most
// the temporary, which removeStaleCopies clears.
MoveResult copyAndRemove(const QString& from, const QString& to);

// The start of the name of copyAndRemove's temporary files (hidden, and not ending in ".w3g").
inline constexpr const char* kCopyPrefix = ".kesta-copy-";

// Removes the temporaries that copies into folder left behind: those whose owning process is gone,
// and any older than an hour. A copy that is running keeps its file. Returns how many were removed.
int removeStaleCopies(const QString& folder);

// Whether a directory entry named path exists (a dangling symbolic link counts).
bool pathTaken(const QString& path);

} // namespace naming
