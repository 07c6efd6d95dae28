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
// times) into a newly created target, and the source is removed only once the copy is complete.
MoveResult moveNoReplace(const QString& from, const QString& to);

// The copy step of moveNoReplace, on its own: creates to exclusively, copies from into it, then
// removes from. Any failure removes the partial copy and leaves from untouched.
MoveResult copyAndRemove(const QString& from, const QString& to);

// Whether a directory entry named path exists (a dangling symbolic link counts).
bool pathTaken(const QString& path);

} // namespace naming
