// The LastReplay pass on real files in a temporary replay folder.
#include "AutoSave.h"
#include "AutoSaveText.h"
#include "DirChange.h"
#include "MailQueue.h"
#include "Naming.h"
#include "ReplayFolderTest.h"
#include "SettingsStore.h"
#include "SmtpServer.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Joins the four parts into a path relative to the replay folder, in the form a pass reports in
// filed; for example, category "A", matchup "B", fileName "C" and suffix "~1" give "A/B/C~1.w3g".
QString filePathOf(const FileNameResult& name, const QString& suffix = {}) {
    return name.category + "/" + name.matchup + "/" + name.fileName + suffix + ".w3g";
}

// Builds on ReplayFolderTest, whose m_folder, m_settings and m_tmp every test here uses; m_folder
// is the replay folder that each pass scans.
class AutoSaveTest : public testing_autosave::ReplayFolderTest {
protected:
    // The base SetUp runs first, then one one-versus-one replay is built per test; tests that need
    // other games build their own bytes.
    void SetUp() override {
        ReplayFolderTest::SetUp();
        m_replay = fixtures::buildReplay(fixtures::oneVersusOne());
    }

    // Only names the file the game writes; nothing here creates it until writeLastReplay is
    // called.
    QString lastReplay() const { return QDir(m_folder).filePath("LastReplay.w3g"); }
    // Writes LastReplay.w3g as the game would, with the same finishing time for every game, so
    // that equal games give equal names.
    bool writeLastReplay(const fixtures::Bytes& bytes) const {
        // On a failed write this returns at once and leaves the file time alone.
        if (!fixtures::writeFile(QFile::encodeName(lastReplay()).toStdString(), bytes)) {
            return false;
        }
        // setFileTime needs an open file, hence the ReadWrite open; opening for ReadWrite does not
        // truncate, so the bytes just written stay.
        QFile file(lastReplay());
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime(QDate(2012, 5, 4), QTime(12, 30, 15)),
                                QFileDevice::FileModificationTime);
    }
    // The name filing gives the LastReplay.w3g on disk (its file time counts).
    FileNameResult expectedName() const {
        // Parses the file on disk rather than m_replay, so the name depends on the fixed file time
        // set by writeLastReplay and matches what a pass computes from the same file.
        const Wc3Info info(QFile::encodeName(lastReplay()).toStdString());
        return BuildFileName(info, m_settings);
    }
    // Points the mail settings at a local test server on the given port with no authentication;
    // the settings are strings, so the port is converted with QString::number and "1" turns
    // sending on.
    void useServer(int port) {
        m_settings.smtpEnabled = "1";
        m_settings.smtpHost = "127.0.0.1";
        m_settings.smtpPort = QString::number(port);
        m_settings.smtpAuthType = "None";
        m_settings.smtpFromAddress = "kesta@example.test";
        m_settings.smtpRecipients = "friend@example.test";
    }
    // Reads a file given relative to the replay folder, in the form that pass.filed holds.
    fixtures::Bytes read(const QString& relative) const {
        return fixtures::readFile(QFile::encodeName(QDir(m_folder).filePath(relative)).toStdString());
    }

    fixtures::Bytes m_replay;
    // Passed by reference into every pass; the tests check that a pass leaves it as it found it,
    // both when it starts false and when it starts true.
    bool m_busy = false;
};

