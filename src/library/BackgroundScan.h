// A scan of the library on a worker thread, for a front end whose own thread must never wait on the
// disk: progress and the end are signals delivered to the owner's thread.
#pragma once

#include "Scan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace library {

class BackgroundScan : public QObject {
    Q_OBJECT
public:
    // The scan opens its own connection to the catalogue at databasePath.
    explicit BackgroundScan(const QString& databasePath, QObject* parent = nullptr);
    // Cancels a running scan and waits for it to stop (what was read is kept).
    ~BackgroundScan() override;

    // Starts a scan of folders (and of the files directly in flatFolders). While one runs, the request
    // is remembered and one more scan follows the running one (with the latest folders), so a burst of
    // changes costs at most one extra scan. With reload the scan first hands over every row the
    // catalogue holds (rowsLoaded), before it looks at the folders.
    void start(const QStringList& folders, const Settings& settings, const QStringList& flatFolders = {},
               bool reload = false);
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    void progress(int done, int total);
    // The scan ended; the catalogue holds its rows. cancelled: stopped before every file was read.
    void finished(int files, int read, int removed, bool cancelled);
    // The catalogue as it stands (a scan with reload), then each batch of rows as it is written and
    // the paths of rows dropped: enough for a list to follow the catalogue without reading it itself.
    void rowsLoaded(const QVector<library::ReplayFacts>& rows);
    void rowsWritten(const QVector<library::ReplayFacts>& rows);
    void rowsRemoved(const QStringList& paths);
    // Every folder the scan walks, before it reads any file (what a watcher of the library watches).
    void foldersWalked(const QStringList& folders);

private:
    void launch();
    QString m_databasePath;
    QStringList m_folders;
    QStringList m_flatFolders;
    Settings m_settings;
    bool m_reload = false;
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    bool m_again = false;
};

} // namespace library
