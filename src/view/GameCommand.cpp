/*
 * Builds and starts the command that plays a replay in the game. gameCommand picks one of two
 * paths. With the default or empty setting, clientCommand asks findClient for a client in a Wine
 * prefix: it first matches the replay against each prefix's replay folders, then tries the prefix
 * in use and every other prefix, and clientsIn lists the executables found in each prefix's game
 * folders. With any other setting, userCommand splits the user's text into a program and its
 * arguments. Both fill a GameCommand whose empty program means error explains the failure, and
 * launchGame runs the result detached.
 */
#include "GameCommand.h"

#include "WinePrefixes.h"
#include "WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

namespace view {

namespace {

namespace wine = settings::wine;

// The executables of the classic clients, relative to the game's folder, in the order they are
// preferred: the game itself, its launcher, and the 64-bit and 32-bit builds of 1.29 to 1.31.
const char* const kClassicClients[] = {"war3.exe", "Warcraft III.exe", "x86_64/Warcraft III.exe",
                                       "x86/Warcraft III.exe"};
// The later client (1.32 and later), relative to the game's folder.
const char* const kLaterClient = "_retail_/x86_64/Warcraft III.exe";

// The game's folders a prefix may hold, besides the install path of its registry.
const char* const kGameFolders[] = {"C:\\Program Files (x86)\\Warcraft III",
                                    "C:\\Program Files\\Warcraft III"};

// The file at the relative path below dir, each component matched in any letter case; empty when
// there is no such file.
QString fileBelow(const QString& dir, const QString& relative) {
    // Walks the path one component at a time, so a missing folder anywhere on the way ends with an
    // empty result; for "a/b.exe" it looks up a in dir, then b.exe in what was found.
    QString current = dir;
    for (const QString& part : relative.split(u'/')) {
        current = wine::findEntry(current, part);
        if (current.isEmpty()) {
            return QString();
        }
    }
    // A folder reached by the last component does not count; only a file is returned.
    return QFileInfo(current).isFile() ? current : QString();
}

// The path itself when it exists in canonical form, else its absolute form.
QString realPath(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath is empty for a path that does not exist, which is why the absolute form is
    // the fallback.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool isBelow(const QString& path, const QString& folder) {
    // The appended slash keeps a sibling with a longer name, such as /r/replays2 against
    // /r/replays, from matching. An empty folder, for example one that could not be made
    // canonical, matches nothing.
    return !folder.isEmpty() && path.startsWith(folder + u'/');
}

GameCommand clientCommand(const QString& replay) {
    GameCommand command;
    // Prefixes and replay folders are searched below the current user's home folder.
    const std::optional<GameClient> client = findClient(replay, QDir::homePath());
    if (!client) {
        command.error = QStringLiteral(
            "The game was not found. It is looked for as war3.exe, Warcraft III.exe or "
            "_retail_\\x86_64\\Warcraft III.exe in the game's folder of every Wine prefix ($WINEPREFIX, "
            "~/.wine, Lutris, Steam, Bottles and PlayOnLinux).\n\nTo start it another way, set the command "
            "that starts the game in the settings.");
        return command;
    }
    const QString wineProgram = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wineProgram.isEmpty()) {
        command.error = QStringLiteral("The game was found in the Wine prefix %1, but Wine is not installed: "
                                       "the program \"wine\" is not on the PATH.")
                            .arg(QDir::toNativeSeparators(client->prefix));
        return command;
    }
    command.program = wineProgram;
    // The executable and the replay are both given as Windows paths of the client's own prefix,
    // not of the prefix in use.
    command.arguments << wine::toWindowsPath(client->prefix, client->executable);
    // The later client needs "-launch" before "-loadfile", so the order of these appends matters.
    if (client->later) {
        command.arguments << QStringLiteral("-launch");
    }
    command.arguments << QStringLiteral("-loadfile") << wine::toWindowsPath(client->prefix, replay);
    command.workingFolder = QFileInfo(client->executable).path();
    // Setting winePrefix makes launchGame export WINEPREFIX, so Wine runs the game in the prefix
    // it was found in.
    command.winePrefix = client->prefix;
    return command;
}

GameCommand userCommand(const QString& replay, const QString& text, const QString& installPath) {
    GameCommand command;
    // Words are split the way a shell would split them, but no shell runs; takeFirst removes the
    // program, so words keeps only its arguments.
    QStringList words = QProcess::splitCommand(text);
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    if (program.isEmpty()) {
        command.error = QStringLiteral("The command that starts the game names no program.");
        return command;
    }
    // All the words are checked, not only the program, so a Wine program named anywhere in the
    // command counts; "/usr/bin/wine64 x.exe" counts by its file name wine64.
    const bool runsWine = commandRunsWine(QStringList{program} + words);
    // A program with a slash is checked for being executable only when it is absolute; a relative
    // one such as ./run.sh is taken as found. A bare name must be found on the PATH.
    const bool found = program.contains(u'/')
                           ? !QDir::isAbsolutePath(program) || QFileInfo(program).isExecutable()
                           : !QStandardPaths::findExecutable(program).isEmpty();
    if (!found) {
        // The Wine wording is used only when the missing program itself is a Wine name; its
        // arguments are not considered.
        command.error =
            commandRunsWine({program})
                ? QStringLiteral("Wine is not installed: the program \"%1\" of the command that starts the "
                                 "game was not found.")
                      .arg(program)
                : QStringLiteral("The program \"%1\" of the command that starts the game was not found.")
                      .arg(program);
        return command;
    }
    command.program = program;
    command.arguments = words;
    // The replay is given in its Windows form, in the prefix in use, only when the command runs
    // Wine; otherwise it keeps its local path.
    command.arguments << QStringLiteral("-loadfile") << (runsWine ? winePathOf(replay) : replay);
    command.workingFolder = installPath;
    return command;
}

} // namespace

