/*
 * Builds and starts the command that opens a replay in the game. gameCommand takes the configured
 * command, or "wine war3.exe" when it is blank, splits it into words and appends "-loadfile" and
 * the replay's absolute path. If any word names a Wine binary, winePathOf first turns that path
 * into the drive-letter form Wine uses, by matching it against the drive links in the Wine prefix.
 * launchGame then starts the command detached, in the install folder.
 */
#include "GameLaunch.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kDefaultCommand = QStringLiteral("wine war3.exe");

// The prefix is $WINEPREFIX when it is set and not empty, otherwise ~/.wine.
QString winePrefix() {
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty()) {
        return prefix;
    }
    return QDir::homePath() + QStringLiteral("/.wine");
}

// Whether `path` is `folder` or lies below it (both canonical, absolute).
bool isBelow(const QString& path, const QString& folder) {
    // Every absolute path lies below the root.
    if (folder == QStringLiteral("/")) {
        return true;
    }
    // The slash keeps a sibling with a longer name out: "/mnt/ab" is not below "/mnt/a".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Example: drive 'd', path "/mnt/games/r.w3g", folder "/mnt/games" gives "D:\r.w3g"; with folder
// "/" and path "/tmp/r.w3g" it gives "Z:\tmp\r.w3g".
QString windowsForm(QChar drive, const QString& path, const QString& folder) {
    QString rest = folder == QStringLiteral("/") ? path.mid(1) : path.mid(folder.size() + 1);
    // The folder itself maps to the bare drive root, "C:\".
    if (path == folder) {
        rest.clear();
    }
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString(drive.toUpper()) + QStringLiteral(":\\") + rest;
}

} // namespace

bool commandRunsWine(const QStringList& words) {
    static const QStringList wines = {QStringLiteral("wine"),          QStringLiteral("wine64"),
                                      QStringLiteral("wine-stable"),   QStringLiteral("wine-development"),
                                      QStringLiteral("wine64-stable"), QStringLiteral("wine-staging")};
    for (const QString& word : words) {
        // Only the file name is compared, so "/usr/bin/wine64" matches, and so does a Wine word
        // after a launcher such as "env".
        if (wines.contains(QFileInfo(word).fileName())) {
            return true;
        }
    }
    return false;
}

QString winePathOf(const QString& path) {
    // Links resolve as Wine resolves them: the deepest folder of the path that exists is taken in its
    // canonical form, the rest as written.
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QString existing = absolute;
    // Example: for "/home/u/new/r.w3g" where only "/home/u" exists, this stops with existing
    // "/home/u" and rest "/new/r.w3g".
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash) + rest;
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (!resolved.isEmpty()) {
        // When the existing part resolves to "/", the rest alone is used so the result does not
        // start with "//".
        absolute = resolved == QStringLiteral("/") && !rest.isEmpty() ? rest : resolved + rest;
    }

    QString bestFolder;
    QChar bestDrive;
    const QDir devices(winePrefix() + QStringLiteral("/dosdevices"));
    const QFileInfoList entries =
        devices.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Drive mappings read "c:"; "c::" names a raw device.
        if (name.size() != 2 || name.at(1) != QLatin1Char(':') || !name.at(0).isLetter()) {
            continue;
        }
        const QString target = entry.canonicalFilePath();
        if (target.isEmpty()) {
            continue;
        }
        // The longest matching target wins, so a path under drive_c goes to C: even when another
        // drive maps "/".
        if (isBelow(absolute, target) && (bestFolder.isEmpty() || target.size() > bestFolder.size())) {
            bestFolder = target;
            bestDrive = name.at(0);
        }
    }
    if (!bestFolder.isEmpty()) {
        return windowsForm(bestDrive, absolute, bestFolder);
    }
    // A prefix that has not made its drive links yet still maps drive_c to C: and / to Z:.
    const QString driveC = QFileInfo(winePrefix() + QStringLiteral("/drive_c")).canonicalFilePath();
    if (!driveC.isEmpty() && isBelow(absolute, driveC)) {
        return windowsForm(QLatin1Char('c'), absolute, driveC);
    }
    return windowsForm(QLatin1Char('z'), absolute, QStringLiteral("/"));
}

GameCommand gameCommand(const QString& replayPath, const Settings& settings, const QString& installPath) {
    GameCommand command;
    const QString text =
        settings.genGameCommand.trimmed().isEmpty() ? kDefaultCommand : settings.genGameCommand;
    QStringList words = QProcess::splitCommand(text);
    if (words.isEmpty()) {
        return command;
    }
    const bool wine = commandRunsWine(words);
    // The first word is the program and the remaining words come before the appended arguments.
    command.program = words.takeFirst();
    command.arguments = words;
    const QString absolute = QFileInfo(replayPath).absoluteFilePath();
    command.arguments << QStringLiteral("-loadfile") << (wine ? winePathOf(absolute) : absolute);
    command.workingFolder = installPath;
    return command;
}

bool launchGame(const QString& replayPath, const Settings& settings, const QString& installPath) {
    // Both empty checks return false before anything starts. Otherwise the result is what
    // startDetached reports.
    if (replayPath.isEmpty()) {
        return false;
    }
    const GameCommand command = gameCommand(replayPath, settings, installPath);
    if (command.program.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(command.program, command.arguments, command.workingFolder);
}
