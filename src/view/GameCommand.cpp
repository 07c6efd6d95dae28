#include "GameCommand.h"

#include "WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace view {

namespace {

const QString kDefaultCommand = QStringLiteral("wine war3.exe");

} // namespace

bool commandRunsWine(const QStringList& words) {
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
    return settings::wine::toWindowsPath(settings::wine::prefix(), QFileInfo(path).absoluteFilePath());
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
    command.program = words.takeFirst();
    command.arguments = words;
    const QString absolute = QFileInfo(replayPath).absoluteFilePath();
    command.arguments << QStringLiteral("-loadfile") << (wine ? winePathOf(absolute) : absolute);
    command.workingFolder = installPath;
    return command;
}

bool launchGame(const QString& replayPath, const Settings& settings, const QString& installPath) {
    if (replayPath.isEmpty()) {
        return false;
    }
    const GameCommand command = gameCommand(replayPath, settings, installPath);
    if (command.program.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(command.program, command.arguments, command.workingFolder);
}

} // namespace view
