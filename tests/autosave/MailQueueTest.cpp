// The mail queue against real SMTP servers on 127.0.0.1: tries, back-off, the report, the file that
// keeps it over a restart, and a stop that does not wait for the network.
#include "MailQueue.h"
#include "AutoSaveText.h"
#include "SmtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_autosave::SmtpServer;
using testing_autosave::SmtpServerOptions;
using testing_autosave::waitUntil;

namespace {

// One mailFailed report: the replay's path, the error text, the tries so far, and whether the
// queue gave the mail up.
struct Failure {
    QString path;
    QString error;
    int tries;
    bool dropped;
};

class MailQueueTest : public ::testing::Test {
protected:
    // Two retry delays of 100 and 200 ms allow three tries in all. The 400 ms connect timeout
    // keeps each try against a silent server short.
    void SetUp() override {
        testing_autosave::ensureApplication();
        ASSERT_TRUE(m_tmp.isValid());
        m_replayPath = m_tmp.filePath("[04-05-12]Bob(HU) vs Alice(RN~NE).w3g");
        QFile file(m_replayPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'r'));
        file.close();
        m_queueFile = m_tmp.filePath("data/KESTA/mail-queue.json");
        m_settings.smtpEnabled = "1";
        m_settings.smtpHost = "127.0.0.1";
        m_settings.smtpAuthType = "None";
        m_settings.smtpFromAddress = "kesta@example.test";
        m_settings.smtpRecipients = "friend@example.test";
        m_options.retryDelaysMs = {100, 200};
        m_options.mail.connectTimeoutMs = 400;
    }

    void startServer(SmtpServer& server, const QString& mode) {
        SmtpServerOptions options;
        options.mode = mode;
        QString reason;
        // Each server gets its own temporary folder, kept in m_serverDirs until the fixture ends.
        // The port goes into m_settings, which is why tests start the server before makeQueue.
        ASSERT_TRUE(server.start(m_serverDirs.emplace_back(std::make_unique<QTemporaryDir>())->path(),
                                 options, &reason))
            << reason.toStdString();
        m_settings.smtpPort = QString::number(server.port());
    }

    // A queue whose reports land in m_failures and m_sent.
    std::unique_ptr<autosave::MailQueue> makeQueue() {
        auto queue = std::make_unique<autosave::MailQueue>(m_queueFile);
        queue->setSettings(m_settings);
        queue->setOptions(m_options);
        // Both connections use m_context as their context, so they end when the fixture ends,
        // whichever queue sent the signal.
        QObject::connect(queue.get(), &autosave::MailQueue::mailFailed, &m_context,
                         [this](const QString& path, const QString& error, int tries, bool dropped) {
                             m_failures.push_back({path, error, tries, dropped});
                         });
        QObject::connect(queue.get(), &autosave::MailQueue::mailSent, &m_context,
                         [this](const QString& path) { m_sent << path; });
        return queue;
    }