// One pass moves the file to its computed name and reports it. The status text has a leading
// space, and the bytes arrive unchanged.
TEST_F(AutoSaveTest, FilesLastReplayAndSetsTheStatusText) {
    ASSERT_TRUE(writeLastReplay(m_replay));
    const FileNameResult name = expectedName();
    ASSERT_FALSE(name.fileName.isEmpty());

    // No PassOptions are given, so no mail queue takes part.
    const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);

    const QString relative = filePathOf(name);
    EXPECT_EQ(pass.filed, relative);
    EXPECT_EQ(pass.filedPath, QDir(m_folder).filePath(relative));
    EXPECT_EQ(view::passStatusText(pass), " Saved LastReplay.w3g to " + relative);
    EXPECT_TRUE(pass.updateTree);
    EXPECT_FALSE(m_busy);
    EXPECT_FALSE(QFile::exists(lastReplay()));
    EXPECT_EQ(read(relative), m_replay);

    // The move itself brings another pass: it finds nothing and changes nothing.
    const autosave::PassResult next = autosave::fileLastReplay(m_settings, m_folder, m_busy);
    // An empty status text means the pass has nothing to show in the status bar.
    EXPECT_TRUE(view::passStatusText(next).isEmpty());
    EXPECT_TRUE(next.filed.isEmpty());
    EXPECT_FALSE(next.updateTree);
}

TEST_F(AutoSaveTest, NoLastReplayChangesNothing) {
    // other.w3g is a replay with another name: the pass only looks for LastReplay.w3g, and the
    // entry list shows that it creates no category folder either.
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(m_folder + "/other.w3g").toStdString(), m_replay));
    const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);
    EXPECT_TRUE(view::passStatusText(pass).isEmpty());
    EXPECT_TRUE(pass.filed.isEmpty());
    EXPECT_FALSE(pass.updateTree);
    EXPECT_FALSE(m_busy);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"other.w3g"});
}

// While the flag is set, the pass does nothing, not even reading the file. It does not clear the
// flag on its way out.
TEST_F(AutoSaveTest, ABusyFlagSkipsThePass) {
    ASSERT_TRUE(writeLastReplay(m_replay));
    m_busy = true;
    const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);
    EXPECT_TRUE(m_busy) << "the flag belongs to whoever set it";
    EXPECT_TRUE(view::passStatusText(pass).isEmpty());
    EXPECT_FALSE(pass.updateTree);
    EXPECT_TRUE(QFile::exists(lastReplay()));

    // Once the rename command is over, the next pass files it.
    m_busy = false;
    // The same file, left untouched by the skipped pass, is now filed, which shows that the skip
    // lost nothing.
    EXPECT_FALSE(autosave::fileLastReplay(m_settings, m_folder, m_busy).filed.isEmpty());
    EXPECT_FALSE(QFile::exists(lastReplay()));
}

TEST_F(AutoSaveTest, ARefusedFileStays) {
    // Three inputs the reader refuses: 3000 bytes of one value, a well-formed replay with a
    // too-old build, and an empty file. Each is rewritten over the last before its pass.
    const fixtures::Bytes garbage(3000, 0x41);
    fixtures::ReplaySpec oldBuild = fixtures::oneVersusOne();
    oldBuild.build = 6000; // below the oldest build the reader accepts
    for (const fixtures::Bytes& bytes : {garbage, fixtures::buildReplay(oldBuild), fixtures::Bytes{}}) {
        ASSERT_TRUE(writeLastReplay(bytes));
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);
        EXPECT_TRUE(view::passStatusText(pass).isEmpty());
        EXPECT_TRUE(pass.filed.isEmpty());
        EXPECT_FALSE(m_busy);
        // The refused file keeps its bytes, and the entry list shows that no folder was made and
        // no taken copy was left next to it.
        EXPECT_EQ(fixtures::readFile(QFile::encodeName(lastReplay()).toStdString()), bytes);
        EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"LastReplay.w3g"});
    }
}

