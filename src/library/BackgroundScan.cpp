#include "BackgroundScan.h"

#include <QThread>

namespace library {

BackgroundScan::BackgroundScan(const QString& databasePath, QObject* parent)
    : QObject(parent), m_databasePath(databasePath) {}

BackgroundScan::~BackgroundScan() {
    m_again = false;
    cancel();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundScan::start(const QStringList& folders, const Settings& settings) {
    m_folders = folders;
    m_settings = settings;
    if (isRunning()) {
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
    m_cancel = false;
    const QString database = m_databasePath;
    ScanOptions options;
    options.folders = m_folders;
    options.settings = m_settings;
    options.cancel = &m_cancel;
    // Every signal is emitted on the owner's thread, whatever the receivers' connection.
    options.progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { Q_EMIT progress(done, total); }, Qt::QueuedConnection);
    };
    m_thread = QThread::create([this, database, options] {
        Catalogue catalogue(database);
        ScanResult r;
        if (catalogue.isOpen()) {
            r = scan(catalogue, options);
        } else {
            r.cancelled = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, r] {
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
