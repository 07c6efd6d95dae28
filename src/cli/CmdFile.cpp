// kesta-cli file: files replays below the replay folder, as the main window's rename command does.
#include "CliText.h"
#include "Command.h"
#include "Naming.h"
#include "SettingsStore.h"

#include <cstdio>
#include <utility>

namespace {

const char* const kHelp =
    "usage: kesta-cli file [--replay-folder DIR] [--dry-run] [--set KEY=VALUE]... FILE...\n"
    "Moves each replay to <replay folder>/<category>/<matchup>/<name>.w3g (or <name>~n.w3g when taken)\n"
    "and prints '<path> -> <result>' (result 0 when not filed, with the reason on stderr), then the count\n"
    "of filed replays. Control characters in paths are printed escaped (\\n, \\xHH).\n"
    "  --replay-folder DIR  file below DIR instead of the replay folder of the settings\n"
    "  --dry-run            move nothing; print the names that would be taken, after checking that the\n"
    "                       folders can be made and written\n"
    "  --set KEY=VALUE      override a template setting for this run: playerTemplate, playerSeperator,\n"
    "                       teamSeperator, actualSeperator, globalTemplate, teamOrder, dateFormat\n";

// Parses every argument first, so a usage error returns before anything is moved. It then loads
// the settings with the overrides and files each FILE in the order given.
int runFile(const QStringList& args) {
    QStringList files;
    cli::SettingOverrides overrides;
    QString replayFolder;
    bool folderGiven = false;
    bool dryRun = false;
    bool optionsEnd = false;
    const QString folderOption = QStringLiteral("--replay-folder");
    const QString setOption = QStringLiteral("--set");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" and every argument after "--" are files; files may come before or after the
        // options.
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            files << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        } else if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == folderOption || arg.startsWith(folderOption + QLatin1Char('='))) {
            // Both "--replay-folder DIR" and "--replay-folder=DIR" arrive here; an empty DIR is
            // refused.
            if (!cli::optionValue(args, i, folderOption, replayFolder) || replayFolder.isEmpty()) {
                return cli::usageError("file", QStringLiteral("--replay-folder needs a folder"));
            }
            folderGiven = true;
        } else if (arg == setOption || arg.startsWith(setOption + QLatin1Char('='))) {
            // readSetOption has already printed the usage message, so only the exit code is
            // returned.
            if (!cli::readSetOption("file", args, i, overrides)) {
                return cli::kExitUsage;
            }
        } else {
            return cli::usageError("file", QStringLiteral("unknown option ") + arg);
        }
    }
    // Checked after parsing, so options without any file, such as "--dry-run" alone, are a usage
    // error.
    if (files.isEmpty()) {
        return cli::usageError("file", QStringLiteral("missing FILE argument"));
    }

    const Settings s = cli::loadSettingsWith(overrides);
    // Without a replay folder the command only warns and carries on, handing the empty folder to
    // naming::fileReplay.
    if (!folderGiven) {
        replayFolder = settings::replayFolder(s);
        if (replayFolder.isEmpty()) {
            std::fprintf(stderr, "kesta-cli file: no replay folder (the game's install path is unknown; use "
                                 "--replay-folder)\n");
        }
    }

    QStringList taken; // names earlier files of a dry run would take
    int renamed = 0;
    for (const QString& path : files) {
        QString reason;
        const QString result = naming::fileReplay(path, s, replayFolder, dryRun, &taken, &reason);
        // Any result other than notFiled() counts, dry-run names included; a failure without a
        // reason prints only its "->" line.
        if (result != naming::notFiled()) {
            ++renamed;
        } else if (!reason.isEmpty()) {
            std::fprintf(stderr, "kesta-cli file: %s: not filed: %s\n",
                         cli::escapeControls(path).toUtf8().constData(),
                         cli::escapeControls(reason).toUtf8().constData());
        }
        // Every file gets a line, filed or not, with path and result escaped so that a line feed
        // in a name cannot split the output.
        cli::printLine(cli::escapeControls(path) + QStringLiteral(" -> ") + cli::escapeControls(result));
    }
    cli::printLine(QString::asprintf(" %d replays renamed.", renamed));
    // Any file not filed gives kExitFailed, for example 3 filed out of 4.
    return renamed == files.size() ? cli::kExitOk : cli::kExitFailed;
}

} // namespace

KESTA_CLI_COMMAND("file", "file replays below the replay folder under their template names", runFile);