    // An empty array means the file is missing or unreadable.
    QByteArray queueFileText() const {
        QFile file(m_queueFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_tmp;
    std::vector<std::unique_ptr<QTemporaryDir>> m_serverDirs;
    QString m_replayPath;
    QString m_queueFile;
    Settings m_settings;
    autosave::MailQueue::Options m_options;
    QObject m_context;
    std::vector<Failure> m_failures;
    QStringList m_sent;
};

// A failure that may pass is tried again after each delay, then reported and dropped; a final one
// (a 5xx reply) is reported and dropped at once. The replay stays where it is.
TEST_F(MailQueueTest, FailingServersAreTriedAFewTimesThenReported) {
    struct Case {
        const char* mode;
        int tries;
        const char* errorHas;
    };
    // Two delays give three tries for the modes that may pass. The 550 reply is final, so "refuse"
    // gives one try.
    const Case cases[] = {
        {"drop-data", 3, ""},
        {"silent", 3, ""},
        {"refuse", 1, "550 5.7.1 Relaying denied for this sender"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_failures.clear();
        SmtpServer server;
        startServer(server, c.mode);
        auto queue = makeQueue();
        queue->start();
        queue->enqueue(m_replayPath);
        ASSERT_TRUE(waitUntil([&] { return !m_failures.empty() && m_failures.back().dropped; }, 20'000));
        ASSERT_EQ(int(m_failures.size()), c.tries);
        for (size_t i = 0; i < m_failures.size(); ++i) {
            EXPECT_EQ(m_failures[i].path, m_replayPath);
            // Tries count up from 1, and only the last report is marked dropped. For "silent" that
            // gives tries 1, 2 and 3, with dropped false, false, true.
            EXPECT_EQ(m_failures[i].tries, int(i) + 1);
            EXPECT_EQ(m_failures[i].dropped, int(i) + 1 == c.tries);
            EXPECT_FALSE(m_failures[i].error.isEmpty());
            EXPECT_TRUE(m_failures[i].error.contains(c.errorHas)) << m_failures[i].error.toStdString();
        }
        // One connection for each try.
        EXPECT_EQ(server.events("connect").size(), c.tries);
        EXPECT_EQ(queue->pending(), 0);
        EXPECT_FALSE(queueFileText().contains("Bob")) << "a dropped mail stays out of the file";
        EXPECT_TRUE(QFile::exists(m_replayPath));
        EXPECT_TRUE(m_sent.isEmpty());
        // The report built from the last failure must name the replay's file.
        const QString report = view::mailFailureText(m_replayPath, m_failures.back().error, c.tries, true);
        EXPECT_TRUE(report.contains("[04-05-12]Bob(HU) vs Alice(RN~NE).w3g")) << report.toStdString();
    }
}

// A stop cuts off a mail that waits on a server that never answers, at once; the mail stays in the
// file and goes out after the next start.
TEST_F(MailQueueTest, StopDoesNotWaitAndTheQueueSurvivesARestart) {
    // The timeout is far above the 5 s limit checked after stop, so a stop that waited for the
    // connect would fail the test.
    m_options.mail.connectTimeoutMs = 15'000;
    {
        SmtpServer silent;
        startServer(silent, "silent");
        auto queue = makeQueue();
        queue->start();
        queue->enqueue(m_replayPath);
        ASSERT_TRUE(silent.waitForEvents("connect", 1));
        QElapsedTimer clock;
        clock.start();
        // The queue is stopped while the mail waits on a server that never answers.
        queue->stop();
        EXPECT_LT(clock.elapsed(), 5'000) << "the stop waited for the server";
        EXPECT_EQ(queue->pending(), 1);
        EXPECT_TRUE(m_failures.empty()) << "a cut-off mail is no failure";
    }
    // The queue was destroyed at the end of the block, yet the file still holds the cut-off mail.
    EXPECT_TRUE(queueFileText().contains("Bob(HU) vs Alice(RN~NE)"));

    SmtpServer server;
    startServer(server, {});
    // A new queue on the same file picks up the pending mail when it starts. It sends the mail to
    // the working server and then empties the file.
    auto queue = makeQueue();
    queue->start();
    ASSERT_TRUE(waitUntil([&] { return !m_sent.isEmpty(); }, 15'000));
    EXPECT_EQ(m_sent, QStringList{m_replayPath});
    ASSERT_TRUE(server.waitForEvents("message", 1));
    EXPECT_EQ(queue->pending(), 0);
    EXPECT_FALSE(queueFileText().contains("Bob"));
}

// Mails go out one at a time, in the order they were queued.
TEST_F(MailQueueTest, OneAtATimeInOrder) {
    SmtpServer server;
    startServer(server, {});
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << m_tmp.filePath(QString("game%1.w3g").arg(i));
        ASSERT_TRUE(QFile::copy(m_replayPath, paths.last()));
    }
    auto queue = makeQueue();
    // All three mails are queued before start. The sent order and one connection per mail show the
    // mails went out singly, in queued order.
    for (const QString& path : paths) {
        queue->enqueue(path);
    }
    queue->start();
    ASSERT_TRUE(waitUntil([&] { return m_sent.size() == 3; }, 15'000));
    EXPECT_EQ(m_sent, paths);
    EXPECT_EQ(server.events("connect").size(), 3);
}

} // namespace
