/*
 * Mails queued replay paths one at a time on a worker thread that start() launches and stop()
 * joins. m_mutex guards the entries, settings, options and stop flag that the caller's thread and
 * the worker share. enqueue() and each finished try rewrite the queue file through save(), which
 * stores only each path and its try count, so start() can reload what a former run left. run()
 * picks the entry with the earliest due time and sleeps on m_wake until it is due. It then mails
 * that entry with the lock released and, from the MailResult, either removes it or reschedules it
 * after the next delay of Options.
 */
#include "MailQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace autosave {

namespace {

// Steady-clock times only compare within one run, which is why save() writes try counts but no due
// times.
qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MailQueue::MailQueue(const QString& file, QObject* parent)
    : QObject(parent), m_file(file.isEmpty() ? defaultFile() : file) {}

MailQueue::~MailQueue() {
    stop();
}

QString MailQueue::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/KESTA/mail-queue.json");
}

void MailQueue::setSettings(const Settings& s) {
    std::lock_guard lock(m_mutex);
    m_settings = s;
}

void MailQueue::setOptions(const Options& options) {
    std::lock_guard lock(m_mutex);
    m_options = options;
}

void MailQueue::start() {
    if (m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        // What a former run left: tried again at once, with the tries it had.
        QFile file(m_file);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonArray mails =
                QJsonDocument::fromJson(file.readAll()).object().value("mails").toArray();
            for (const auto& value : mails) {
                const QJsonObject mail = value.toObject();
                const QString path = mail.value("path").toString();
                // Entries enqueued before start() are already in the file, because enqueue saves,
                // so the path check keeps them from being loaded twice.
                const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                               [&](const Entry& e) { return e.path == path; });
                if (!path.isEmpty() && !known) {
                    // Loaded entries get dueMs 0, which lies in the past, so run() mails them at
                    // once; a negative stored try count is clamped to 0.
                    m_entries.push_back({path, std::max(0, mail.value("tries").toInt()), 0});
                }
            }
        }
    }
    // stop() left m_cancel cancelled; it is reset before the worker starts, because each mail of
    // the new run is handed a pointer to it.
    m_cancel.reset();
    m_thread = std::thread([this] { run(); });
}

void MailQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        // m_stop is set under the lock so that run(), which checks it with the lock held, cannot
        // miss it between its check and its wait.
        m_stop = true;
    }
    m_wake.notify_all();
    // notify_all wakes a waiting run(); cancel reaches a ForwardReplay in progress, which runs
    // without the lock.
    m_cancel.cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void MailQueue::enqueue(const QString& path) {
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({path, 0, nowMs()});
        save();
    }
    m_wake.notify_all();
}

qsizetype MailQueue::pending() const {
    std::lock_guard lock(m_mutex);
    // The entry being mailed is counted too, because run() erases it only after the try.
    return qsizetype(m_entries.size());
}

void MailQueue::save() {
    QJsonArray mails;
    for (const Entry& e : m_entries) {
        mails.append(QJsonObject{{"path", e.path}, {"tries", e.tries}});
    }
    // An empty queue with no file yet writes nothing, so no file exists until something is queued;
    // an existing file that empties is rewritten with an empty list.
    if (mails.isEmpty() && !QFile::exists(m_file)) {
        return;
    }
    QDir().mkpath(QFileInfo(m_file).path());
    // QSaveFile writes to a temporary file and replaces m_file only on commit(), so an interrupted
    // write leaves the former queue intact.
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{"mails", mails}}).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void MailQueue::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // The mail due first; wait for it (or for a new one, or the stop).
        const auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });
        if (next == m_entries.end()) {
            m_wake.wait(lock);
            continue;
        }
        const qint64 wait = next->dueMs - nowMs();
        if (wait > 0) {
            m_wake.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        const QString path = next->path;
        const Settings settings = m_settings;
        MailOptions mailOptions = m_options.mail;
        mailOptions.cancel = &m_cancel;
        // The path, settings and options were copied under the lock, so ForwardReplay runs
        // unlocked and enqueue(), setSettings() and pending() never wait for the network.
        lock.unlock();
        const MailResult result = ForwardReplay(path, settings, mailOptions);
        lock.lock();
        // A stop during the try leaves the entry and its try count unchanged, so the mail is tried
        // again after the next start.
        if (m_stop) {
            break; // cut off by the stop: it stays queued
        }
        const auto entry =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == path; });
        // The entry is looked up again by path, because the vector may have grown or moved while
        // the lock was released.
        if (entry == m_entries.end()) {
            continue;
        }
        const int tries = ++entry->tries;
        const int maxTries = int(m_options.retryDelaysMs.size()) + 1;
        // With the default two delays, maxTries is 3. A passable failure at try 1 is due again
        // 30000 ms later and at try 2 120000 ms later; at try 3 it is dropped. A failure that
        // cannot pass is dropped at once. A result that was not attempted is removed with no
        // signal.
        const bool done = result.sent || !result.attempted;
        const bool dropped = !done && (!result.mayPass || tries >= maxTries);
        if (done || dropped) {
            m_entries.erase(entry);
        } else {
            // Here tries is at least 1 and below maxTries, so tries - 1 always indexes inside
            // retryDelaysMs.
            entry->dueMs = nowMs() + m_options.retryDelaysMs[size_t(tries - 1)];
        }
        save();
        // The lock is released so that a slot run on this thread can call pending() or enqueue()
        // without blocking on m_mutex.
        lock.unlock();
        if (result.sent) {
            Q_EMIT mailSent(path);
        } else if (result.attempted) {
            Q_EMIT mailFailed(path, result.error, tries, dropped);
        }
        lock.lock();
    }
}

} // namespace autosave
