/*
 * Runs scan() over a Catalogue on a QThread made for each run, and re-emits every callback the
 * scan makes as a signal queued to this object's thread. A call to start while a thread exists
 * only stores the latest folders and sets m_again. The queued end-of-run lambda then deletes the
 * thread, emits finished, and launches once more if m_again is still set. cancel clears m_again
 * and raises the atomic flag that the scan is handed a pointer to.
 */
#include "BackgroundScan.h"

#include <QThread>

namespace library {

BackgroundScan::BackgroundScan(const QString& databasePath, QObject* parent)
    : QObject(parent), m_databasePath(databasePath) {}

BackgroundScan::~BackgroundScan() {
    m_again = false;
    cancel();
    if (m_thread) {
        // Blocks until the worker returns after the scan has seen m_cancel; the thread is deleted
        // here, on the owner's thread.
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundScan::start(const QStringList& folders, const Settings& settings,
                           const QStringList& flatFolders, bool reload) {
    m_folders = folders;
    m_flatFolders = flatFolders;
    m_settings = settings;
    // Reload is OR-ed in, so a reload asked for during a running scan survives a later start that
    // passes false; launch consumes it.
    m_reload = m_reload || reload;
    if (isRunning()) {
        // The follow-up scan reads the members when it launches, so only the latest folders and
        // settings are used.
        m_again = true;
        return;
    }
    launch();
}

void BackgroundScan::cancel() {
    m_again = false;
    m_cancel = true;
}

bool BackgroundScan::isRunning() const {
    return m_thread != nullptr;
}

void BackgroundScan::launch() {
    // Reset for each run, so a cancel stops only the run it reached.
    m_cancel = false;
    // Copies are captured by value, since start may change the members on the owner's thread while
    // the worker runs.
    const QString database = m_databasePath;
    ScanOptions options;
    options.folders = m_folders;
    options.flatFolders = m_flatFolders;
    options.settings = m_settings;
    options.cancel = &m_cancel;
    const bool reload = m_reload;
    m_reload = false;
    // Every signal is emitted on the owner's thread, whatever the receivers' connection.
    options.progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { Q_EMIT progress(done, total); }, Qt::QueuedConnection);
    };
    options.written = [this](const QVector<ReplayFacts>& rows) {
        QMetaObject::invokeMethod(
            this, [this, rows] { Q_EMIT rowsWritten(rows); }, Qt::QueuedConnection);
    };
    options.removed = [this](const QStringList& paths) {
        QMetaObject::invokeMethod(
            this, [this, paths] { Q_EMIT rowsRemoved(paths); }, Qt::QueuedConnection);
    };
    options.walked = [this](const QStringList& folders) {
        QMetaObject::invokeMethod(
            this, [this, folders] { Q_EMIT foldersWalked(folders); }, Qt::QueuedConnection);
    };
    m_thread = QThread::create([this, database, options, reload] {
        // The worker opens its own Catalogue, because a Catalogue is used on the thread that made
        // it.
        Catalogue catalogue(database);
        ScanResult r;
        if (catalogue.isOpen()) {
            if (reload) {
                QMetaObject::invokeMethod(
                    this, [this, rows = catalogue.all()] { Q_EMIT rowsLoaded(rows); }, Qt::QueuedConnection);
            }
            r = scan(catalogue, options);
        } else {
            r.cancelled = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                // This is the worker's last act, so wait returns at once. m_thread is cleared
                // before finished, so receivers see isRunning false.
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                Q_EMIT finished(r.files, r.read, r.removed, r.cancelled);
                if (m_again) {
                    m_again = false;
                    launch();
                }
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

} // namespace library
