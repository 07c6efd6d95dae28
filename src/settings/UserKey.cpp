/*
 * Finds or makes the per-user key, trying the Secret Service first and falling back to the key
 * file. The Secret Service is used only when a session bus and a QCoreApplication both exist.
 * keyForWriting asks it for a key and stores a fresh random one there when it has none. Failing
 * that, it reads the key file, moves a damaged one aside and creates a new one through a temporary
 * file that is hard-linked into place. existingKeys only reads both sources, the Secret Service
 * key first, and creates nothing. The key file is accepted only as a regular file of the current
 * user holding exactly kKeySize bytes; anything else reads as no key.
 */
#include "UserKey.h"

#include "SecretServiceModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings::userkey {

namespace {

bool secretServiceUsable() {
    // When either condition fails, every caller here skips the Secret Service and goes straight to
    // the key file.
    return QCoreApplication::instance() != nullptr && sessionBusPresent();
}

QString keyFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KESTA");
}

using secretservice::Answer;

Answer readSecretService(QByteArray& key) {
    const Answer answer = secretservice::read(key);
    // A stored value of the wrong length counts as NotFound, so keyForWriting overwrites it with a
    // fresh key instead of using it.
    if (answer == Answer::Ok && key.size() != kKeySize) {
        return Answer::NotFound; // something else under our name: replace it
    }
    return answer;
}

bool writeSecretService(const QByteArray& key) {
    return secretservice::write(key);
}

QByteArray readKeyFile() {
    const QByteArray path = QFile::encodeName(keyFilePath());
    // Without blocking: a FIFO or device in the key's place is refused by the checks below.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return QByteArray();
    }
    QByteArray key;
    struct stat st {};
    // Only a regular file owned by this user whose size is exactly kKeySize is read. A wrong size,
    // another owner or a non-file leaves key empty, which keyFileState then reports as Damaged.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size == kKeySize) {
        // Any group or other permission bits are dropped to 0600 before the key is read.
        if ((st.st_mode & 077) != 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR); // keep it the user's alone
        }
        key.resize(kKeySize);
        qsizetype got = 0;
        // Reads until all kKeySize bytes have arrived and retries after a signal interruption; end
        // of file or an error stops the loop early.
        while (got < kKeySize) {
            const ssize_t n = ::read(fd, key.data() + got, size_t(kKeySize - got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += n;
        }
        // A short read yields an empty key, never a partial one.
        if (got != kKeySize) {
            key.clear();
        }
    }
    ::close(fd);
    return key;
}

// Loops because write may store fewer bytes than asked. EINTR retries; any other error returns
// false.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Creates the key file, never replacing one that another process wrote meanwhile.
QByteArray createKeyFile() {
    const QString folder = keyFolder();
    const QByteArray folderName = QFile::encodeName(folder);
    // Only the parent folders are made here. The key folder itself is made by mkdir so it has mode
    // 0700 from the start, and EEXIST is allowed so an existing folder is reused.
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(folderName.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QByteArray();
    }
    struct stat st {};
    // lstat, not stat: a symbolic link in the folder's place, a non-folder or another user's
    // folder makes creation fail.
    if (::lstat(folderName.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return QByteArray();
    }
    if ((st.st_mode & 077) != 0) {
        ::chmod(folderName.constData(), S_IRWXU);
    }
    // The key is written under a unique temporary name in the same folder first, so the final path
    // never holds a partly written key.
    QByteArray temp = folderName + "/key.XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0) {
        return QByteArray();
    }
    QByteArray key(kKeySize, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    const bool written = writeAll(fd, key.constData(), size_t(key.size())) && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray path = QFile::encodeName(keyFilePath());
    // link fails when the key file already exists, so a key written meanwhile by another process
    // is never overwritten; the temporary name is removed either way.
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    if (linked) {
        return key;
    }
    // The losing process reads the winner's key. If the write failed, this returns whatever usable
    // key is there, possibly none.
    return readKeyFile(); // another process was first, or the write failed
}

} // namespace

QString keyFilePath() {
    return keyFolder() + QStringLiteral("/key");
}

bool sessionBusPresent() {
    // A non-empty bus address is trusted without checking it; otherwise $XDG_RUNTIME_DIR/bus must
    // exist and be a socket.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        return false;
    }
    struct stat st {};
    const QByteArray socket = QFile::encodeName(runtime + QStringLiteral("/bus"));
    return ::stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

QList<QByteArray> existingKeys() {
    QList<QByteArray> keys;
    QByteArray key;
    // The Secret Service key goes first, so a caller trying the keys in order tries it before the
    // file's.
    if (secretServiceUsable() && readSecretService(key) == Answer::Ok) {
        keys.append(key);
    }
    const QByteArray fileKey = readKeyFile();
    if (!fileKey.isEmpty()) {
        keys.append(fileKey);
    }
    return keys;
}

KeyFileState keyFileState() {
    struct stat st {};
    // lstat looks at the path itself, so a dangling link counts as present and then reads as
    // Damaged, because readKeyFile opens with O_NOFOLLOW.
    if (::lstat(QFile::encodeName(keyFilePath()).constData(), &st) != 0) {
        return KeyFileState::Missing;
    }
    return readKeyFile().isEmpty() ? KeyFileState::Damaged : KeyFileState::Usable;
}

QString setAsideKeyFile() {
    const QByteArray from = QFile::encodeName(keyFilePath());
    // Local time to the second; a second set-aside within the same second gets "-1", the next
    // "-2", and so on.
    const QString base = keyFilePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    // Up to 100 names are tried. RENAME_NOREPLACE makes a taken name fail with EEXIST, which moves
    // on to the next suffix; any other error gives up at once.
    for (int n = 0; n < 100; ++n) {
        QString to = n == 0 ? base : base + u'-' + QString::number(n);
        const QByteArray target = QFile::encodeName(to);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            return to;
        }
        if (errno != EEXIST) {
            return QString();
        }
    }
    return QString();
}

QByteArray keyForWriting(Source* where, QString* setAside) {
    // libsodium must be initialised before randombytes_buf is used here or in createKeyFile. On
    // failure the key is empty and where is left untouched.
    if (sodium_init() < 0) {
        return QByteArray();
    }
    if (secretServiceUsable()) {
        QByteArray key;
        const Answer answer = readSecretService(key);
        // Only NotFound creates a new key; any other failing answer leaves key empty and falls
        // through to the key file. A new key that could not be stored is dropped, so an unstored
        // key is never returned.
        if (answer == Answer::NotFound) {
            key = QByteArray(kKeySize, '\0');
            randombytes_buf(key.data(), size_t(key.size()));
            if (!writeSecretService(key)) {
                key.clear();
            }
        }
        if (!key.isEmpty()) {
            if (where != nullptr) {
                *where = Source::SecretService;
            }
            return key;
        }
    }
    QByteArray key = readKeyFile();
    // An empty read is ambiguous, so keyFileState tells a missing file from a damaged one. A
    // damaged file is moved aside so createKeyFile's link can succeed; if it cannot be moved, that
    // link fails and the result stays empty.
    if (key.isEmpty() && keyFileState() == KeyFileState::Damaged) {
        const QString movedTo = setAsideKeyFile();
        if (!movedTo.isEmpty() && setAside != nullptr) {
            *setAside = movedTo;
        }
    }
    if (key.isEmpty()) {
        key = createKeyFile();
    }
    if (where != nullptr) {
        *where = key.isEmpty() ? Source::None : Source::KeyFile;
    }
    return key;
}

} // namespace settings::userkey
