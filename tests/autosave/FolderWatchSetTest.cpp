// Auto-saving in every account's replay folder: real folders laid out as Lutris and Proton lay out a
// prefix, real watchers and real passes.
#include "FolderWatchSet.h"
#include "AutoSave.h"
#include "ReplayFolderTest.h"
#include "SmtpServer.h"
#include "fixtures/ReplayWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <gtest/gtest.h>

using testing_autosave::waitUntil;

namespace {

const QString kDocuments = QStringLiteral("drive_c/users/ann/Documents/Warcraft III");

class FolderWatchSetTest : public testing_autosave::ReplayFolderTest {
protected:
    void SetUp() override {
        ReplayFolderTest::SetUp();
        m_home = m_tmp.filePath("home");
        // A Lutris prefix (its default ~/Games/<game>) with two accounts of a later client and the
        // folder of 1.28 to 1.31, and the classic install's replay folder, which is not a later
        // client's.
        m_lutris = m_home + "/Games/warcraft-iii";
        m_accountA = m_lutris + "/" + kDocuments + "/BattleNet/111111/Replays";
        m_accountB = m_lutris + "/" + kDocuments + "/BattleNet/222222/Replays";
        m_documents = m_lutris + "/" + kDocuments + "/Replay";
        // A Proton prefix of the Steam folder, with one account.
        m_proton = m_home + "/.steam/steam/steamapps/compatdata/4242/pfx";
        m_accountC = m_proton + "/" + kDocuments + "/BattleNet/333333/Replays";
        for (const QString& folder : {m_accountA, m_accountB, m_documents, m_accountC,
                                      m_lutris + "/drive_c/Program Files/Warcraft III/replay"}) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        m_replay = fixtures::buildReplay(fixtures::oneVersusOne());
    }

    bool writeLastReplay(const QString& folder) const {
        return fixtures::writeFile(QFile::encodeName(folder + "/LastReplay.w3g").toStdString(), m_replay);
    }

    QString m_home;
    QString m_lutris;
    QString m_proton;
    QString m_accountA;
    QString m_accountB;
    QString m_accountC;
    QString m_documents;
    fixtures::Bytes m_replay;
};

TEST_F(FolderWatchSetTest, LaterClientFoldersOfEveryPrefixButTheChosenOne) {
    // The chosen folder is left out, also when it is named through a link.
    ASSERT_TRUE(QFile::link(m_accountB, m_tmp.filePath("chosen-link")));
    const struct {
        const char* what;
        QString chosen;
        QStringList expected;
    } cases[] = {
        {"none chosen", QString(), {m_documents, m_accountA, m_accountB, m_accountC}},
        {"an account chosen", m_accountA, {m_documents, m_accountB, m_accountC}},
        {"an account chosen through a link",
         m_tmp.filePath("chosen-link"),
         {m_documents, m_accountA, m_accountC}},
        {"another folder chosen", m_folder, {m_documents, m_accountA, m_accountB, m_accountC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(autosave::laterClientFolders(m_home, c.chosen), c.expected);
    }
}

// A game ending in each account's folder is filed into that folder's own tree.
TEST_F(FolderWatchSetTest, EachAccountsGameIsFiledIntoItsOwnFolder) {
    bool renameBusy = false;
    QMap<QString, autosave::PassResult> filed;
    QStringList added;
    autosave::FolderWatchSet set([this] { return autosave::laterClientFolders(m_home, m_folder); });
    QObject::connect(&set, &autosave::FolderWatchSet::folderAdded, [&](const QString& folder, bool atStart) {
        EXPECT_TRUE(atStart) << folder.toStdString();
        added << folder;
    });
    QObject::connect(&set, &autosave::FolderWatchSet::dirChanged, [&](const QString& folder) {
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, folder, renameBusy);
        if (pass.outcome == autosave::PassOutcome::Filed) {
            filed.insert(folder, pass);
        }
    });
    set.start();
    ASSERT_TRUE(waitUntil([&] { return added.size() == 4; })) << added.join(", ").toStdString();
    EXPECT_EQ(set.folders(), (QStringList{m_documents, m_accountA, m_accountB, m_accountC}));

    for (const QString& account : {m_accountA, m_accountB, m_accountC}) {
        ASSERT_TRUE(writeLastReplay(account));
    }
    ASSERT_TRUE(waitUntil([&] { return filed.size() == 3; })) << filed.keys().join(", ").toStdString();
    for (const QString& account : {m_accountA, m_accountB, m_accountC}) {
        SCOPED_TRACE(account.toStdString());
        const autosave::PassResult& pass = filed.value(account);
        EXPECT_TRUE(pass.filedPath.startsWith(account + "/")) << pass.filedPath.toStdString();
        EXPECT_TRUE(QFileInfo(pass.filedPath).isFile());
        EXPECT_EQ(fixtures::readFile(QFile::encodeName(pass.filedPath).toStdString()), m_replay);
        EXPECT_FALSE(QFile::exists(account + "/LastReplay.w3g"));
    }
    // The chosen folder is not the set's.
    EXPECT_TRUE(QDir(m_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// An account's folder that vanishes is let go without holding up the others; one that appears later
// is found at the next look and passed at once (the game may have written into it already).
TEST_F(FolderWatchSetTest, FoldersThatVanishOrAppearLaterLeaveTheOthersWorking) {
    bool renameBusy = false;
    QStringList filedIn;
    QStringList added;
    QStringList dropped;
    autosave::FolderWatchSet set([this] { return autosave::laterClientFolders(m_home, m_folder); });
    QObject::connect(&set, &autosave::FolderWatchSet::folderAdded, [&](const QString& folder, bool atStart) {
        added << folder + (atStart ? "" : " (later)");
    });
    QObject::connect(&set, &autosave::FolderWatchSet::folderDropped,
                     [&](const QString& folder) { dropped << folder; });
    QObject::connect(&set, &autosave::FolderWatchSet::dirChanged, [&](const QString& folder) {
        if (autosave::fileLastReplay(m_settings, folder, renameBusy).outcome ==
            autosave::PassOutcome::Filed) {
            filedIn << folder;
        }
    });
    set.start(100);
    ASSERT_TRUE(waitUntil([&] { return added.size() == 4; }));

    // Account A is deleted (its whole account folder): let go.
    ASSERT_TRUE(QDir(QFileInfo(m_accountA).path()).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return dropped == QStringList{m_accountA}; }))
        << dropped.join(", ").toStdString();
    EXPECT_FALSE(set.folders().contains(m_accountA));

    // Account B still files.
    ASSERT_TRUE(writeLastReplay(m_accountB));
    ASSERT_TRUE(waitUntil([&] { return filedIn == QStringList{m_accountB}; }));

    // A new account logs in: the game makes its folder and writes a game there before the next look.
    const QString accountD = m_lutris + "/" + kDocuments + "/BattleNet/444444/Replays";
    const QString staging = m_tmp.filePath("staging/Replays");
    ASSERT_TRUE(QDir().mkpath(staging));
    ASSERT_TRUE(writeLastReplay(staging));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(accountD).path()));
    ASSERT_TRUE(QDir().rename(staging, accountD));
    ASSERT_TRUE(waitUntil([&] { return filedIn.contains(accountD); })) << filedIn.join(", ").toStdString();
    EXPECT_TRUE(added.contains(accountD + " (later)")) << added.join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(accountD + "/LastReplay.w3g"));