// A file that is not a replay is taken, read and given back; giving it back changes the folder, but
// the watcher's next pass does not take it again, so the passes come to rest.
TEST_F(AutoSaveTest, AFileGivenBackBringsNoEndlessPasses) {
    // This file exists before the watcher starts, so it gives no call by itself; only the second
    // write below starts the passes.
    ASSERT_TRUE(writeLastReplay(fixtures::Bytes(3000, 0x41)));
    TDirChange watcher(m_folder);
    int passes = 0;
    QObject::connect(&watcher, &TDirChange::dirChanged, [&] {
        ++passes;
        autosave::fileLastReplay(m_settings, m_folder, m_busy);
    });
    ASSERT_TRUE(watcher.start());
    // One more write brings the first pass.
    ASSERT_TRUE(writeLastReplay(fixtures::Bytes(3000, 0x42)));
    // The predicate is never true, so this only runs the event loop for 1500 ms and lets every
    // pass the watcher hands over run.
    testing_autosave::waitUntil([] { return false; }, 1'500);
    watcher.stop();
    EXPECT_GE(passes, 1);
    // At least one pass ran, and no more than four did: giving the file back changes the folder
    // once more, but that must not start an endless chain of passes.
    EXPECT_LE(passes, 4);
    EXPECT_EQ(fixtures::readFile(QFile::encodeName(lastReplay()).toStdString()), fixtures::Bytes(3000, 0x42));
    // LastReplay.w3g still holds the second write's bytes. Listing with Hidden shows that no
    // hidden taken copy is left behind.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{"LastReplay.w3g"});
}

TEST_F(AutoSaveTest, AReplayWrittenInPiecesIsFiledOnlyWhenCompleteAndOnce) {
    // A replay of several blocks, written the way the game does: a piece at a time.
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    // A block size of 128 and 200 time slots of 250 give a replay of many blocks, so each cut
    // below falls partway through the data.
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
    // Four cuts: a quarter, a half, all but the last byte, and the whole. With 2000 bytes, for
    // example, these are 500, 1000, 1999 and 2000. Only the last one may be filed.
    for (const size_t size : {whole.size() / 4, whole.size() / 2, whole.size() - 1, whole.size()}) {
        // Each cut is written over the previous one with the same fixed file time, as the game
        // grows the file.
        ASSERT_TRUE(writeLastReplay(fixtures::Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size))));
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);
        if (size < whole.size()) {
            EXPECT_TRUE(pass.filed.isEmpty()) << "filed after " << size << " of " << whole.size() << " bytes";
            EXPECT_TRUE(view::passStatusText(pass).isEmpty());
            EXPECT_TRUE(QFile::exists(lastReplay()));
        } else {
            EXPECT_FALSE(pass.filed.isEmpty());
            EXPECT_EQ(read(pass.filed), whole);
        }
        filed += pass.filed.isEmpty() ? 0 : 1;
    }
    // After the whole replay is filed, another pass finds nothing, and filed ends at exactly one.
    EXPECT_TRUE(autosave::fileLastReplay(m_settings, m_folder, m_busy).filed.isEmpty());
    EXPECT_EQ(filed, 1);
}

TEST_F(AutoSaveTest, TwoGamesWithOneNameGiveNameAndNameTilde1) {
    // The same bytes with the same fixed file time give the same name both times, so the second
    // move must not overwrite the first file.
    ASSERT_TRUE(writeLastReplay(m_replay));
    const FileNameResult name = expectedName();
    const autosave::PassResult first = autosave::fileLastReplay(m_settings, m_folder, m_busy);
    ASSERT_TRUE(writeLastReplay(m_replay));
    ASSERT_EQ(expectedName().fileName, name.fileName) << "the second game must give the same name";
    const autosave::PassResult second = autosave::fileLastReplay(m_settings, m_folder, m_busy);
    EXPECT_EQ(first.filed, filePathOf(name));
    // The second copy gets "~1" just before ".w3g" in the same category and matchup folder, and
    // the status text reports that name.
    EXPECT_EQ(second.filed, filePathOf(name, "~1"));
    EXPECT_EQ(view::passStatusText(second), " Saved LastReplay.w3g to " + second.filed);
    EXPECT_EQ(read(first.filed), m_replay);
    EXPECT_EQ(read(second.filed), m_replay);
}

