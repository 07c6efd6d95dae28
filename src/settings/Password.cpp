/*
 * Turns the mail password into its stored bytes and back. protect gets or creates the per-user key
 * through userkey and seals the UTF-8 bytes with seal. unprotectChecked tries every existing key
 * with open and falls back to readOlderForm when none of them opens the value. Byte copies of the
 * clear password are wiped with sodium_memzero once they have been used.
 */
#include "Password.h"

#include "UserKey.h"

#include <QStringDecoder>
#include <sodium.h>

namespace settings::password {

QByteArray seal(const QByteArray& key, const QByteArray& clear) {
    // A key of the wrong length, or a library that failed to start, gives an empty result, which
    // protect takes as failure.
    if (sodium_init() < 0 || key.size() != crypto_secretbox_KEYBYTES) {
        return QByteArray();
    }
    // The layout is the nonce, then the MAC and the ciphertext that crypto_secretbox_easy writes
    // after it; an 8-byte password gives 24 + 16 + 8 = 48 bytes.
    QByteArray out(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + clear.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.constData()),
                          static_cast<unsigned long long>(clear.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& stored) {
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than the nonce plus the MAC cannot be a sealed value; nullopt lets the
    // caller try the next key or the older form.
    if (sodium_init() < 0 || key.size() != crypto_secretbox_KEYBYTES || stored.size() < overhead) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(stored.constData());
    QByteArray clear(stored.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(stored.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        return std::nullopt;
    }
    return clear;
}

namespace {

// Bytes as text: UTF-8 when they are valid UTF-8, else each byte as the Latin-1 character of its value.
QString bytesToText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

QString readOlderForm(const QByteArray& stored) {
    // Bytes past the limit are ignored, so a long value read as the older form yields only its
    // first kOlderFormMaxBytes bytes.
    QByteArray bytes = stored.left(kOlderFormMaxBytes);
    for (char& c : bytes) {
        c = char(static_cast<unsigned char>(c) ^ kOlderFormMask);
    }
    return bytesToText(bytes);
}

QByteArray writeOlderForm(const QString& clear) {
    QByteArray bytes = clear.toUtf8().left(kOlderFormMaxBytes);
    for (char& c : bytes) {
        c = char(static_cast<unsigned char>(c) ^ kOlderFormMask);
    }
    return bytes;
}

QString lostNotice() {
    return QStringLiteral("The key of the stored mail password cannot be used; enter the password again "
                          "in the settings.");
}

std::optional<QByteArray> protect(const QString& clear, QStringList* notices) {
    if (clear.isEmpty()) {
        // An empty password needs no key, so no key file is read or created for it.
        return QByteArray();
    }
    QString setAside;
    const QByteArray key = userkey::keyForWriting(nullptr, &setAside);
    if (!setAside.isEmpty() && notices != nullptr) {
        notices->append(QStringLiteral("The key of the stored mail password could not be used; it was set "
                                       "aside as %1 and a new one made. A password stored before must be "
                                       "entered again.")
                            .arg(setAside));
    }
    // The notice is appended before this check, so it is reported even when the key comes back
    // empty.
    if (key.isEmpty()) {
        return std::nullopt;
    }
    QByteArray bytes = clear.toUtf8();
    QByteArray stored = seal(key, bytes);
    // The UTF-8 copy is wiped whether or not sealing succeeded.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (stored.isEmpty()) {
        return std::nullopt;
    }
    return stored;
}

QString unprotect(const QByteArray& stored) {
    return unprotectChecked(stored).text;
}

Unprotected unprotectChecked(const QByteArray& stored) {
    if (stored.isEmpty()) {
        return {};
    }
    // A wrong key fails the MAC check instead of giving garbage, so the first key that opens the
    // value is the right one.
    for (const QByteArray& key : userkey::existingKeys()) {
        if (auto clear = open(key, stored)) {
            const QString text = QString::fromUtf8(*clear);
            sodium_memzero(clear->data(), size_t(clear->size()));
            return {text, false};
        }
    }
    // A sealed value whose key file is damaged: the older form would only give noise.
    constexpr qsizetype sealedMinimum = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Only a value long enough to be sealed, together with a damaged key file, counts as lost; for
    // example, a 10-byte value is always read as the older form.
    if (stored.size() >= sealedMinimum && userkey::keyFileState() == userkey::KeyFileState::Damaged) {
        return {QString(), true};
    }
    return {readOlderForm(stored), false};
}

} // namespace settings::password
