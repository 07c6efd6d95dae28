// A move that never replaces a file. POSIX: renameat2(RENAME_NOREPLACE) where the kernel offers it,
// else link + unlink, else an exclusive copy. Windows: MoveFileEx without the replace flag.
#include "MoveFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace naming {

#ifdef _WIN32

MoveResult moveNoReplace(const QString& from, const QString& to) {
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        return MoveResult::Moved;
    }
    const DWORD err = GetLastError();
    return (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) ? MoveResult::TargetExists
                                                                     : MoveResult::Failed;
}

MoveResult copyAndRemove(const QString& from, const QString& to) {
    return moveNoReplace(from, to);
}

int removeStaleCopies(const QString&) {
    return 0;
}

bool pathTaken(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

#else

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool copyContents(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!writeAll(out, buffer, n)) {
            return false;
        }
    }
}

// Moves the file at from to to only when to is free; errno tells why not.
MoveResult renameNoReplace(const char* from, const char* to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return MoveResult::Moved;
    }
    if (errno == EEXIST) {
        return MoveResult::TargetExists;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return MoveResult::Failed;
    }
#endif
    // The file system has no no-replace rename: a hard link fails atomically on a taken name.
    if (::link(from, to) == 0) {
        if (::unlink(from) == 0) {
            return MoveResult::Moved;
        }
        ::unlink(to); // our own second name of the file; it stays where it was
        return MoveResult::Failed;
    }
    return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
}

// Flushes a folder's entries (a new name in it) to disk.
void syncFolder(const QByteArray& folder) {
    const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

MoveResult copyAndRemove(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    // Without blocking: a FIFO or device in the source's place is refused by the check below.
    Fd in(::open(src.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return MoveResult::Failed;
    }
    if (pathTaken(to)) {
        return MoveResult::TargetExists;
    }
    const QByteArray folder = folderOf(dst);
    QByteArray temp = folder + '/' + kCopyPrefix + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) {
        return MoveResult::Failed;
    }
    // From here on the temporary is ours: any failure removes it and leaves the source alone.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    const bool copied = copyContents(in.get(), out.get()) && ::fchmod(out.get(), st.st_mode & 07777) == 0 &&
                        ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0 && out.close();
    if (!copied) {
        ::unlink(temp.constData());
        return MoveResult::Failed;
    }
    const MoveResult placed = renameNoReplace(temp.constData(), dst.constData());
    if (placed != MoveResult::Moved) {
        ::unlink(temp.constData());
        return placed;
    }
    syncFolder(folder); // the new name is on disk before the source goes
    if (::unlink(src.constData()) != 0) {
        ::unlink(dst.constData()); // the source stays the only copy
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

int removeStaleCopies(const QString& folder) {
    constexpr time_t kOldSeconds = 3600;
    const QByteArray dirName = QFile::encodeName(folder);
    DIR* dir = ::opendir(dirName.constData());
    if (dir == nullptr) {
        return 0;
    }
    const std::string_view prefix(kCopyPrefix);
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        // The owner's process id follows the prefix.
        const std::string_view rest = name.substr(prefix.size());
        long long pid = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        const bool ownerKnown = ec == std::errc() && end != rest.data() && *end == '-' && pid > 0;
        const bool ownerGone = !ownerKnown || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // The change time: the copy's own times are the source's.
        const bool old = now - st.st_ctim.tv_sec > kOldSeconds;
        if ((ownerGone || old) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

MoveResult moveNoReplace(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    const MoveResult moved = renameNoReplace(src.constData(), dst.constData());
    if (moved != MoveResult::Failed) {
        return moved;
    }
    switch (errno) {
    case EXDEV:
    case EPERM:
    case ENOTSUP:
    case EMLINK:
        return copyAndRemove(from, to);
    default:
        return MoveResult::Failed;
    }
}

bool pathTaken(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

#endif

} // namespace naming