// Filing never waits for the mail: with a server that never answers, each game is filed at once and
// its mail waits in the queue.
TEST_F(AutoSaveTest, AServerThatNeverAnswersHoldsUpNoFiling) {
    QTemporaryDir serverDir;
    testing_autosave::SmtpServer server;
    testing_autosave::SmtpServerOptions silent;
    // The "silent" mode is the server that never answers.
    silent.mode = "silent";
    QString reason;
    ASSERT_TRUE(server.start(serverDir.path(), silent, &reason)) << reason.toStdString();
    useServer(server.port());
    // The queue keeps its state in a JSON file under the fixture's temporary folder, outside the
    // replay folder.
    autosave::MailQueue queue(m_tmp.filePath("mail-queue.json"));
    queue.setSettings(m_settings);
    queue.start();
    autosave::PassOptions options;
    options.mailQueue = &queue;

    QStringList filed;
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(writeLastReplay(m_replay));
        QElapsedTimer clock;
        clock.start();
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy, options);
        // Five seconds is the bound: a pass that waited on the silent server would run past it.
        EXPECT_LT(clock.elapsed(), 5'000) << "the pass waited for the mail";
        ASSERT_EQ(pass.outcome, autosave::PassOutcome::Filed);
        EXPECT_TRUE(pass.mailQueued);
        EXPECT_EQ(view::passStatusText(pass), " Saved LastReplay.w3g to " + pass.filed);
        EXPECT_EQ(read(pass.filed), m_replay);
        filed << pass.filed;
    }
    // removeDuplicates returns how many it dropped, so 0 means the three games were filed under
    // three different paths.
    EXPECT_EQ(filed.removeDuplicates(), 0);
    // Once the server has seen a connection, the queue has tried to send. Three pending mails then
    // show that none was delivered and all three wait.
    ASSERT_TRUE(server.waitForEvents("connect", 1));
    EXPECT_EQ(queue.pending(), 3);
    queue.stop();
}

TEST_F(AutoSaveTest, TheFiledReplayIsMailed) {
    QTemporaryDir serverDir;
    testing_autosave::SmtpServer server;
    QString reason;
    ASSERT_TRUE(server.start(serverDir.path(), {}, &reason)) << reason.toStdString();
    useServer(server.port());
    autosave::MailQueue queue(m_tmp.filePath("mail-queue.json"));
    queue.setSettings(m_settings);
    QStringList sent;
    // mailSent is connected through context, which is declared after the queue and so destroyed
    // before it; the lambda's captures cannot be reached after the test body ends.
    QObject context;
    QObject::connect(&queue, &autosave::MailQueue::mailSent, &context,
                     [&](const QString& path) { sent << path; });
    queue.start();
    autosave::PassOptions options;
    options.mailQueue = &queue;

    ASSERT_TRUE(writeLastReplay(m_replay));
    const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy, options);
    ASSERT_FALSE(pass.filed.isEmpty());
    EXPECT_EQ(view::passStatusText(pass), " Saved LastReplay.w3g to " + pass.filed);
    ASSERT_TRUE(testing_autosave::waitUntil([&] { return !sent.isEmpty(); }, 15'000));
    // The queue reports the absolute filedPath, not the relative filed.
    EXPECT_EQ(sent, QStringList{pass.filedPath});
    ASSERT_TRUE(server.waitForEvents("message", 1));
    const QJsonObject message = server.events("message").first();
    const QJsonArray attachments = message.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    // The attachment is named after the filed file's base name, including any "~1" suffix, and its
    // base64 data must decode to the replay bytes.
    EXPECT_EQ(attachments[0].toObject().value("filename").toString(), QFileInfo(pass.filed).fileName());
    const QByteArray bytes =
        QByteArray::fromBase64(attachments[0].toObject().value("data_b64").toString().toLatin1());
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(m_replay.data()), qsizetype(m_replay.size())));
    EXPECT_EQ(queue.pending(), 0);
}

