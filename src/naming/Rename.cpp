// Filing one replay: parse it, build its names, create the two folder levels, move it to the first
// free name.
#include "MoveFile.h"
#include "Naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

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

QString leafName(const QString& fileName, qint64 n) {
    if (n == 0) {
        return fileName + QStringLiteral(".w3g");
    }
    return fileName + QLatin1Char('~') + QString::number(n) + QStringLiteral(".w3g");
}

} // namespace

QString Rename(const QString& path, const Settings& s, const QString& replayFolder, bool dryRun,
               QStringList* taken) {
    // Without a replay folder the tree would start at the file-system root.
    if (replayFolder.isEmpty()) {
        return notFiled();
    }
    FileNameResult names;
    {
        // The parsed replay holds the file's data in memory; it is gone before the move.
        const auto info = std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString());
        if (!info->valid) {
            return notFiled();
        }
        names = BuildFileName(*info, s);
    }
    // Player names and map paths come from the file: a name with a separator, or "." or "..", would
    // place the replay outside its matchup folder.
    if (!isFileableName(names.fileName)) {
        return notFiled();
    }

    const QString first = replayFolder + QLatin1Char('/') + names.category;
    const QString second = first + QLatin1Char('/') + names.matchup;
    if (dryRun) {
        const bool firstOk = folderPossible(first, QFileInfo(replayFolder).isDir());
        if (!firstOk || !folderPossible(second, firstOk)) {
            return notFiled();
        }
    } else if (!ensureFolder(first) || !ensureFolder(second)) {
        return notFiled();
    }

    for (qint64 n = 0;; ++n) {
        const QString leaf = leafName(names.fileName, n);
        const QString target = second + QLatin1Char('/') + leaf;
        if (pathTaken(target) || (taken && taken->contains(target))) {
            continue;
        }
        const QString relative = QDir::toNativeSeparators(names.category + QLatin1Char('/') + names.matchup +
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
            return notFiled();
        }
    }
}

} // namespace naming
