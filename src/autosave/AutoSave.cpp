#include "AutoSave.h"

#include "FileDescriptor.h"
#include "MailQueue.h"
#include "Naming.h"
#include "Wc3Info.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace autosave {

namespace {

// A file larger than this is no replay the game wrote; it is not read.
constexpr off_t kMaxReplayBytes = off_t(256) * 1024 * 1024;

enum class Entry { Missing, SymbolicLink, NotRegular, Regular };

Entry entryKind(const QByteArray& path) {
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0) {
        return Entry::Missing;
    }
    if (S_ISLNK(st.st_mode)) {
        return Entry::SymbolicLink;
    }
    return S_ISREG(st.st_mode) ? Entry::Regular : Entry::NotRegular;
}

// Reads a regular file without ever blocking: opened non-blocking and without following a link, then
// checked to be a regular file before a byte is read. False for anything else.
bool readRegularFile(const QByteArray& path, std::vector<uint8_t>& bytes) {
    const FileDescriptor fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st = {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxReplayBytes) {
        return false;
    }
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += size_t(n);
    }
    bytes.resize(done);
    return true;
}

bool isCompleteReplay(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return false;
    }
    const Wc3Info replay(bytes.data(), bytes.size());
    return replay.valid && replay.complete;
}

// Whether the regular file at path holds a replay the reader takes whole.
bool isCompleteReplay(const QByteArray& path) {
    std::vector<uint8_t> bytes;
    return readRegularFile(path, bytes) && isCompleteReplay(bytes);
}

// Files the passes gave back, as they were then: a pass that finds one unchanged does not take it
// again (its giving back would signal the watcher, and the next pass would take it, endlessly).
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
    bool operator==(const FileState& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::mutex g_givenBackMutex;
std::vector<FileState> g_givenBack; // guarded by g_givenBackMutex

bool fileState(const QByteArray& path, FileState& state) {
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0) {
        return false;
    }
    state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

void rememberGivenBack(const QByteArray& path) {
    FileState state;
    if (!fileState(path, state)) {
        return;
    }
    std::lock_guard lock(g_givenBackMutex);
    if (g_givenBack.size() >= 64) {
        g_givenBack.erase(g_givenBack.begin());
    }
    g_givenBack.push_back(state);
}

bool givenBackUnchanged(const QByteArray& path) {
    FileState state;
    if (!fileState(path, state)) {
        return false;
    }
    std::lock_guard lock(g_givenBackMutex);
    return std::find(g_givenBack.begin(), g_givenBack.end(), state) != g_givenBack.end();
}

// Renames from to to, failing when to exists. True when moved.
bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rule: a link fails when the name exists.
    if (::link(from.constData(), to.constData()) != 0) {
        return false;
    }
    ::unlink(from.constData());
    return true;
}