// Forwarding off: nothing is queued.
TEST_F(AutoSaveTest, NothingIsQueuedWhenForwardingIsOff) {
    // Neither useServer nor setSettings is called and the queue is never started, so with the
    // fixture's settings the pass files the replay without queuing any mail.
    autosave::MailQueue queue(m_tmp.filePath("mail-queue.json"));
    autosave::PassOptions options;
    options.mailQueue = &queue;
    ASSERT_TRUE(writeLastReplay(m_replay));
    const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy, options);
    EXPECT_EQ(pass.outcome, autosave::PassOutcome::Filed);
    EXPECT_FALSE(pass.mailQueued);
    EXPECT_EQ(queue.pending(), 0);
}

// What is not a regular file is never opened (a FIFO would block the pass) nor moved, and a symbolic
// link is not followed: each stays where it is, with a reason in the status bar.
TEST_F(AutoSaveTest, WhatIsNotARegularFileStaysWhereItIs) {
    // A real replay outside the replay folder. After each case its bytes are checked, to show that
    // the link to it was neither followed nor moved.
    const QString target = m_tmp.filePath("elsewhere.w3g");
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(target).toStdString(), m_replay));
    struct Case {
        const char* what;
        std::function<bool(const QByteArray&)> make;
        autosave::PassOutcome outcome;
        const char* status;
    };
    const Case cases[] = {
        {"a symbolic link to a replay",
         [&](const QByteArray& p) {
             // symlink takes the target first and the new link path second.
             return ::symlink(QFile::encodeName(target).constData(), p.constData()) == 0;
         },
         autosave::PassOutcome::SymbolicLink,
         " LastReplay.w3g is a symbolic link: left where it is, not filed"},
        {"a dangling symbolic link",
         [&](const QByteArray& p) { return ::symlink("/nonexistent/replay.w3g", p.constData()) == 0; },
         autosave::PassOutcome::SymbolicLink,
         " LastReplay.w3g is a symbolic link: left where it is, not filed"},
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; },
         autosave::PassOutcome::NotRegular,
         " LastReplay.w3g is not a regular file: left where it is, not filed"},
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; },
         autosave::PassOutcome::NotRegular,
         " LastReplay.w3g is not a regular file: left where it is, not filed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = QFile::encodeName(lastReplay());
        ASSERT_TRUE(c.make(path));
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, m_folder, m_busy);
        EXPECT_EQ(pass.outcome, c.outcome);
        EXPECT_EQ(view::passStatusText(pass), c.status);
        EXPECT_TRUE(pass.filed.isEmpty());
        EXPECT_FALSE(m_busy);
        // lstat rather than stat, so the link itself counts as present even when its target is
        // missing.
        struct stat st = {};
        ASSERT_EQ(::lstat(path.constData(), &st), 0) << "it must stay where it is";
        EXPECT_EQ(
            QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{"LastReplay.w3g"});
        EXPECT_EQ(fixtures::readFile(QFile::encodeName(target).toStdString()), m_replay);
        // remove also deletes an empty folder, so each case starts with no LastReplay.w3g.
        ASSERT_TRUE(::remove(path.constData()) == 0);
    }
}

