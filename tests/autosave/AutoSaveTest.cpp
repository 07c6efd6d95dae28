// The LastReplay pass on real files in a temporary replay folder.
#include "AutoSave.h"
#include "Naming.h"
#include "SettingsStore.h"
#include "SmtpServer.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString filePathOf(const FileNameResult& name, const QString& suffix = {}) {
    return name.category + "/" + name.matchup + "/" + name.fileName + suffix + ".w3g";
}

class AutoSaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The settings store of this run lives in a folder of its own.
        static QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("WINEPREFIX", (home.path() + "/wine").toUtf8());
    }

    void SetUp() override {
        testing_autosave::ensureApplication();
        ASSERT_TRUE(m_tmp.isValid());
        m_folder = m_tmp.filePath("replay");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        QString gateway;
        settings::readStore(m_settings, gateway);
        m_settings.smtpEnabled = "0";
        m_replay = fixtures::buildReplay(fixtures::oneVersusOne());
    }

    QString lastReplay() const { return QDir(m_folder).filePath("LastReplay.w3g"); }
    // Writes LastReplay.w3g as the game would, with the same finishing time for every game, so
    // that equal games give equal names.
    bool writeLastReplay(const fixtures::Bytes& bytes) const {
        if (!fixtures::writeFile(QFile::encodeName(lastReplay()).toStdString(), bytes)) {
            return false;
        }
        QFile file(lastReplay());
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime(QDate(2012, 5, 4), QTime(12, 30, 15)),
                                QFileDevice::FileModificationTime);
    }
    // The name filing gives the LastReplay.w3g on disk (its file time counts).
    FileNameResult expectedName() const {
        const Wc3Info info(QFile::encodeName(lastReplay()).toStdString());
        return BuildFileName(info, m_settings);
    }
    fixtures::Bytes read(const QString& relative) const {
        return fixtures::readFile(QFile::encodeName(QDir(m_folder).filePath(relative)).toStdString());
    }

    QTemporaryDir m_tmp;
    QString m_folder;
    Settings m_settings;
    fixtures::Bytes m_replay;
    bool m_busy = false;
};

TEST_F(AutoSaveTest, FilesLastReplayAndSetsTheStatusText) {
    ASSERT_TRUE(writeLastReplay(m_replay));
    const FileNameResult name = expectedName();
    ASSERT_FALSE(name.fileName.isEmpty());

    const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);

    const QString relative = filePathOf(name);
    EXPECT_EQ(pass.filed, relative);
    EXPECT_EQ(pass.filedPath, QDir(m_folder).filePath(relative));
    EXPECT_EQ(pass.status, " Saved LastReplay.w3g to " + relative);
    EXPECT_TRUE(pass.updateTree);
    EXPECT_TRUE(pass.mailError.isEmpty());
    EXPECT_FALSE(m_busy);
    EXPECT_FALSE(QFile::exists(lastReplay()));
    EXPECT_EQ(read(relative), m_replay);

    // The move itself brings another pass: it finds nothing and changes nothing.
    const autosave::PassResult next = autosave::DirChanged(m_settings, m_folder, m_busy);
    EXPECT_TRUE(next.status.isEmpty());
    EXPECT_TRUE(next.filed.isEmpty());
    EXPECT_FALSE(next.updateTree);
}

TEST_F(AutoSaveTest, NoLastReplayChangesNothing) {
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(m_folder + "/other.w3g").toStdString(), m_replay));
    const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
    EXPECT_TRUE(pass.status.isEmpty());
    EXPECT_TRUE(pass.filed.isEmpty());
    EXPECT_FALSE(pass.updateTree);
    EXPECT_FALSE(m_busy);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"other.w3g"});
}

TEST_F(AutoSaveTest, ABusyFlagSkipsThePass) {
    ASSERT_TRUE(writeLastReplay(m_replay));
    m_busy = true;
    const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
    EXPECT_TRUE(m_busy) << "the flag belongs to whoever set it";
    EXPECT_TRUE(pass.status.isEmpty());
    EXPECT_FALSE(pass.updateTree);
    EXPECT_TRUE(QFile::exists(lastReplay()));

    // Once the rename command is over, the next pass files it.
    m_busy = false;
    EXPECT_FALSE(autosave::DirChanged(m_settings, m_folder, m_busy).filed.isEmpty());
    EXPECT_FALSE(QFile::exists(lastReplay()));
}

TEST_F(AutoSaveTest, ARefusedFileStays) {
    const fixtures::Bytes garbage(3000, 0x41);
    fixtures::ReplaySpec oldBuild = fixtures::oneVersusOne();
    oldBuild.build = 6000; // below the oldest build the reader accepts
    for (const fixtures::Bytes& bytes : {garbage, fixtures::buildReplay(oldBuild), fixtures::Bytes{}}) {
        ASSERT_TRUE(writeLastReplay(bytes));
        const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
        EXPECT_TRUE(pass.status.isEmpty());
        EXPECT_TRUE(pass.filed.isEmpty());
        EXPECT_FALSE(m_busy);
        EXPECT_EQ(fixtures::readFile(QFile::encodeName(lastReplay()).toStdString()), bytes);
        EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"LastReplay.w3g"});
    }
}

