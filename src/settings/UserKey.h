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

// The key to protect a value with: the Secret Service's when it answers (created there when it has
// none), else the key file's (created when missing). Empty when neither can be had. where (may be
// null) tells which one it came from.
QByteArray keyForWriting(Source* where = nullptr);

} // namespace settings::userkey
