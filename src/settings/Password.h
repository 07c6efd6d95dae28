// The stored form of the mail password (the setting smtpPassword).
//
// The password is never stored in clear. Its stored form is binary: a random nonce followed by the
// libsodium crypto_secretbox of the password's UTF-8 bytes under the per-user key (UserKey.h). An empty
// password is stored as an empty value. A stored value that no key opens is taken to be in the older
// form of this setting: at most 128 bytes, each combined by exclusive-or with kOlderFormMask.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace settings::password {

// The mask byte of the older stored form.
inline constexpr unsigned char kOlderFormMask = 0xA7;
// The older form holds at most this many bytes.
inline constexpr int kOlderFormMaxBytes = 128;

// The stored form of clear under the per-user key (created when there is none yet; a damaged key file
// is set aside and replaced, and notices, when not null, receives what the user is told of it);
// empty for an empty password. nullopt when no key can be had, so nothing may be stored.
std::optional<QByteArray> protect(const QString& clear, QStringList* notices = nullptr);

// The clear password of a stored value: empty for an empty value; the older form when no stored key
// opens it.
QString unprotect(const QByteArray& stored);

// The same, telling apart a password that is lost: when no key opens a sealed value and the key
// file is damaged, the text is empty and lost is true (the user must enter the password again).
struct Unprotected {
    QString text;
    bool lost = false;
};
Unprotected unprotectChecked(const QByteArray& stored);

// What the user is told when the stored password is lost.
QString lostNotice();

// The building blocks, for a given key.
QByteArray seal(const QByteArray& key, const QByteArray& clear);
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& stored);
QString readOlderForm(const QByteArray& stored);
QByteArray writeOlderForm(const QString& clear);

} // namespace settings::password
