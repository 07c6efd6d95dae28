// A move that never replaces a file. POSIX: renameat2(RENAME_NOREPLACE) where the kernel offers it,
// else link + unlink, else an exclusive copy. Windows: MoveFileEx without the replace flag.
#include "MoveFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

MoveResult copyAndRemove(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    Fd in(::open(src.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return MoveResult::Failed;
    }
    Fd out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0) {
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    // From here on the target is ours: any failure removes it and leaves the source alone.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    const bool copied = copyContents(in.get(), out.get()) && ::fsync(out.get()) == 0 &&
                        ::futimens(out.get(), times) == 0 && out.close();
    if (!copied || ::unlink(src.constData()) != 0) {
        ::unlink(dst.constData());
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

MoveResult moveNoReplace(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) {
        return MoveResult::Moved;
    }
    if (errno == EEXIST) {
        return MoveResult::TargetExists;
    }
    if (errno == EXDEV) {
        return copyAndRemove(from, to);
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return MoveResult::Failed;
    }
    // The file system has no no-replace rename: a hard link fails atomically on a taken name.
#endif
    if (::link(src.constData(), dst.constData()) == 0) {
        if (::unlink(src.constData()) == 0) {
            return MoveResult::Moved;
        }
        ::unlink(dst.constData()); // our own second name of the source; the source stays
        return MoveResult::Failed;
    }
    switch (errno) {
    case EEXIST:
        return MoveResult::TargetExists;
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
