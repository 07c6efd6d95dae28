// Filing many replays off the front end's thread, with the catalogue following each move, and the
// catalogue's side of a replay filed elsewhere (the auto-save).
#pragma once

#include "Catalogue.h"
#include "Settings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <deque>
#include <mutex>

class QThread;

namespace library {

// What filing did with one file.
struct FilingOutcome {
    QString path;   // the file as selected
    QString result; // the path relative to the replay folder, or naming::notFiled()
    QString reason; // why it was not filed; empty when it was
    QString to;     // where it went (a dry run: would go), absolute and clean; empty when not filed
    bool filed() const;
};

// The catalogue follows a replay that filing moved from `from` to `to` (full paths). A row of the old
// path moves with the file; it keeps its facts, and the file's new modification time when the row
// was up to date with the file before the move (fromSize, fromModified: the file's stamp then), so a
// row that was already behind is still read again by the next scan. A file without a row is read
// once and put. False when the catalogue could not be written.
bool followMove(Catalogue& catalogue, const QString& from, const QString& to, qint64 fromSize,
                qint64 fromModified, const Settings& settings);

// The catalogue takes a replay that arrived at path (read once and put). False when the catalogue
// could not be written.
bool followNewFile(Catalogue& catalogue, const QString& path, const Settings& settings);

// Files a list of replays with naming::fileReplay on a worker thread, in list order. Every signal is
// emitted on the thread that owns the job. A cancel takes effect between files: each file is either
// filed or untouched (filing never leaves a partial file under a replay name). After each move the
// job's own connection to the catalogue follows it, so a list over the catalogue needs no rescan.
//
// With dryRun nothing is moved, created or written: the results are the names a real run would give
// (each name counted as taken for the files after it), for a preview.
class FilingJob : public QObject {
    Q_OBJECT
public:
    // databasePath: the catalogue to follow the moves in; empty: none.
    explicit FilingJob(const QString& databasePath, QObject* parent = nullptr);
    // Cancels a running job and waits for the file being filed (what was filed stays filed).
    ~FilingJob() override;

    // Starts filing paths below replayFolder. False (and nothing started) while a job runs.
    bool start(const QStringList& paths, const Settings& settings, const QString& replayFolder,
               bool dryRun = false);
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }

    // Every outcome so far, in list order (complete after finished).
    const QVector<FilingOutcome>& outcomes() const { return m_outcomes; }

Q_SIGNALS:
    // The file being filed now (its name only) and the count done before it; the first at once,
    // then at most every 50 ms, and done == total at the end.
    void progress(int done, int total, const QString& current);
    // Files done since the last signal (at most every 50 ms, and at the end), in list order; the
    // catalogue already holds their moves.
    void filesDone(const QVector<FilingOutcome>& outcomes);
    // The job ended: filed files, files done (less than the list after a cancel), cancelled.
    void finished(int filed, int done, bool cancelled);

private:
    void run(const QStringList& paths, const Settings& settings, const QString& replayFolder, bool dryRun);
    void deliver(bool last);

    QString m_databasePath;
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    QVector<FilingOutcome> m_outcomes;
    // Handed from the worker to the owner's thread.
    std::mutex m_mutex;
    std::deque<FilingOutcome> m_pending;
    int m_total = 0;
    QString m_current;
    int m_done = 0;
    bool m_deliveryQueued = false;
};

// The catalogue's side of replays filed one at a time elsewhere (the window's auto-save): each path
// given is read once on a worker thread with its own catalogue connection and put, in order.
class CatalogueFollower : public QObject {
    Q_OBJECT
public:
    explicit CatalogueFollower(const QString& databasePath, QObject* parent = nullptr);
    // Waits for the file being read; the ones queued behind it are left to the next scan.
    ~CatalogueFollower() override;

    void addFile(const QString& path, const Settings& settings);
    bool isBusy() const;

Q_SIGNALS:
    // The catalogue holds the row of path now (emitted on the owner's thread).
    void added(const QString& path, bool written);

private:
    void runQueue();
    QString m_databasePath;
    QThread* m_thread = nullptr;
    mutable std::mutex m_mutex;
    std::deque<std::pair<QString, Settings>> m_queue;
    std::atomic_bool m_stop{false};
};

} // namespace library
