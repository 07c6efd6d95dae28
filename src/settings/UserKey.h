// The per-user key that protects the stored mail password.
//
// The key is 32 random bytes. It lives in the desktop's Secret Service (through QtKeychain) when the
// session offers one, else in a key file readable by the user alone: $XDG_DATA_HOME/KESTA/key, mode
// 0600, in a folder of mode 0700. The Secret Service is only asked when a session bus is there
// (DBUS_SESSION_BUS_ADDRESS, or the bus socket in $XDG_RUNTIME_DIR) and a QCoreApplication exists;
// each request waits at most a few seconds, so programs without a session never hang on it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace settings::userkey {

inline constexpr int kKeySize = 32;

enum class Source { None, SecretService, KeyFile };

// The key file's path: $XDG_DATA_HOME/KESTA/key.
QString keyFilePath();

// True when a session bus is there to ask the Secret Service.
bool sessionBusPresent();

// Every stored key that may open a protected value: the Secret Service's first, then the key file's.
// Creates nothing.
QList<QByteArray> existingKeys();

// What is at the key file's path.
enum class KeyFileState {
    Missing, // nothing: a key file is made when one is needed
    Usable,  // a regular file of the user's holding kKeySize bytes
    Damaged, // something that cannot be used as the key (wrong size, not a regular file, not the user's)
};
KeyFileState keyFileState();

// Moves a damaged key file aside, never replacing anything: to "key.damaged-<date and time>" (with
// "-n" added when taken) in its folder. The new path, or empty when it could not be moved.
QString setAsideKeyFile();

// The key to protect a value with: the Secret Service's when it answers (created there when it has
// none), else the key file's (created when missing; a damaged one is set aside first and a new one
// made). Empty when neither can be had. where (may be null) tells which one it came from; setAside
// (may be null) receives the path a damaged key file was moved to, else stays as it is.
QByteArray keyForWriting(Source* where = nullptr, QString* setAside = nullptr);

} // namespace settings::userkey
