#include "DirChange.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Names created, deleted or moved in and out, and files written; the folder itself only, and the
// folder's own removal or move.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// How often a watcher whose folder is gone looks for it again.
constexpr int kLookAgainMs = 500;

enum class Drained { Changes, FolderGone, Failed };

// Reads every pending event of the non-blocking descriptor.
Drained drain(int fd) {
    alignas(inotify_event) char buffer[16 * 1024];
    bool gone = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                gone = gone || (event.mask & kGoneMask) != 0;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event.len);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return gone ? Drained::FolderGone : Drained::Changes;
        }
        return Drained::Failed;
    }
}

} // namespace

TDirChange::TDirChange(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

TDirChange::~TDirChange() {
    stop();
}

bool TDirChange::start() {
    if (m_thread.joinable() || m_folder.isEmpty()) {
        return false;
    }
    m_notifyFd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    m_stopFd.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    m_watch = m_notifyFd.valid()
                  ? ::inotify_add_watch(m_notifyFd.get(), QFile::encodeName(m_folder).constData(), kWatchMask)
                  : -1;
    if (!m_notifyFd.valid() || !m_stopFd.valid() || m_watch < 0) {
        m_notifyFd.reset();
        m_stopFd.reset();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    m_thread = std::thread([this] { Execute(); });
    return true;
}

void TDirChange::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_callDone.notify_all();
    if (m_stopFd.valid()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopFd.get(), &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_notifyFd.reset();
    m_stopFd.reset();
}

void TDirChange::Execute() {
    // The watcher only waits; it runs a little below the program's other threads.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 2);

    pollfd fds[2] = {{m_notifyFd.get(), POLLIN, 0}, {m_stopFd.get(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return;
        }
        switch (drain(m_notifyFd.get())) {
        case Drained::Failed:
            return;
        case Drained::FolderGone:
            notify(&TDirChange::folderGone);
            if (!waitForFolder()) {
                return;
            }
            notify(&TDirChange::folderBack);
            break;
        case Drained::Changes:
            break;
        }
        if (!handOver()) {
            return;
        }
    }
}

void TDirChange::notify(void (TDirChange::*signal)()) {
    QMetaObject::invokeMethod(
        this,
        [this, signal] {
            std::unique_lock lock(m_mutex);
            if (!m_stopRequested) {
                lock.unlock();
                (this->*signal)();
            }
        },
        Qt::QueuedConnection);
}

bool TDirChange::waitForFolder() {
    // The old watch ends with the folder (a folder moved away is no longer ours to watch).
    const QByteArray path = QFile::encodeName(m_folder);
    ::inotify_rm_watch(m_notifyFd.get(), m_watch);
    pollfd stop = {m_stopFd.get(), POLLIN, 0};
    for (;;) {
        m_watch = ::inotify_add_watch(m_notifyFd.get(), path.constData(), kWatchMask);
        if (m_watch >= 0) {
            // The same folder may still be there (only a subfolder changed) or a new one; either way
            // the events of the old one are stale.
            drain(m_notifyFd.get());
            return true;
        }
        const int ready = ::poll(&stop, 1, kLookAgainMs);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            return false;
        }
    }
}

bool TDirChange::handOver() {
    // Hand one call to the owning thread and wait until it has returned or the stop comes.
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopRequested) {
            return false;
        }
        generation = ++m_generation;
    }
    QMetaObject::invokeMethod(
        this, [this, generation] { CallDirChanged(generation); }, Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_callDone.wait(lock, [&] { return m_stopRequested || m_finished == generation; });
    return !m_stopRequested;
}

void TDirChange::CallDirChanged(quint64 generation) {
    bool stopRequested = false;
    {
        std::lock_guard lock(m_mutex);
        stopRequested = m_stopRequested;
    }
    // Marks the hand-off done on every path, so the watcher never waits for a call that is over.
    struct Done {
        TDirChange* self;
        quint64 generation;
        ~Done() {
            {
                std::lock_guard lock(self->m_mutex);
                self->m_finished = generation;
            }
            self->m_callDone.notify_all();
        }
    } done{this, generation};
    if (!stopRequested) {
        Q_EMIT dirChanged();
    }
}
