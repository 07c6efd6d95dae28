// Starting the program with the desktop session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/KESTA.desktop, whose Exec starts the running KESTA executable with the
// argument "--minimized" (which starts it in the tray).
#pragma once

#include <QString>

namespace settings::autostart {

QString entryPath();

// The real path of the running executable.
QString runningExecutable();

// An argument quoted for the Exec key of a desktop entry, as the Desktop Entry format requires:
// inside double quotes, with '"', '`', '$' and '\' escaped by a backslash, '%' doubled, and then the
// string escapes of the format applied (a backslash doubled, newline, tab, return).
QString quoteExecArgument(const QString& argument);

// Writes the entry for executable (atomically); false when it could not be written.
bool writeEntry(const QString& executable);
// Removes the entry; a missing entry is not an error. False when it is there and stays.
bool removeEntry();

} // namespace settings::autostart