// The race of games ending close together, made certain: while a pass files one game, the next game
// replaces LastReplay.w3g (from a second thread, in the window between the parse and the move). Every
// game is filed, each under the name its own content gives.
TEST_F(AutoSaveTest, ANewGameDuringFilingIsFiledUnderItsOwnName) {
    // Six games that differ only in the host name, so each one's content gives a different name.
    constexpr int kGames = 6;
    std::vector<fixtures::Bytes> games;
    for (int i = 0; i < kGames; ++i) {
        fixtures::ReplaySpec lobby = fixtures::oneVersusOne();
        lobby.host.name = "Host" + std::to_string(i);
        games.push_back(fixtures::buildReplay(lobby));
    }
    ASSERT_TRUE(writeLastReplay(games[0]));
    int next = 1;
    autosave::PassOptions options;
    // The hook runs inside the pass between the parse and the move. It writes the next game from
    // another thread and joins it, so the replacement is complete before the pass goes on; once
    // next reaches kGames it does nothing.
    options.beforeFiling = [&] {
        if (next < kGames) {
            std::thread game([&] { writeLastReplay(games[size_t(next)]); });
            game.join();
            ++next;
        }
    };
    QStringList filed;
    // At most twelve passes, stopping once LastReplay.w3g is gone, so a pass that never empties
    // the folder cannot loop forever.
    for (int pass = 0; pass < 2 * kGames && QFile::exists(lastReplay()); ++pass) {
        const autosave::PassResult result = autosave::fileLastReplay(m_settings, m_folder, m_busy, options);
        if (result.outcome == autosave::PassOutcome::Filed) {
            filed << result.filed;
        }
    }
    ASSERT_EQ(filed.size(), kGames);
    EXPECT_FALSE(QFile::exists(lastReplay()));
    int misfiled = 0;
    QSet<QString> hosts;
    for (const QString& relative : filed) {
        const Wc3Info info(QFile::encodeName(QDir(m_folder).filePath(relative)).toStdString());
        ASSERT_TRUE(info.valid);
        // Each filed file is parsed again; its path must be the one its own content gives, not the
        // name of the game it replaced.
        misfiled += relative == filePathOf(BuildFileName(info, m_settings)) ? 0 : 1;
        // The first player's name, which the lobby set as the host, tells the six games apart; six
        // distinct names show that none was overwritten.
        hosts.insert(QString::fromUtf8(info.players[0].name));
    }
    EXPECT_EQ(misfiled, 0);
    EXPECT_EQ(hosts.size(), kGames) << "a game was lost";
    // Nothing of the pass's own is left behind.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// A run that ended between taking LastReplay.w3g and filing it leaves the taken file; the next start
// files it. A file a running process has taken is its own.
TEST_F(AutoSaveTest, AReplayTakenByAnEndedRunIsFiledAtTheNextStart) {
    // A process that has ended: a child that exited at once.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const QString left = QDir(m_folder).filePath(autosave::takenFileName(ended, 7));
    // The test's parent process is running, so a file taken under its pid must be left alone.
    const QString running = QDir(m_folder).filePath(autosave::takenFileName(::getppid(), 3));
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(left).toStdString(), m_replay));
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(running).toStdString(), m_replay));
    qint64 pid = 0;
    // The pid is read back out of the name; the second argument, 7 here, does not take part in the
    // pid.
    ASSERT_TRUE(autosave::isTakenFileName(QFileInfo(left).fileName(), &pid));
    EXPECT_EQ(pid, ended);

    // One result comes back for each taken file that is filed; the running process's file is
    // skipped, so there is only one.
    const QList<autosave::PassResult> passes = autosave::fileTakenReplays(m_settings, m_folder, m_busy);
    ASSERT_EQ(passes.size(), 1);
    EXPECT_EQ(passes[0].outcome, autosave::PassOutcome::Filed);
    EXPECT_EQ(read(passes[0].filed), m_replay);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_FALSE(m_busy);
}

TEST(TakenFileName, OnlyThePassesOwnNames) {
    qint64 pid = 0;
    // A name from takenFileName gives back the pid it was made with.
    EXPECT_TRUE(autosave::isTakenFileName(autosave::takenFileName(1234, 5), &pid));
    EXPECT_EQ(pid, 1234);
    for (const char* name :
         {"LastReplay.w3g", ".LastReplay.w3g", ".LastReplay.12.taken", ".LastReplay.x.1.taken",
          ".LastReplay.0.1.taken", ".LastReplay.12.1.taken.w3g", ".LastReplay.-3.1.taken"}) {
        EXPECT_FALSE(autosave::isTakenFileName(name)) << name;
    }
}

} // namespace