// Moves path to a fresh private name in folder; the new path, or empty when it could not be taken.
QString take(const QString& path, const QString& folder) {
    static std::atomic<quint64> counter{0};
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString taken = QDir(folder).filePath(takenFileName(::getpid(), ++counter));
        if (renameNoReplace(from, QFile::encodeName(taken))) {
            return taken;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

bool processGone(qint64 pid) {
    return pid <= 0 || pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

// Files a taken replay: checks it, then files it under the name its content gives. A taken file that
// turns out not to be a complete replay goes back to lastReplay when that name is free.
PassResult fileTaken(const QString& taken, const QString& lastReplay, const Settings& s,
                     const QString& replayFolder, const PassOptions& options) {
    PassResult result;
    result.updateTree = true;
    const QByteArray takenPath = QFile::encodeName(taken);
    const Entry kind = entryKind(takenPath);
    if (kind != Entry::Regular || !isCompleteReplay(takenPath)) {
        // Not a complete replay (the game may still be writing it), or replaced by something else
        // between the check and the take: it goes back where it was, as it was.
        if (renameNoReplace(takenPath, QFile::encodeName(lastReplay))) {
            rememberGivenBack(QFile::encodeName(lastReplay));
            result.outcome = kind == Entry::SymbolicLink ? PassOutcome::SymbolicLink
                             : kind == Entry::NotRegular ? PassOutcome::NotRegular
                                                         : PassOutcome::NotReady;
            return result;
        }
        result.outcome = PassOutcome::Kept;
        result.keptPath = taken;
        return result;
    }
    if (options.beforeFiling) {
        options.beforeFiling();
    }
    const QString filed = naming::fileReplay(taken, s, replayFolder);
    if (filed.isEmpty() || filed == naming::notFiled()) {
        // Kept under its private name, so the next game cannot overwrite it; the next start tries again.
        result.outcome = PassOutcome::Kept;
        result.keptPath = taken;
        return result;
    }
    result.outcome = PassOutcome::Filed;
    result.filed = filed;
    result.filedPath = QDir(replayFolder).filePath(filed);
    if (options.mailQueue != nullptr && s.smtpEnabled == QLatin1String("1")) {
        options.mailQueue->enqueue(result.filedPath);
        result.mailQueued = true;
    }
    return result;
}

struct BusyScope {
    bool& busy;
    explicit BusyScope(bool& b) : busy(b) { busy = true; }
    ~BusyScope() { busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace

QString takenFileName(qint64 pid, quint64 n) {
    return QStringLiteral(".LastReplay.%1.%2.taken").arg(pid).arg(n);
}

bool isTakenFileName(const QString& name, qint64* pid) {
    static const QString prefix = QStringLiteral(".LastReplay.");
    static const QString suffix = QStringLiteral(".taken");
    if (!name.startsWith(prefix) || !name.endsWith(suffix)) {
        return false;
    }
    const QStringList parts = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).split('.');
    bool pidOk = false;
    bool nOk = false;
    if (parts.size() != 2) {
        return false;
    }
    const qint64 value = parts[0].toLongLong(&pidOk);
    parts[1].toULongLong(&nOk);
    if (!pidOk || !nOk || value <= 0) {
        return false;
    }
    if (pid != nullptr) {
        *pid = value;
    }
    return true;
}

PassResult fileLastReplay(const Settings& s, const QString& replayFolder, bool& renameBusy,
                          const PassOptions& options) {
    PassResult result;
    if (renameBusy || replayFolder.isEmpty()) {
        return result;
    }
    const BusyScope busy(renameBusy);

    const QString lastReplay = QDir(replayFolder).filePath(QLatin1String(kLastReplayName));
    const QByteArray path = QFile::encodeName(lastReplay);
    switch (entryKind(path)) {
    case Entry::Missing:
        result.outcome = PassOutcome::NoReplay;
        return result;
    case Entry::SymbolicLink:
        result.outcome = PassOutcome::SymbolicLink;
        return result;
    case Entry::NotRegular:
        result.outcome = PassOutcome::NotRegular;
        return result;
    case Entry::Regular:
        break;
    }
    // A file that an earlier pass gave back unchanged (not a complete replay) is not taken again:
    // the game's next write changes it and brings another pass.
    if (givenBackUnchanged(path)) {
        result.outcome = PassOutcome::NotReady;
        result.updateTree = true;
        return result;
    }
    // Taken first, then read: what is parsed is what is filed.
    const QString taken = take(lastReplay, replayFolder);
    if (taken.isEmpty()) {
        result.outcome = QFile::exists(lastReplay) ? PassOutcome::NotReady : PassOutcome::NoReplay;
        return result;
    }
    return fileTaken(taken, lastReplay, s, replayFolder, options);
}

QList<PassResult> fileTakenReplays(const Settings& s, const QString& replayFolder, bool& renameBusy,
                                   const PassOptions& options) {
    QList<PassResult> results;
    if (renameBusy || replayFolder.isEmpty()) {
        return results;
    }
    const BusyScope busy(renameBusy);
    const QString lastReplay = QDir(replayFolder).filePath(QLatin1String(kLastReplayName));
    const QStringList names =
        QDir(replayFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        qint64 pid = 0;
        if (!isTakenFileName(name, &pid) || !processGone(pid)) {
            continue;
        }
        // Taken again under this run's own name first: of two runs, one files it.
        const QString taken = take(QDir(replayFolder).filePath(name), replayFolder);
        if (!taken.isEmpty()) {
            results << fileTaken(taken, lastReplay, s, replayFolder, options);
        }
    }
    return results;
}

} // namespace autosave