bool commandRunsWine(const QStringList& words) {
    // The list is built once. Words match by file name alone, so a full path ending in /wine also
    // counts.
    static const QStringList wines = {QStringLiteral("wine"),          QStringLiteral("wine64"),
                                      QStringLiteral("wine-stable"),   QStringLiteral("wine-development"),
                                      QStringLiteral("wine64-stable"), QStringLiteral("wine-staging")};
    for (const QString& word : words) {
        if (wines.contains(QFileInfo(word).fileName())) {
            return true;
        }
    }
    return false;
}

QString winePathOf(const QString& path) {
    return wine::toWindowsPath(wine::prefix(), QFileInfo(path).absoluteFilePath());
}

QList<GameClient> clientsIn(const QString& prefix, bool preferLater, const QString& installPath) {
    QStringList games;
    QSet<QString> seen;
    const auto addGame = [&](const QString& folder) {
        // Folders are compared by canonical path, so an install path and a Program Files path that
        // lead to the same folder are added once. A folder that does not exist has an empty
        // canonical path and is skipped, and the folder is stored in the form it was given.
        const QString real = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isDir() && !seen.contains(real)) {
            seen.insert(real);
            games.append(folder);
        }
    };
    // An install path given by the caller takes the place of the one read from the prefix's
    // registry.
    addGame(installPath.isEmpty() ? wine::installPathIn(prefix) : installPath);
    for (const char* folder : kGameFolders) {
        addGame(wine::toUnixPath(prefix, QString::fromLatin1(folder)));
    }
    QList<GameClient> classic;
    QList<GameClient> later;
    // All classic clients across every folder are gathered before any later one. They keep folder
    // order first, then kClassicClients order within each folder.
    for (const QString& game : games) {
        for (const char* name : kClassicClients) {
            const QString executable = fileBelow(game, QString::fromLatin1(name));
            if (!executable.isEmpty()) {
                classic.append({prefix, executable, false});
            }
        }
        const QString executable = fileBelow(game, QString::fromLatin1(kLaterClient));
        if (!executable.isEmpty()) {
            later.append({prefix, executable, true});
        }
    }
    // For a folder that holds both war3.exe and the later client, preferLater gives [later,
    // war3.exe], and otherwise [war3.exe, later].
    return preferLater ? later + classic : classic + later;
}

std::optional<GameClient> findClient(const QString& replayPath, const QString& home) {
    // The replay is made canonical so that a replay reached through a symbolic link still matches
    // the canonical replay folders.
    const QString replay = realPath(replayPath);
    // The prefix whose replay folder holds the replay (filed replays sit in folders below it).
    const QList<wine::ReplayFolderCandidate> folders = wine::findReplayFolders(home);
    for (const wine::ReplayFolderCandidate& candidate : folders) {
        if (isBelow(replay, QFileInfo(candidate.folder).canonicalFilePath())) {
            // A replay in an account folder prefers the later client.
            const bool later = candidate.kind == QLatin1String("account");
            const QList<GameClient> clients = clientsIn(candidate.prefix.path, later, candidate.installPath);
            // When the matching prefix has no client, the loop goes on to later candidates and
            // then to the fallback prefixes.
            if (!clients.isEmpty()) {
                return clients.first();
            }
        }
    }
    // Else the prefix in use, then every other.
    QStringList prefixes{wine::prefix()};
    // The prefix in use is placed first, so its client wins over any client in a found prefix.
    for (const wine::WinePrefix& prefix : wine::findPrefixes(home)) {
        prefixes.append(prefix.path);
    }
    for (const QString& prefix : prefixes) {
        // Outside every known replay folder, classic clients come first.
        const QList<GameClient> clients = clientsIn(prefix, false);
        if (!clients.isEmpty()) {
            return clients.first();
        }
    }
    return std::nullopt;
}

GameCommand gameCommand(const QString& replayPath, const Settings& settings, const QString& installPath) {
    if (replayPath.isEmpty()) {
        GameCommand command;
        command.error = QStringLiteral("No replay is selected.");
        return command;
    }
    // The replay is made absolute before either path is chosen, so both the client and the user's
    // command get an absolute path.
    const QString replay = QFileInfo(replayPath).absoluteFilePath();
    const QString text = settings.genGameCommand.trimmed();
    // Blanks around the setting are ignored when recognising the default; userCommand gets the
    // text as stored, and its own splitting drops those blanks.
    if (text.isEmpty() || text == QLatin1String(kDefaultGameCommand)) {
        return clientCommand(replay);
    }
    return userCommand(replay, settings.genGameCommand, installPath);
}

QString launchGame(const QString& replayPath, const Settings& settings, const QString& installPath) {
    const GameCommand command = gameCommand(replayPath, settings, installPath);
    // An empty program means gameCommand found a reason not to start; that reason is passed on
    // unchanged.
    if (command.program.isEmpty()) {
        return command.error;
    }
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(command.workingFolder);
    if (!command.winePrefix.isEmpty()) {
        // The game gets the whole system environment plus WINEPREFIX; without a prefix, the
        // process inherits the environment as it is.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), command.winePrefix);
        process.setProcessEnvironment(environment);
    }
    // Started detached, so the game keeps running after this program exits. A failure is reported
    // with the program's native path and the error string of QProcess.
    if (!process.startDetached()) {
        return QStringLiteral("The game could not be started (%1): %2")
            .arg(QDir::toNativeSeparators(command.program), process.errorString());
    }
    return QString();
}

} // namespace view
