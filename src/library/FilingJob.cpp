/*
 * Files replays on a worker thread through naming::fileReplay and keeps the catalogue in step: a
 * moved file's row follows it, and a file with no row is read afresh. FilingJob's worker pushes
 * outcomes into m_pending under m_mutex and queues deliver() at most once every 50 ms.
 * m_deliveryQueued keeps only one delivery waiting at a time. The final deliver(true) joins the
 * thread and emits finished. CatalogueFollower drains a queue of new files on one worker with its
 * own Catalogue, and starts a new worker when files arrived after the last one found the queue
 * empty.
 */
#include "FilingJob.h"

#include "Naming.h"
#include "ReplayFacts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <memory>

namespace library {

namespace {

// The spelling of a path the catalogue keys its rows by: absolute and clean.
QString cataloguePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// How often the worker hands its results to the owner's thread.
constexpr qint64 kSignalMs = 50;

} // namespace

// naming::notFiled() is the result for a file left where it was.
bool FilingOutcome::filed() const {
    return result != naming::notFiled();
}

bool followMove(Catalogue& catalogue, const QString& from, const QString& to, qint64 fromSize,
                qint64 fromModified, const Settings& settings) {
    // With no row for from, the destination is read as a new file.
    const ReplayFacts row = catalogue.find(from);
    if (row.path.isEmpty()) {
        return followNewFile(catalogue, to, settings);
    }
    qint64 modified = row.modified;
    qint64 size = 0;
    qint64 now = 0;
    // The row takes the file's new time only when it still matches the source's size and time. A
    // row that did not match keeps its old time, so it still differs from the file on disk.
    if (row.size == fromSize && row.modified == fromModified && fileStamp(to, size, now)) {
        modified = now;
    }
    return catalogue.move(from, to, modified);
}

bool followNewFile(Catalogue& catalogue, const QString& path, const Settings& settings) {
    // Reads the file's facts and stores one row under the path's catalogue spelling.
    return catalogue.put({readFacts(cataloguePath(path), settings)});
}

FilingJob::FilingJob(const QString& databasePath, QObject* parent)
    : QObject(parent), m_databasePath(databasePath) {}

FilingJob::~FilingJob() {
    // The worker checks m_cancel before each file, so it stops after the file in hand.
    m_cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool FilingJob::start(const QStringList& paths, const Settings& settings, const QString& replayFolder,
                      bool dryRun) {
    // One job at a time: a start while a worker lives is refused and changes nothing.
    if (m_thread) {
        return false;
    }
    m_cancel = false;
    m_outcomes.clear();
    m_outcomes.reserve(paths.size());
    m_pending.clear();
    m_total = static_cast<int>(paths.size());
    m_done = 0;
    m_current.clear();
    // Everything is reset while no worker exists, so no lock is taken yet.
    m_deliveryQueued = false;
    m_thread = QThread::create(
        [this, paths, settings, replayFolder, dryRun] { run(paths, settings, replayFolder, dryRun); });
    m_thread->start();
    return true;
}

void FilingJob::cancel() {
    m_cancel = true;
}

void FilingJob::run(const QStringList& paths, const Settings& settings, const QString& replayFolder,
                    bool dryRun) {
    std::unique_ptr<Catalogue> catalogue;
    // A dry run, or an empty database path, moves no rows.
    if (!dryRun && !m_databasePath.isEmpty()) {
        catalogue = std::make_unique<Catalogue>(m_databasePath);
        if (!catalogue->isOpen()) {
            catalogue.reset(); // the next scan finds the moved files
        }
    }
    QStringList taken; // the names earlier files of a dry run would take
    QElapsedTimer clock;
    clock.start();
    // Starts one interval back, so the first handOver is not held back by the 50 ms limit.
    qint64 lastSignal = -kSignalMs;
    // Posts at most one delivery every 50 ms unless forced. While a delivery is still queued it
    // posts none, so the owner's queue never holds two.
    const auto handOver = [&](bool force) {
        const qint64 now = clock.elapsed();
        if (!force && now - lastSignal < kSignalMs) {
            return;
        }
        lastSignal = now;
        {
            std::lock_guard lock(m_mutex);
            if (m_deliveryQueued) {
                return;
            }
            m_deliveryQueued = true;
        }
        QMetaObject::invokeMethod(
            this, [this] { deliver(false); }, Qt::QueuedConnection);
    };
    for (int i = 0; i < paths.size() && !m_cancel; ++i) {
        const QString& path = paths[i];
        {
            std::lock_guard lock(m_mutex);
            m_current = QFileInfo(path).fileName();
            // While a file is being filed, done counts only the files before it.
            m_done = i;
        }
        handOver(false);
        FilingOutcome o;
        o.path = path;
        qint64 size = -1;
        qint64 modified = -1;
        // The stamp is taken before filing moves the file, while path still names the source.
        fileStamp(path, size, modified);
        o.result =
            naming::fileReplay(path, settings, replayFolder, dryRun, dryRun ? &taken : nullptr, &o.reason);
        if (o.filed()) {
            o.reason.clear();
            // The result is relative to replayFolder: folder /home/u/r with result sub/name gives
            // /home/u/r/sub/name.
            o.to = cataloguePath(replayFolder + QLatin1Char('/') + QDir::fromNativeSeparators(o.result));
            if (catalogue) {
                // The source is passed in the catalogue's spelling, so find matches the stored
                // row.
                followMove(*catalogue, cataloguePath(path), o.to, size, modified, settings);
            }
        }
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(o));
        m_done = i + 1;
    }
    // Closes the connection on the worker thread that made it, before deliver(true) is queued.
    catalogue.reset();
    QMetaObject::invokeMethod(
        this, [this] { deliver(true); }, Qt::QueuedConnection);
}

void FilingJob::deliver(bool last) {
    // deliver(true) is queued as the worker's last step, so the wait is short. m_thread is null
    // before finished, so a slot can call start again.
    if (last && m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    QVector<FilingOutcome> batch;
    int done = 0;
    QString current;
    {
        std::lock_guard lock(m_mutex);
        batch.reserve(static_cast<qsizetype>(m_pending.size()));
        // Outcomes are moved out under the lock and emitted outside it, so slots never run while
        // m_mutex is held.
        for (FilingOutcome& o : m_pending) {
            batch.append(std::move(o));
        }
        m_pending.clear();
        // Cleared so the next handOver may queue another delivery.
        m_deliveryQueued = false;
        done = m_done;
        current = m_current;
    }
    m_outcomes += batch;
    if (!batch.isEmpty()) {
        Q_EMIT filesDone(batch);
    }
    if (last) {
        int filed = 0;
        for (const FilingOutcome& o : m_outcomes) {
            filed += o.filed() ? 1 : 0;
        }
        // The final progress carries no current file name.
        Q_EMIT progress(done, m_total, QString());
        // filed counts over every outcome of the job. The job counts as cancelled when fewer than
        // m_total files were done.
        Q_EMIT finished(filed, done, done < m_total);
    } else if (m_thread) {
        Q_EMIT progress(done, m_total, current);
    }
}

CatalogueFollower::CatalogueFollower(const QString& databasePath, QObject* parent)
    : QObject(parent), m_databasePath(databasePath) {}

CatalogueFollower::~CatalogueFollower() {
    // The worker stops after the file it is reading; files still queued stay in the queue.
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void CatalogueFollower::addFile(const QString& path, const Settings& settings) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(path, settings);
    }
    // While a worker exists, that worker or the restart in its end lambda picks up the file.
    if (!m_thread) {
        runQueue();
    }
}

bool CatalogueFollower::isBusy() const {
    std::lock_guard lock(m_mutex);
    return m_thread != nullptr || !m_queue.empty();
}

void CatalogueFollower::runQueue() {
    m_thread = QThread::create([this] {
        // Each worker run opens its own Catalogue on the worker thread.
        Catalogue catalogue(m_databasePath);
        while (!m_stop) {
            std::pair<QString, Settings> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty()) {
                    break;
                }
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // If the catalogue cannot open, each file is still reported, with written false.
            const bool written = catalogue.isOpen() && followNewFile(catalogue, next.first, next.second);
            const QString path = cataloguePath(next.first);
            QMetaObject::invokeMethod(
                this, [this, path, written] { Q_EMIT added(path, written); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                bool more = false;
                {
                    std::lock_guard lock(m_mutex);
                    // Files added after the worker found the queue empty are picked up here by a
                    // new worker.
                    more = !m_queue.empty();
                }
                if (more) {
                    runQueue();
                }
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

} // namespace library
