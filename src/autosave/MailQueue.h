// The mail queue: filed replays are mailed in the background, one at a time, so that filing never
// waits for the network.
#pragma once

#include "ForwardReplay.h"
#include "Settings.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace autosave {

// Mails the replays handed to enqueue() on a thread of its own, one at a time. A mail that fails for
// a reason that may pass (no connection, no answer, a dropped connection, a 4xx reply) is tried again
// after the delays of Options; a mail that still fails then, or fails for good (a 5xx reply, settings
// that cannot give a mail, a missing file), is reported through mailFailed and dropped. The replay
// itself stays filed. The queue is kept in a small file, so that mails still waiting when the program
// ends are sent after the next start. stop() ends a mail in progress at once; it stays queued.
//
//   MailQueue queue;                     // the file in the data folder
//   queue.setSettings(settings);         // read at each mail; again whenever they change
//   connect(&queue, &MailQueue::mailFailed, this, ...);   // emitted on the queue's thread
//   queue.start();
//   queue.enqueue(filedPath);
class MailQueue : public QObject {
    Q_OBJECT

public:
    struct Options {
        MailOptions mail;
        // The waits before the second, third, ... try: one try more than there are delays.
        std::vector<int> retryDelaysMs{30'000, 120'000};
    };

    // The queue kept in file (defaultFile() when empty).
    explicit MailQueue(const QString& file = {}, QObject* parent = nullptr);
    ~MailQueue() override;
    MailQueue(const MailQueue&) = delete;
    MailQueue& operator=(const MailQueue&) = delete;

    // $XDG_DATA_HOME/KESTA/mail-queue.json
    static QString defaultFile();

    void setSettings(const Settings& s);
    // Before start().
    void setOptions(const Options& options);

    // Loads the mails a former run left in the file and starts working them off.
    void start();
    // Ends the work at once: a mail in progress is cut off and stays queued (in the file too).
    // Safe to call more than once.
    void stop();

    // Queues the replay at path (a full path) for mail, behind any waiting.
    void enqueue(const QString& path);
    // The mails waiting or in progress.
    qsizetype pending() const;
    const QString& file() const { return m_file; }

Q_SIGNALS:
    // Emitted on the queue's thread: connect with a receiver that lives on the thread that shows it.
    void mailSent(const QString& path);
    // A try failed; dropped says it was the last one (the mail is out of the queue).
    void mailFailed(const QString& path, const QString& error, int tries, bool dropped);

private:
    struct Entry {
        QString path;
        int tries = 0;
        qint64 dueMs = 0; // on the steady clock
    };

    void run();
    void save(); // with m_mutex held

    QString m_file;
    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Settings m_settings;          // guarded by m_mutex
    std::vector<Entry> m_entries; // guarded by m_mutex
    bool m_stop = false;          // guarded by m_mutex
    MailCancel m_cancel;
    std::thread m_thread;
};

} // namespace autosave