    // Account A comes back: watched again.
    ASSERT_TRUE(QDir().mkpath(m_accountA));
    ASSERT_TRUE(waitUntil([&] { return set.folders().contains(m_accountA); }));
    ASSERT_TRUE(writeLastReplay(m_accountA));
    ASSERT_TRUE(waitUntil([&] { return filedIn.contains(m_accountA); }));
    EXPECT_EQ(filedIn.count(m_accountB), 1);
}

// A pass that comes while another filing runs is skipped; it is handed over again afterwards.
TEST_F(FolderWatchSetTest, APassSkippedWhileBusyComesAgainAfterwards) {
    bool renameBusy = true; // the rename command runs
    QStringList outcomes;
    QStringList added;
    autosave::FolderWatchSet set([this] { return QStringList{m_accountA}; });
    QObject::connect(&set, &autosave::FolderWatchSet::folderAdded,
                     [&](const QString& folder) { added << folder; });
    QObject::connect(&set, &autosave::FolderWatchSet::dirChanged, [&](const QString& folder) {
        const autosave::PassResult pass = autosave::fileLastReplay(m_settings, folder, renameBusy);
        if (pass.outcome == autosave::PassOutcome::Skipped) {
            set.passSkipped(folder);
            outcomes << "skipped";
        } else if (pass.outcome == autosave::PassOutcome::Filed) {
            outcomes << "filed";
        }
    });
    set.start();
    ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
    ASSERT_TRUE(writeLastReplay(m_accountA));
    ASSERT_TRUE(waitUntil([&] { return outcomes.contains("skipped"); }));
    // Nothing more changes in that folder; the pass comes only because it was skipped.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    ASSERT_FALSE(outcomes.contains("filed"));
    renameBusy = false;
    set.retrySkipped();
    EXPECT_TRUE(outcomes.contains("filed")) << outcomes.join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(m_accountA + "/LastReplay.w3g"));
    // Once only.
    const qsizetype before = outcomes.size();
    set.retrySkipped();
    EXPECT_EQ(outcomes.size(), before);
}

} // namespace
