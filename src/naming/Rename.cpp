// Filing one replay: parse it, build its names, create the two folder levels, move it to the first
// free name.
#include "MoveFile.h"
#include "Naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <memory>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace naming {

namespace {

// Creates one folder level when it is missing. A folder created at the same moment by someone else
// counts as there.
bool ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return true;
    }
    return QDir().mkdir(path) || QFileInfo(path).isDir();
}

// Whether ensureFolder would succeed, without creating anything: the folder is there, or nothing is
// in its place and its parent is (or will be) a folder.
bool folderPossible(const QString& path, bool parentPossible) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    return parentPossible && !pathTaken(path);
}

// The file name of the n-th choice: fileName.w3g, then fileName~n.w3g, cut to fit the file system.
QString leafName(const QString& fileName, qint64 n) {
    const QString suffix =
        (n == 0 ? QString() : QLatin1Char('~') + QString::number(n)) + QStringLiteral(".w3g");
    return fitFileName(fileName, static_cast<int>(suffix.toUtf8().size())) + suffix;
}

// The deepest of the folders that exists (the replay folder, its category or matchup folder); a real
// run creates the others in it.
QString deepestExisting(const QStringList& folders) {
    QString found;
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir()) {
            break;
        }
        found = folder;
    }
    return found;
}

bool canWriteIn(const QString& folder) {
#ifdef _WIN32
    return QFileInfo(folder).isWritable();
#else
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#endif
}

// Removes what interrupted copies left in folder, once per folder and run.
void clearStaleCopiesOnce(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> cleared;
    QMutexLocker lock(&mutex);
    if (!cleared.contains(folder)) {
        cleared.insert(folder);
        removeStaleCopies(folder);
    }
}

thread_local int t_parses = 0;

QString fail(QString* reason, const QString& text) {
    if (reason) {
        *reason = text;
    }
    return notFiled();
}

} // namespace

int parsesOnThisThread() {
    return t_parses;
}

bool isReadableRegularFile(const QString& path, QString* reason) {
    auto refuse = [reason](const QString& text) {
        if (reason) {
            *reason = text;
        }
        return false;
    };
#ifdef _WIN32
    if (!QFileInfo(path).isFile()) {
        return refuse(QStringLiteral("not a regular file"));
    }
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return refuse(QString::fromLocal8Bit(std::strerror(errno)).toLower());
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? true : refuse(QStringLiteral("not a regular file"));
#endif
}

QString fileReplay(const QString& path, const Settings& s, const QString& replayFolder, bool dryRun,
                   QStringList* taken, QString* reason) {
    // Without a replay folder the tree would start at the file-system root.
    if (replayFolder.isEmpty()) {
        return fail(reason, QStringLiteral("no replay folder"));
    }
    if (!isReadableRegularFile(path, reason)) {
        return notFiled();
    }
    FileNameResult names;
    {
        // The parsed replay holds the file's data in memory; it is gone before the move.
        const auto info = std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString());
        ++t_parses;
        if (!info->valid) {
            return fail(reason, QStringLiteral("not a replay this program can read"));
        }
        names = BuildFileName(*info, s);
    }
    // Player names and map paths come from the file: a name with a separator, or "." or "..", would
    // place the replay outside its matchup folder; one of spaces and dots alone would hide it.
    if (isBlankName(names.fileName)) {
        return fail(reason, QStringLiteral("the templates give an empty file name"));
    }
    if (!isFileableName(names.fileName)) {
        return fail(reason, QStringLiteral("the file name would leave its folder"));
    }

    const QString first = replayFolder + QLatin1Char('/') + names.category;
    const QString second = first + QLatin1Char('/') + names.matchup;
    if (dryRun) {
        const bool firstOk = folderPossible(first, QFileInfo(replayFolder).isDir());
        if (!firstOk || !folderPossible(second, firstOk)) {
            return fail(reason, QStringLiteral("the folder %1 cannot be made").arg(second));
        }
        // What the real run would create its folders or the file in.
        const QString writable = deepestExisting({replayFolder, first, second});
        if (!canWriteIn(writable)) {
            return fail(reason, QStringLiteral("the folder %1 cannot be written").arg(writable));
        }
    } else if (!ensureFolder(first) || !ensureFolder(second)) {
        return fail(reason, QStringLiteral("the folder %1 cannot be made").arg(second));
    } else {
        clearStaleCopiesOnce(second);
    }

    for (qint64 n = 0;; ++n) {
        const QString leaf = leafName(names.fileName, n);
        const QString target = second + QLatin1Char('/') + leaf;
        if (pathTaken(target) || (taken && taken->contains(target))) {
            continue;
        }
        QString relative = QDir::toNativeSeparators(names.category + QLatin1Char('/') + names.matchup +
                                                    QLatin1Char('/') + leaf);
        if (dryRun) {
            if (taken) {
                taken->append(target);
            }
            return relative;
        }
        switch (moveNoReplace(path, target)) {
        case MoveResult::Moved:
            return relative;
        case MoveResult::TargetExists:
            continue; // taken since the check: the next free name
        case MoveResult::Failed:
            return fail(reason, QStringLiteral("the move to %1 failed").arg(target));
        }
    }
}

} // namespace naming
