// The replay-folder watcher: turns changes in one folder into calls on the thread that owns it.
#pragma once

#include "FileDescriptor.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Watches one folder, not its subfolders: names created, deleted or moved in and out, and files
// written. A thread of its own waits (never polls the folder); after each wake-up it drains every
// pending change, then hands one call of CallDirChanged to the thread that owns this object and
// blocks until that call has returned. Changes made during a call give exactly one more call,
// however many there were.
//
// When the folder is removed or moved away, folderGone is emitted and the watcher waits (checking
// twice a second) until a folder exists at the path again; it then emits folderBack and hands one
// call over, so that what was put there meanwhile is seen.
//
//   auto* watcher = new TDirChange(replayFolder, this);
//   connect(watcher, &TDirChange::dirChanged, this, &TFormMain::DirChanged);
//   watcher->start();   // false: the folder cannot be watched; no calls will come
//   ...
//   watcher->stop();    // ends a wait in progress at once; no call is handed over afterwards
//
// The owning thread must run an event loop (the GUI's or QCoreApplication's) for calls to arrive.
class TDirChange : public QObject {
    Q_OBJECT

public:
    explicit TDirChange(const QString& folder, QObject* parent = nullptr);
    // Stops the watcher (see stop()).
    ~TDirChange() override;

    TDirChange(const TDirChange&) = delete;
    TDirChange& operator=(const TDirChange&) = delete;

    // Opens the notification on the folder and starts the thread at a low priority. Returns false
    // (and stays idle) when the folder cannot be watched: empty path, missing folder, no access.
    bool start();
    // The stop request: wakes the thread at once, makes any call already handed over do nothing,
    // and waits for the thread to end (it does not wait for the owning thread, so calling stop()
    // from a slot of dirChanged is fine). Safe to call more than once.
    void stop();

    bool isRunning() const { return m_thread.joinable(); }
    const QString& folder() const { return m_folder; }

Q_SIGNALS:
    // Emitted on the owning thread, once per batch of changes, while the watcher waits.
    void dirChanged();
    // The watched folder was removed or moved away / is there again and watched.
    void folderGone();
    void folderBack();

private:
    void Execute();
    void CallDirChanged(quint64 generation);
    bool handOver();
    void notify(void (TDirChange::*signal)());
    bool waitForFolder();

    QString m_folder;
    autosave::FileDescriptor m_notifyFd; // inotify
    autosave::FileDescriptor m_stopFd;   // eventfd: the stop signal
    int m_watch = -1;                    // the watch of m_folder in m_notifyFd
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_callDone;
    bool m_stopRequested = false; // guarded by m_mutex
    quint64 m_generation = 0;     // the hand-off in flight; guarded by m_mutex
    quint64 m_finished = 0;       // the last hand-off that returned; guarded by m_mutex
};
