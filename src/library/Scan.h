// Bringing the catalogue up to date with the library folders: new and changed files (by size and
// modification time) are read on a pool of threads, vanished ones dropped, unchanged ones not read.
#pragma once

#include "Catalogue.h"
#include "Settings.h"

#include <QStringList>
#include <atomic>
#include <functional>

namespace library {

struct ScanOptions {
    QStringList folders; // every replay file below each is catalogued; rows elsewhere are dropped
    Settings settings;   // filing's category and matchup
    int threads = 0;     // readers; 0: one per core
    // Quick facts (the start of each file) for every new or changed file first, so that a list can
    // show them at once; then the full read. Without it each file is read in full at once.
    bool quickFirst = true;
    const std::atomic_bool* cancel = nullptr; // set to stop; what was read so far is kept
    // Called on the scanning thread as files are read (the first at once, then at most every 50 ms,
    // and at the end): reads done so far and reads to do (with quickFirst a new file counts twice:
    // its quick and its full read). What was read when a cancel comes is written before scan returns.
    std::function<void(int done, int total)> progress;
};

struct ScanResult {
    int files = 0;     // replay files found
    int read = 0;      // files read (new, changed, or catalogued by an older reader)
    int completed = 0; // rows of quick facts read in full afterwards
    int removed = 0;   // rows dropped for files that are gone
    bool cancelled = false;
};

// Whether path names a file the library catalogues (.w3g or .nwg, any case).
bool isReplayFile(const QString& path);

// The replay files below the folders, recursively, as absolute clean paths.
QStringList listReplayFiles(const QStringList& folders);

// Brings catalogue up to date. Runs on the thread that owns catalogue; reading happens on a
// private thread pool.
ScanResult scan(Catalogue& catalogue, const ScanOptions& options);

} // namespace library
