/*
 * Chooses the library folders and refreshes the catalogue for the commands that share these
 * options. libraryFolders prefers folders given explicitly over the settings. updateCatalogue
 * checks that the catalogue opened, reports a rebuild, and runs library::scan with the settings
 * and, on a terminal, a progress callback.
 */
#include "LibraryOptions.h"

#include "CliText.h"
#include "SettingsStore.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace cli {

QStringList libraryFolders(const QStringList& given) {
    if (!given.isEmpty()) {
        return given;
    }
    const QString folder = settings::replayFolder(loadSettingsWith({}));
    // An empty replay folder yields an empty list, which callers treat as no folder being set.
    return folder.isEmpty() ? QStringList() : QStringList{folder};
}

bool updateCatalogue(const char* command, library::Catalogue& catalogue, const QStringList& folders,
                     library::ScanResult* result) {
    if (!catalogue.isOpen()) {
        std::fprintf(stderr, "kesta-cli %s: cannot open the catalogue %s: %s\n", command,
                     QFile::encodeName(catalogue.path()).constData(),
                     catalogue.message().toLocal8Bit().constData());
        return false;
    }
    if (catalogue.wasRebuilt()) {
        std::fprintf(stderr, "kesta-cli %s: %s\n", command, catalogue.message().toLocal8Bit().constData());
    }
    library::ScanOptions options;
    options.folders = folders;
    options.settings = loadSettingsWith({});
    // Progress redraws one line with carriage returns, so it is shown only when stderr is a
    // terminal. The closing newline is written only if any replay was read.
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal) {
        options.progress = [](int done, int total) {
            if (total > 0) {
                std::fprintf(stderr, "\rreading replays: %d/%d", done, total);
                std::fflush(stderr);
            }
        };
    }
    const library::ScanResult r = library::scan(catalogue, options);
    if (terminal && r.read > 0) {
        std::fputc('\n', stderr);
    }
    // result is optional; with nullptr the scan counts are discarded.
    if (result) {
        *result = r;
    }
    return true;
}

} // namespace cli
