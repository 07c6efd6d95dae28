// kesta-cli name: the category, matchup and file name filing would give each replay, as JSON Lines.
#include "CliText.h"
#include "Command.h"
#include "Naming.h"
#include "SettingsStore.h"

#include <QFile>
#include <cstdio>
#include <memory>

namespace {

// For each replay path given, prints one JSON line with the path and, when the file parses as a
// replay, the category, matchup and fileName that BuildFileName derives from the settings. Options
// are parsed first, and any --set overrides are merged into the loaded settings once. Then each
// file in turn is checked, parsed with Wc3Info and named.
const char* const kHelp =
    "usage: kesta-cli name [--set KEY=VALUE]... FILE...\n"
    "Prints the category, matchup and fileName filing would give each replay, one JSON\n"
    "object per line. --set overrides one template setting for this run: playerTemplate,\n"
    "playerSeperator, teamSeperator, actualSeperator, globalTemplate, teamOrder, dateFormat.\n";

int runName(const QStringList& args) {
    QStringList files;
    cli::SettingOverrides overrides;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // After "--" every argument is a file, as is any argument that does not start with '-' and
        // a lone "-".
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            files << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        } else if (arg == QLatin1String("--set") || arg.startsWith(QLatin1String("--set="))) {
            // readSetOption may move i past the value of a separate --set argument. On failure it
            // has already printed the reason, so only the usage status is returned here.
            if (!cli::readSetOption("name", args, i, overrides)) {
                return cli::kExitUsage;
            }
        } else {
            return cli::usageError("name", QStringLiteral("unknown option ") + arg);
        }
    }
    if (files.isEmpty()) {
        return cli::usageError("name", QStringLiteral("missing FILE argument"));
    }

    const Settings s = cli::loadSettingsWith(overrides);

    int status = cli::kExitOk;
    for (const QString& path : files) {
        QString line = QStringLiteral("{\"path\":") + cli::jsonString(path);
        QString reason;
        // An unreadable path still gets a {"valid":false} line, so the output keeps one line per
        // input, and it sets the exit status to kExitFailed. A file that opens but is not a valid
        // replay gets the same line and leaves the status unchanged.
        if (!naming::isReadableRegularFile(path, &reason)) {
            std::fprintf(stderr, "kesta-cli name: cannot open %s: %s\n",
                         cli::escapeControls(path).toUtf8().constData(), reason.toUtf8().constData());
            status = cli::kExitFailed;
            cli::printLine(line + QStringLiteral(",\"valid\":false}"));
            continue;
        }
        const auto info = std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString());
        if (!info->valid) {
            cli::printLine(line + QStringLiteral(",\"valid\":false}"));
            continue;
        }
        const FileNameResult names = BuildFileName(*info, s);
        line += QStringLiteral(",\"valid\":true,\"category\":") + cli::jsonString(names.category) +
                QStringLiteral(",\"matchup\":") + cli::jsonString(names.matchup) +
                QStringLiteral(",\"fileName\":") + cli::jsonString(names.fileName) + QLatin1Char('}');
        cli::printLine(line);
    }
    // kExitFailed if any file could not be opened, otherwise kExitOk, even when some files were
    // not valid replays.
    return status;
}

} // namespace

KESTA_CLI_COMMAND("name", "print the category, matchup and file name the templates give each replay",
                  runName);
