#include "FolderWatchSet.h"

#include "DirChange.h"
#include "WinePrefixes.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>

namespace autosave {

namespace {

// The folder itself: its canonical path when it exists, else its cleaned absolute path.
QString sameFolderKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void FolderWatchSet::letGo(TDirChange* watcher) {
    // Stopped now (no call is handed over afterwards); deleted later, as this may run while one of
    // its calls is on the stack, below a nested event loop.
    watcher->stop();
    watcher->disconnect(this);
    watcher->deleteLater();
}

bool savesEveryAccount(const Settings& s) {
    return s.genSaveAllAccounts == QLatin1String("1");
}

QStringList laterClientFolders(const QString& home, const QString& chosen) {
    QStringList out;
    QSet<QString> seen;
    if (!chosen.isEmpty()) {
        seen.insert(sameFolderKey(chosen));
    }
    for (const settings::wine::WinePrefix& prefix : settings::wine::findPrefixes(home)) {
        for (const QString& folder : settings::wine::documentsReplayFolders(prefix.path)) {
            const QString key = sameFolderKey(folder);
            if (!seen.contains(key)) {
                seen.insert(key);
                out.append(folder);
            }
        }
    }
    return out;
}

FolderWatchSet::FolderWatchSet(Finder finder, QObject* parent)
    : QObject(parent), m_finder(std::move(finder)) {}

FolderWatchSet::~FolderWatchSet() {
    stop();
}

void FolderWatchSet::start(int lookAgainMs) {
    if (m_looker.joinable() || !m_finder) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    m_firstLook = true;
    m_looker = std::thread([this, lookAgainMs] { lookLoop(lookAgainMs); });
}

void FolderWatchSet::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_looker.joinable()) {
        m_looker.join();
    }
    for (TDirChange* watcher : std::as_const(m_watchers)) {
        letGo(watcher);
    }
    m_watchers.clear();
    m_order.clear();
    m_skipped.clear();
}

void FolderWatchSet::lookLoop(int lookAgainMs) {
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested) {
        lock.unlock();
        const QStringList found = m_finder();
        lock.lock();
        if (m_stopRequested) {
            break;
        }
        // Applied on the owning thread; an answer still on its way when the set stops is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, found] {
                {
                    std::lock_guard guard(m_mutex);
                    if (m_stopRequested) {
                        return;
                    }
                }
                apply(found);
            },
            Qt::QueuedConnection);
        m_wake.wait_for(lock, std::chrono::milliseconds(lookAgainMs), [this] { return m_stopRequested; });
    }
}

void FolderWatchSet::apply(const QStringList& found) {
    const bool atStart = m_firstLook;
    m_firstLook = false;
    // Folders no longer found are let go (a watcher waiting for its folder to come back included).
    for (const QString& folder : QStringList(m_order)) {
        if (found.contains(folder)) {
            continue;
        }
        letGo(m_watchers.take(folder));
        m_order.removeAll(folder);
        m_skipped.remove(folder);
        Q_EMIT folderDropped(folder);
    }
    QStringList added;
    for (const QString& folder : found) {
        if (m_watchers.contains(folder)) {
            continue;
        }
        auto* watcher = new TDirChange(folder, this);
        connect(watcher, &TDirChange::dirChanged, this, [this, folder] { Q_EMIT dirChanged(folder); });
        connect(watcher, &TDirChange::folderGone, this, [this, folder] { Q_EMIT folderGone(folder); });
        connect(watcher, &TDirChange::folderBack, this, [this, folder] { Q_EMIT folderBack(folder); });
        if (!watcher->start()) {
            // Gone again since it was found, or not readable: the next look tries again.
            delete watcher;
            continue;
        }
        m_watchers.insert(folder, watcher);
        added.append(folder);
    }
    // Kept in the finder's order.
    QStringList order;
    for (const QString& folder : found) {
        if (m_watchers.contains(folder)) {
            order.append(folder);
        }
    }
    m_order = order;
    for (const QString& folder : std::as_const(added)) {
        Q_EMIT folderAdded(folder, atStart);
        // The signal's receiver may have stopped the set.
        if (!m_watchers.contains(folder)) {
            return;
        }
        if (!atStart) {
            Q_EMIT dirChanged(folder);
        }
    }
}

void FolderWatchSet::passSkipped(const QString& folder) {
    if (m_watchers.contains(folder)) {
        m_skipped.insert(folder);
    }
}

void FolderWatchSet::retrySkipped() {
    const QStringList folders = m_order;
    for (const QString& folder : folders) {
        if (m_skipped.remove(folder) && m_watchers.contains(folder)) {
            Q_EMIT dirChanged(folder);
        }
    }
}

} // namespace autosave
