// kesta-cli index: builds or brings up to date the replay catalogue of the library folders.
#include "CliText.h"
#include "Command.h"
#include "LibraryOptions.h"

#include <cstdio>

namespace {

const char* const kHelp =
    "usage: kesta-cli index [--folder DIR]...\n"
    "Builds or updates the replay catalogue ($XDG_CACHE_HOME/KESTA/library.sqlite) from the\n"
    "replay files below the library folders: the replay folder of the settings, or each\n"
    "--folder given. New and changed files are read, vanished ones dropped. On a terminal a\n"
    "progress line is shown on stderr. Prints one summary line.\n";

// Collects each --folder and lets cli::libraryFolders settle the list; the help text describes the
// settings' replay folder as the fallback when none is given. It then updates the catalogue and
// prints the counts from ScanResult.
int runIndex(const QStringList& args) {
    QStringList folders;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString value;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        } else if (arg == QLatin1String("--folder") || arg.startsWith(QLatin1String("--folder="))) {
            // Unlike the file command, an empty "--folder=" value is accepted here.
            if (!cli::optionValue(args, i, QStringLiteral("--folder"), value)) {
                return cli::usageError("index", QStringLiteral("--folder needs a folder"));
            }
            folders << value;
        } else {
            return cli::usageError("index", QStringLiteral("unknown argument ") + arg);
        }
    }
    folders = cli::libraryFolders(folders);
    if (folders.isEmpty()) {
        return cli::usageError("index", QStringLiteral("no replay folder is set; give --folder DIR"));
    }
    library::Catalogue catalogue;
    library::ScanResult r;
    // On failure the exit is kExitFailed with nothing printed here; updateCatalogue is given the
    // command name for any messages of its own.
    if (!cli::updateCatalogue("index", catalogue, folders, &r)) {
        return cli::kExitFailed;
    }
    std::printf("%d replay files, %d read, %d removed\n", r.files, r.read, r.removed);
    return cli::kExitOk;
}

} // namespace

KESTA_CLI_COMMAND("index", "build or update the catalogue of the replay library", runIndex);
