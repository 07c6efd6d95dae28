#include "DirChange.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Names created, deleted or moved in and out, and files written; the folder itself only.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR;

// Reads every pending event of the non-blocking descriptor. Returns false when the descriptor failed.
bool drain(int fd) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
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
    m_notifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_notifyFd < 0 || m_stopFd < 0 ||
        ::inotify_add_watch(m_notifyFd, QFile::encodeName(m_folder).constData(), kWatchMask) < 0) {
        closeDescriptors();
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
    if (m_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    closeDescriptors();
}

void TDirChange::closeDescriptors() {
    if (m_notifyFd >= 0) {
        ::close(m_notifyFd);
        m_notifyFd = -1;
    }
    if (m_stopFd >= 0) {
        ::close(m_stopFd);
        m_stopFd = -1;
    }
}

void TDirChange::Execute() {
    // The watcher only waits; it runs a little below the program's other threads.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 2);

    pollfd fds[2] = {{m_notifyFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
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
        if (!drain(m_notifyFd)) {
            return;
        }

        // Hand one call to the owning thread and wait until it has returned or the stop comes.
        quint64 generation = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                return;
            }
            generation = ++m_generation;
        }
        QMetaObject::invokeMethod(
            this, [this, generation] { CallDirChanged(generation); }, Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        m_callDone.wait(lock, [&] { return m_stopRequested || m_finished == generation; });
        if (m_stopRequested) {
            return;
        }
    }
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
