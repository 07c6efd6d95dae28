// The real kesta-cli watch: a replay dropped as LastReplay.w3g is filed and mailed.
#include "SettingsStore.h"
#include "SmtpServer.h"
#include "Wc3Info.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString corpusDir() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QStringLiteral(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

// The first corpus replay (by name) that the reader takes whole.
QString completeCorpusReplay() {
    const QDir dir(corpusDir() + "/replays");
    for (const QString& name : dir.entryList({"*.w3g"}, QDir::Files, QDir::Name)) {
        const Wc3Info info(QFile::encodeName(dir.filePath(name)).toStdString());
        if (info.valid && info.complete) {
            return dir.filePath(name);
        }
    }
    return {};
}

class WatchCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_autosave::ensureApplication();
        ASSERT_TRUE(m_tmp.isValid());
        // The settings store of this run lives in a folder of its own, for this process and the CLI.
        qputenv("HOME", m_tmp.filePath("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_tmp.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_tmp.filePath("data").toUtf8());
        qputenv("WINEPREFIX", m_tmp.filePath("wine").toUtf8());
        m_folder = m_tmp.filePath("replay");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_process.setProgram(QStringLiteral(KESTA_CLI_PATH));
        m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    }
    void TearDown() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }

    // Starts kesta-cli watch and waits until it watches.
    void startWatch(const QStringList& args) {
        m_process.setArguments(QStringList{"watch"} + args);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(10'000));
        QByteArray err;
        m_process.setReadChannel(QProcess::StandardError);
        while (!err.contains("watching")) {
            ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << err.toStdString();
            err += m_process.readAllStandardError();
        }
        m_process.setReadChannel(QProcess::StandardOutput);
    }

    QTemporaryDir m_tmp;
    QString m_folder;
    QProcess m_process;
};

TEST_F(WatchCliTest, FilesAndMailsADroppedLastReplay) {
    const QString source = completeCorpusReplay();
    ASSERT_FALSE(source.isEmpty()) << "no complete replay in " << corpusDir().toStdString();
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = sourceFile.readAll();

    QTemporaryDir serverDir;
    testing_autosave::SmtpServer server;
    QString reason;
    ASSERT_TRUE(server.start(serverDir.path(), {}, &reason)) << reason.toStdString();

    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.smtpEnabled = "1";
    s.smtpHost = "127.0.0.1";
    s.smtpPort = QString::number(server.port());
    s.smtpAuthType = "None";
    s.smtpFromAddress = "kesta@example.test";
    s.smtpRecipients = "friend@example.test";
    settings::writeStore(s, gateway);

    startWatch({"--replay-folder", m_folder});
    ASSERT_TRUE(QFile::copy(source, QDir(m_folder).filePath("LastReplay.w3g")));

    QByteArray out;
    while (!out.contains('\n')) {
        ASSERT_TRUE(m_process.waitForReadyRead(15'000)) << "no status line";
        out += m_process.readAllStandardOutput();
    }
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n')));
    const QString prefix = " Saved LastReplay.w3g to ";
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    const QString filed = line.mid(prefix.size());
    QFile filedFile(QDir(m_folder).filePath(filed));
    ASSERT_TRUE(filedFile.open(QIODevice::ReadOnly)) << filed.toStdString();
    EXPECT_EQ(filedFile.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath("LastReplay.w3g")));

    ASSERT_TRUE(server.waitForEvents("message", 1));
    const QJsonArray attachments = server.events("message").first().value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value("filename").toString(), QFileInfo(filed).fileName());
    EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject().value("data_b64").toString().toLatin1()),
              bytes);

    // SIGTERM ends it with status 0.
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty()) << "one line per filed replay";
}

TEST_F(WatchCliTest, SigintEndsItWithStatusZero) {
    startWatch({"--replay-folder", m_folder});
    ::kill(pid_t(m_process.processId()), SIGINT);
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
}

TEST_F(WatchCliTest, AFolderThatCannotBeWatchedAndUsageErrors) {
    const std::pair<QStringList, int> cases[] = {
        {{"--replay-folder", m_tmp.filePath("missing")}, 1},
        {{"--replay-folder"}, 2},
        {{"--bogus"}, 2},
        {{"extra-file.w3g"}, 2},
    };
    for (const auto& [args, status] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        m_process.setArguments(QStringList{"watch"} + args);
        m_process.start();
        ASSERT_TRUE(m_process.waitForFinished(10'000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), status);
        EXPECT_FALSE(m_process.readAllStandardError().isEmpty());
    }
}

} // namespace