TEST_F(AutoSaveTest, AReplayWrittenInPiecesIsFiledOnlyWhenCompleteAndOnce) {
    // A replay of several blocks, written the way the game does: a piece at a time.
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.blockSize = 128;
    for (int i = 0; i < 200; ++i) {
        game.records.timeSlot(250, {{1, fixtures::Actions().rightClick()}});
    }
    const fixtures::Bytes whole = fixtures::buildReplay(game);
    ASSERT_GT(whole.size(), 500u);
    {
        // The reader takes a truncated replay as far as it goes: only completeness tells it apart.
        const Wc3Info half(whole.data(), whole.size() / 2);
        ASSERT_TRUE(half.valid);
        ASSERT_FALSE(half.complete);
    }

    int filed = 0;
    for (const size_t size : {whole.size() / 4, whole.size() / 2, whole.size() - 1, whole.size()}) {
        ASSERT_TRUE(writeLastReplay(fixtures::Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size))));
        const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
        if (size < whole.size()) {
            EXPECT_TRUE(pass.filed.isEmpty()) << "filed after " << size << " of " << whole.size() << " bytes";
            EXPECT_TRUE(pass.status.isEmpty());
            EXPECT_TRUE(QFile::exists(lastReplay()));
        } else {
            EXPECT_FALSE(pass.filed.isEmpty());
            EXPECT_EQ(read(pass.filed), whole);
        }
        filed += pass.filed.isEmpty() ? 0 : 1;
    }
    EXPECT_TRUE(autosave::DirChanged(m_settings, m_folder, m_busy).filed.isEmpty());
    EXPECT_EQ(filed, 1);
}

TEST_F(AutoSaveTest, TwoGamesWithOneNameGiveNameAndNameTilde1) {
    ASSERT_TRUE(writeLastReplay(m_replay));
    const FileNameResult name = expectedName();
    const autosave::PassResult first = autosave::DirChanged(m_settings, m_folder, m_busy);
    ASSERT_TRUE(writeLastReplay(m_replay));
    ASSERT_EQ(expectedName().fileName, name.fileName) << "the second game must give the same name";
    const autosave::PassResult second = autosave::DirChanged(m_settings, m_folder, m_busy);
    EXPECT_EQ(first.filed, filePathOf(name));
    EXPECT_EQ(second.filed, filePathOf(name, "~1"));
    EXPECT_EQ(second.status, " Saved LastReplay.w3g to " + second.filed);
    EXPECT_EQ(read(first.filed), m_replay);
    EXPECT_EQ(read(second.filed), m_replay);
}

TEST_F(AutoSaveTest, AFailingMailLeavesTheReplayFiledAndTheNextPassWorks) {
    m_settings.smtpEnabled = "1";
    m_settings.smtpHost = "127.0.0.1";
    m_settings.smtpPort = "abc";
    m_settings.smtpFromAddress = "kesta@example.test";
    m_settings.smtpRecipients = "friend@example.test";
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(writeLastReplay(m_replay));
        const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
        ASSERT_FALSE(pass.filed.isEmpty());
        EXPECT_EQ(read(pass.filed), m_replay);
        EXPECT_FALSE(pass.mailError.isEmpty());
        EXPECT_EQ(pass.status,
                  " Saved LastReplay.w3g to " + pass.filed + " \u2014 mail not sent: " + pass.mailError);
        EXPECT_FALSE(m_busy);
        EXPECT_FALSE(QFile::exists(lastReplay()));
    }
}

TEST_F(AutoSaveTest, TheFiledReplayIsMailed) {
    QTemporaryDir serverDir;
    testing_autosave::SmtpServer server;
    QString reason;
    ASSERT_TRUE(server.start(serverDir.path(), {}, &reason)) << reason.toStdString();
    m_settings.smtpEnabled = "1";
    m_settings.smtpHost = "127.0.0.1";
    m_settings.smtpPort = QString::number(server.port());
    m_settings.smtpAuthType = "None";
    m_settings.smtpFromAddress = "kesta@example.test";
    m_settings.smtpRecipients = "friend@example.test";

    ASSERT_TRUE(writeLastReplay(m_replay));
    const autosave::PassResult pass = autosave::DirChanged(m_settings, m_folder, m_busy);
    ASSERT_FALSE(pass.filed.isEmpty());
    EXPECT_TRUE(pass.mailError.isEmpty()) << pass.mailError.toStdString();
    EXPECT_EQ(pass.status, " Saved LastReplay.w3g to " + pass.filed);
    ASSERT_TRUE(server.waitForEvents("message", 1));
    const QJsonObject message = server.events("message").first();
    const QJsonArray attachments = message.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value("filename").toString(), QFileInfo(pass.filed).fileName());
    const QByteArray sent =
        QByteArray::fromBase64(attachments[0].toObject().value("data_b64").toString().toLatin1());
    EXPECT_EQ(sent, QByteArray(reinterpret_cast<const char*>(m_replay.data()), qsizetype(m_replay.size())));
}

} // namespace
