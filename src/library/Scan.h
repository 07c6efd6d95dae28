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
    QStringList folders; // every file below each is catalogued; rows elsewhere are dropped
    // Folders whose files are catalogued without their subfolders' (a folder shown outside the library).
    QStringList flatFolders;
    Settings settings; // filing's category and matchup
    int threads = 0;   // readers; 0: one per core
    // Quick facts (the start of each file) for every new or changed file first, so that a list can
    // show them at once; then the full read. Without it each file is read in full at once.
    bool quickFirst = true;
    const std::atomic_bool* cancel = nullptr; // set to stop; what was read so far is kept
    // Called on the scanning thread as files are read (the first at once, then at most every 50 ms,
    // and at the end): reads done so far and reads to do (with quickFirst a new file counts twice:
    // its quick and its full read). What was read when a cancel comes is written before scan returns.
    std::function<void(int done, int total)> progress;
    // Called on the scanning thread with each batch of rows once it is written, and with the paths of
    // the rows dropped for files that are gone: a list can follow the catalogue without reading it.
    std::function<void(const QVector<ReplayFacts>& rows)> written;
    std::function<void(const QStringList& paths)> removed;
    // Called on the scanning thread once the folders are walked, before any file is read, with every
    // folder walked (as ScanResult::folders).
    std::function<void(const QStringList& folders)> walked;
};

struct ScanResult {
    int files = 0;     // replay files found
    int read = 0;      // files read (new, changed, or catalogued by an older reader)
    int completed = 0; // rows of quick facts read in full afterwards
    int removed = 0;   // rows dropped for files that are gone
    bool cancelled = false;
    QStringList folders; // every folder walked (the folders, their subfolders, the flat folders)
};

// Whether path is named like a replay (.w3g or .nwg, any case). The library catalogues every file of
// its folders, as the file list shows them; a file named otherwise that does not start like a replay
// is refused from its first bytes instead of being read in full.
bool isReplayFile(const QString& path);

// The files below the folders (recursively) and directly in the flat folders, hidden ones included,
// as absolute clean paths. dirs, when given, receives every folder walked.
QStringList listLibraryFiles(const QStringList& folders, const QStringList& flatFolders = {},
                             QStringList* dirs = nullptr);

// Brings catalogue up to date. Runs on the thread that owns catalogue; reading happens on a
// private thread pool.
ScanResult scan(Catalogue& catalogue, const ScanOptions& options);

} // namespace library
