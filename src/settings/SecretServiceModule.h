// The Secret Service as a module loaded on first use: QtKeychain and D-Bus are only mapped into a
// process that asks the Secret Service for the key, not into every start of kesta-cli.
//
// The module exports two C functions (see SecretServiceModule.cpp):
//   int kesta_secret_read(char* out, int capacity)  bytes read (> 0), 0 when there is no entry,
//                                                   -1 when the Secret Service did not answer
//   int kesta_secret_write(const char* data, int size)  1 when stored, 0 when not
// Both need a QCoreApplication and wait at most a few seconds.
#pragma once

#include <QByteArray>

namespace settings::secretservice {

enum class Answer { Ok, NotFound, Unavailable };

// The entry's bytes in value; Unavailable also when the module cannot be loaded.
Answer read(QByteArray& value);
bool write(const QByteArray& value);

} // namespace settings::secretservice
