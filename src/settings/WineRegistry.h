// Reading the game's registry values from a Wine prefix, and Windows paths as paths inside the prefix.
//
// Wine keeps the current user's registry branch in the text file user.reg at the top of the prefix:
//
//     [Software\\Blizzard Entertainment\\Warcraft III] 1700000000
//     #time=1d9b2f0c3a4e5f6
//     "InstallPath"="C:\\Program Files\\Warcraft III"
//     "Flags"=dword:00000001
//
// Key and value names are compared in any letter case, as Windows does. Only plain strings ("...")
// are read; other value types are skipped. Nothing here ever writes to the prefix.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings::wine {

// The Wine prefix in use: $WINEPREFIX when set, else ~/.wine.
QString prefix();

// The most bytes of a registry file that are read (real user.reg files are a few megabytes).
inline constexpr qint64 kMaxRegistryFileBytes = 64 * 1024 * 1024;

// The contents of a registry file. nullopt when it is missing, not a regular file (a FIFO, socket or
// device is refused without waiting on it), larger than kMaxRegistryFileBytes or unreadable.
std::optional<QByteArray> readRegistryFile(const QString& path);

// The plain string value valueName of the key keyPath ("Software\\A\\B" with single backslashes) in
// the contents of a registry file in Wine's format; nullopt when the key or the value is missing or
// the value is not a plain string.
std::optional<QString> readStringValue(const QByteArray& regFile, const QString& keyPath,
                                       const QString& valueName);

// The entry of folder dir named name: exactly when it exists so, else the first (in name order) whose
// name matches in any letter case. Empty when there is none.
QString findEntry(const QString& dir, const QString& name);

// The path inside prefix of a Windows path "X:\\a\\b": through prefix/dosdevices/x:, each component
// matched in any letter case when it does not exist as written. Empty when the path has no drive
// letter or the drive is not mapped. Components that do not exist are kept as written.
QString toUnixPath(const QString& prefix, const QString& windowsPath);

// The Windows form of a path here, as a program running in prefix sees it, found the way Wine finds
// it: the deepest folder of the path (as written) that is the root of a drive of prefix/dosdevices
// (compared after following links; the first drive in name order among equals), followed by the rest
// of the path as written; without such a folder, Z: (which Wine maps to the root) and the absolute
// path. A prefix without dosdevices maps drive_c to C:. Empty for a relative path.
QString toWindowsPath(const QString& prefix, const QString& unixPath);

} // namespace settings::wine
