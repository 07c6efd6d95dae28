#include "Scan.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace library {

bool isReplayFile(const QString& path) {
    return path.endsWith(QLatin1String(".w3g"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".nwg"), Qt::CaseInsensitive);
}

QStringList listLibraryFiles(const QStringList& folders, const QStringList& flatFolders, QStringList* dirs) {
    QStringList files;
    QSet<QString> seen;
    QSet<QString> walked;
    const auto walk = [&](const QString& folder, bool recursive) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            return;
        }
        const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (!walked.contains(root)) {
            walked.insert(root);
            if (dirs) {
                *dirs << root;
            }
        }
        QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QDirIterator::IteratorFlags flags = QDirIterator::NoIteratorFlags;
        if (recursive) {
            filter |= QDir::AllDirs;
            flags |= QDirIterator::Subdirectories;
        }
        QDirIterator it(root, filter, flags);
        while (it.hasNext()) {
            const QString path = it.next(); // clean and absolute, as the folder is
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!walked.contains(path)) {
                    walked.insert(path);
                    if (dirs) {
                        *dirs << path;
                    }
                }
            } else if (info.isFile() && !seen.contains(path)) {
                seen.insert(path);
                files << path;
            }
        }
    };
    for (const QString& folder : folders) {
        walk(folder, true);
    }
    for (const QString& folder : flatFolders) {
        walk(folder, false);
    }
    return files;
}

namespace {

// Reads paths with read on a pool of threads; this thread writes the facts in batches. Returns the
// number written (less than paths.size() after a cancel).
int readAll(Catalogue& catalogue, const QStringList& paths, const ScanOptions& options,
            ReplayFacts (*read)(const QString&, const Settings&), int doneBefore, int total) {
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    const int count = static_cast<int>(paths.size());
    if (count == 0) {
        return 0;
    }
    // Readers take the next file by index and hand their facts over through a queue.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<ReplayFacts> queue;
    std::atomic_int next{0};
    int finishedReaders = 0;
    int readCount = 0; // facts handed over so far
    const int threads = std::max(1, options.threads > 0 ? options.threads : QThread::idealThreadCount());
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (int i = next++; i < count && !cancelled(); i = next++) {
                ReplayFacts f = read(paths[i], options.settings);
                std::lock_guard lock(mutex);
                queue.push_back(std::move(f));
                ++readCount;
                ready.notify_one();
            }
            std::lock_guard lock(mutex);
            ++finishedReaders;
            ready.notify_one();
        });
    }
    // Facts are written in batches (a transaction per file would be slow); progress counts files
    // read, shown at the first one and then at most every 50 ms, so that a bar moves and a cancel
    // takes effect between files rather than between batches.
    int written = 0;
    int reported = 0;
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    QElapsedTimer sinceReport;
    sinceReport.start();
    for (;;) {
        QVector<ReplayFacts> batch;
        bool done = false;
        int readSoFar = 0;
        {
            std::unique_lock lock(mutex);
            ready.wait_for(lock, std::chrono::milliseconds(50), [&] {
                return (reported == 0 && readCount > 0) || queue.size() >= 512 || finishedReaders == threads;
            });
            done = finishedReaders == threads;
            readSoFar = readCount;
            if (done || queue.size() >= 512 || sinceWrite.elapsed() >= 250) {
                while (!queue.empty()) {
                    batch.append(std::move(queue.front()));
                    queue.pop_front();
                }
            }
        }
        if (!batch.isEmpty()) {
            if (catalogue.put(batch) && options.written) {
                options.written(batch);
            }
            written += static_cast<int>(batch.size());
            sinceWrite.restart();
        }
        if (readSoFar != reported && (done || reported == 0 || sinceReport.elapsed() >= 50)) {
            reported = readSoFar;
            sinceReport.restart();
            if (options.progress) {
                options.progress(doneBefore + readSoFar, total);
            }
        }
        if (done) {
            break;
        }
    }
    pool.waitForDone();
    return written;
}

} // namespace

ScanResult scan(Catalogue& catalogue, const ScanOptions& options) {
    ScanResult result;
    const QStringList files = listLibraryFiles(options.folders, options.flatFolders, &result.folders);
    result.files = static_cast<int>(files.size());
    if (options.walked) {
        options.walked(result.folders);
    }
    QHash<QString, Catalogue::Stamp> stamps = catalogue.stamps();
    QStringList toRead;
    QStringList toComplete; // unchanged rows that hold quick facts only
    for (const QString& path : files) {
        const auto it = stamps.constFind(path);
        if (it != stamps.constEnd()) {
            qint64 size = -1, modified = -1;
            fileStamp(path, size, modified);
            if (it->size != size || it->modified != modified || it->parserVersion != kParserVersion) {
                toRead << path;
            } else if (!it->fullRead) {
                toComplete << path;
            }
            stamps.erase(it);
        } else {
            toRead << path;
        }
    }
    // Whatever is left in stamps is gone from the folders.
    const QStringList gone = stamps.keys();
    if (!gone.isEmpty() && catalogue.remove(gone)) {
        result.removed = static_cast<int>(gone.size());
        if (options.removed) {
            options.removed(gone);
        }
    }
    const int reads = static_cast<int>(toRead.size());
    int total = reads + static_cast<int>(toComplete.size());
    if (options.quickFirst) {
        total += reads; // an upper bound: small files are read in full by the quick pass
    }
    if (options.progress) {
        options.progress(0, total);
    }
    if (options.quickFirst) {
        result.read = readAll(catalogue, toRead, options, readQuickFacts, 0, total);
        // The rows the quick pass could not read in full, in the order read.
        const QHash<QString, Catalogue::Stamp> now = catalogue.stamps();
        QStringList quick;
        for (const QString& path : toRead) {
            const auto it = now.constFind(path);
            if (it != now.constEnd() && !it->fullRead) {
                quick << path;
            }
        }
        total = result.read + static_cast<int>(quick.size() + toComplete.size());
        toComplete = quick + toComplete;
        result.completed = readAll(catalogue, toComplete, options, readFacts, result.read, total);
        result.cancelled = result.read < reads || result.completed < toComplete.size();
    } else {
        result.read = readAll(catalogue, toRead, options, readFacts, 0, total);
        result.completed = readAll(catalogue, toComplete, options, readFacts, result.read, total);
        result.cancelled = result.read < reads || result.completed < toComplete.size();
    }
    return result;
}

} // namespace library
