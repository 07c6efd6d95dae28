// The real kesta-cli watch: a replay dropped as LastReplay.w3g is filed and mailed.
#include "SettingsStore.h"
#include "SmtpServer.h"
#include "Wc3Info.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
        // The settings folder stays the same for the whole run: the toolkit takes it once per process.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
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
    // Turns mail forwarding on in the settings store, to the test's server on 127.0.0.1.
    static void forwardTo(int port) {
        Settings s;
        QString gateway;
        settings::readStore(s, gateway);
        s.smtpEnabled = "1";
        s.smtpHost = "127.0.0.1";
        s.smtpPort = QString::number(port);
        s.smtpAuthType = "None";
        s.smtpFromAddress = "kesta@example.test";
        s.smtpRecipients = "friend@example.test";
        settings::writeStore(s, gateway);
    }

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
        m_startErr = err;
        m_process.setReadChannel(QProcess::StandardOutput);
    }

    QByteArray m_startErr; // what startWatch read from stderr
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

    forwardTo(server.port());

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

// With a mail server that never answers, filing goes on (a second game is filed while the first mail
// hangs) and SIGTERM still ends the watch at once.
TEST_F(WatchCliTest, ASilentServerHoldsUpNeitherFilingNorTheStop) {
    const QString source = completeCorpusReplay();
    ASSERT_FALSE(source.isEmpty()) << "no complete replay in " << corpusDir().toStdString();
    QTemporaryDir serverDir;
    testing_autosave::SmtpServer server;
    testing_autosave::SmtpServerOptions silent;
    silent.mode = "silent";
    QString reason;
    ASSERT_TRUE(server.start(serverDir.path(), silent, &reason)) << reason.toStdString();
    forwardTo(server.port());

    startWatch({"--replay-folder", m_folder});
    QByteArray out;
    for (int game = 0; game < 2; ++game) {
        ASSERT_TRUE(QFile::copy(source, QDir(m_folder).filePath("LastReplay.w3g")));
        while (out.count('\n') < game + 1) {
            ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << "game " << game << " was not filed";
            out += m_process.readAllStandardOutput();
        }
        ASSERT_TRUE(server.waitForEvents("connect", 1));
    }
    EXPECT_EQ(out.count(" Saved LastReplay.w3g to "), 2);

    QElapsedTimer clock;
    clock.start();
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    // Far below the 15 s the mail would wait for the server.
    EXPECT_LT(clock.elapsed(), 5'000);
    std::printf("kesta-cli watch stopped %lld ms after SIGTERM\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    // The mails that did not go out wait in the data folder for the next start.
    QFile queue(m_tmp.filePath("data/KESTA/mail-queue.json"));
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
    EXPECT_EQ(queue.readAll().count("\"path\""), 2);
}

// The replay folder removed and made again: the watch says so on stderr, and a replay moved into the
// new folder is filed.
TEST_F(WatchCliTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
    const QString source = completeCorpusReplay();
    ASSERT_FALSE(source.isEmpty()) << "no complete replay in " << corpusDir().toStdString();
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.smtpEnabled = "0";
    settings::writeStore(s, gateway);
    startWatch({"--replay-folder", m_folder});
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    m_process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("is gone")) {
        ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << err.toStdString();
        err += m_process.readAllStandardError();
    }
    ASSERT_TRUE(QDir().mkpath(m_folder));
    while (!err.contains("is back")) {
        ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << err.toStdString();
        err += m_process.readAllStandardError();
    }
    m_process.setReadChannel(QProcess::StandardOutput);
    // Moved in from outside, as a finished game would be.
    const QString outside = m_tmp.filePath("LastReplay.w3g");
    ASSERT_TRUE(QFile::copy(source, outside));
    ASSERT_TRUE(QFile::rename(outside, QDir(m_folder).filePath("LastReplay.w3g")));
    QByteArray out;
    while (!out.contains('\n')) {
        ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << "not filed";
        out += m_process.readAllStandardOutput();
    }
    EXPECT_TRUE(out.startsWith(" Saved LastReplay.w3g to ")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath("LastReplay.w3g")));
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    EXPECT_EQ(m_process.exitCode(), 0);
}

// A LastReplay.w3g that is a symbolic link or a FIFO is neither followed, opened nor moved: the watch
// says so once on stderr and goes on (a FIFO would block a pass that opened it).
TEST_F(WatchCliTest, ALinkOrAFifoIsLeftWhereItIsWithAMessage) {
    const QString source = completeCorpusReplay();
    ASSERT_FALSE(source.isEmpty()) << "no complete replay in " << corpusDir().toStdString();
    struct Case {
        const char* what;
        std::function<bool(const QByteArray&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"a symbolic link",
         [&](const QByteArray& p) {
             return ::symlink(QFile::encodeName(source).constData(), p.constData()) == 0;
         },
         "LastReplay.w3g is a symbolic link: left where it is, not filed"},
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; },
         "LastReplay.w3g is not a regular file: left where it is, not filed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWatch({"--replay-folder", m_folder});
        const QByteArray path = QFile::encodeName(QDir(m_folder).filePath("LastReplay.w3g"));
        ASSERT_TRUE(c.make(path));
        m_process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        while (!err.contains(c.message)) {
            ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << err.toStdString();
            err += m_process.readAllStandardError();
        }
        // More changes in the folder: the pass runs again, but the message is not repeated.
        QFile other(QDir(m_folder).filePath("other.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("x");
        other.close();
        QThread::msleep(500);
        m_process.terminate();
        ASSERT_TRUE(m_process.waitForFinished(10'000));
        err += m_process.readAllStandardError();
        EXPECT_EQ(err.count(c.message), 1) << err.toStdString();
        EXPECT_EQ(m_process.exitCode(), 0);
        EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty());
        struct stat st = {};
        ASSERT_EQ(::lstat(path.constData(), &st), 0) << "it must stay where it is";
        EXPECT_TRUE(QFile::exists(source));
        ASSERT_EQ(::remove(path.constData()), 0);
        QFile::remove(other.fileName());
    }
}

// Two accounts of a later client in a Lutris prefix of the temporary home: with "Save replays of every
// account" on, a game ending in each account's folder is filed into that folder's tree; with it off,
// only the chosen folder is followed.
TEST_F(WatchCliTest, EveryAccountsFolderWhenTheSwitchIsOn) {
    const QString source = completeCorpusReplay();
    ASSERT_FALSE(source.isEmpty()) << "no complete replay in " << corpusDir().toStdString();
    const QString documents =
        m_tmp.filePath("home/Games/warcraft-iii/drive_c/users/ann/Documents/Warcraft III");
    const QString accounts[] = {documents + "/BattleNet/111111/Replays",
                                documents + "/BattleNet/222222/Replays"};
    for (const QString& account : accounts) {
        ASSERT_TRUE(QDir().mkpath(account));
    }
    const auto saveAllAccounts = [](const char* value) {
        Settings s;
        QString gateway;
        settings::readStore(s, gateway);
        s.smtpEnabled = "0";
        s.genSaveAllAccounts = value;
        ASSERT_TRUE(settings::writeStore(s, gateway));
    };

    // On: each account's game in its own folder.
    saveAllAccounts("1");
    startWatch({"--replay-folder", m_folder});
    m_process.setReadChannel(QProcess::StandardError);
    QByteArray err = m_startErr;
    while (err.count("also watching") < 2) {
        ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << err.toStdString();
        err += m_process.readAllStandardError();
    }
    for (const QString& account : accounts) {
        EXPECT_TRUE(err.contains(("also watching '" + account + "'").toUtf8())) << err.toStdString();
    }
    m_process.setReadChannel(QProcess::StandardOutput);
    QByteArray out;
    for (const QString& account : accounts) {
        ASSERT_TRUE(QFile::copy(source, account + "/LastReplay.w3g"));
        while (!out.contains(("Saved " + account + "/LastReplay.w3g to " + account + "/").toUtf8())) {
            ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << out.toStdString();
            out += m_process.readAllStandardOutput();
        }
    }
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    EXPECT_EQ(m_process.exitCode(), 0);
    out += m_process.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    for (qsizetype i = 0; i < 2; ++i) {
        const QString filed = QString::fromUtf8(lines[i]).section(" to ", 1, -1);
        ASSERT_TRUE(filed.startsWith(accounts[i] + "/")) << filed.toStdString();
        EXPECT_TRUE(QFileInfo(filed).isFile()) << filed.toStdString();
        EXPECT_FALSE(QFile::exists(accounts[i] + "/LastReplay.w3g"));
    }
    EXPECT_TRUE(QDir(m_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Off: the account's game stays where the game wrote it; the chosen folder's is filed.
    saveAllAccounts("0");
    startWatch({"--replay-folder", m_folder});
    ASSERT_TRUE(QFile::copy(source, accounts[0] + "/LastReplay.w3g"));
    ASSERT_TRUE(QFile::copy(source, m_folder + "/LastReplay.w3g"));
    out.clear();
    while (!out.contains('\n')) {
        ASSERT_TRUE(m_process.waitForReadyRead(10'000)) << "not filed";
        out += m_process.readAllStandardOutput();
    }
    EXPECT_TRUE(out.startsWith(" Saved LastReplay.w3g to ")) << out.toStdString();
    QThread::msleep(500);
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(10'000));
    out += m_process.readAllStandardOutput();
    EXPECT_EQ(out.count('\n'), 1) << out.toStdString();
    EXPECT_FALSE((m_startErr + m_process.readAllStandardError()).contains("also watching"));
    EXPECT_TRUE(QFile::exists(accounts[0] + "/LastReplay.w3g"));
}

} // namespace
