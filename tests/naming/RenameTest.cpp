// Filing replays into real temporary folders.
#include "MoveFile.h"
#include "NamingTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using fixtures::ReplaySpec;
using namingtest::bobBeatsAlice;
using namingtest::defaultTemplates;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; the tests that check absence use QFileInfo::exists instead.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below root, relative to it, with its contents.
std::map<QString, QByteArray> filesBelow(const QString& root) {
    // Keyed by path relative to root, so the map is sorted by name and tests can look up an
    // expected filed name with at(); hidden and system entries are included so a leftover
    // temporary of an interrupted move would show up in the counts.
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = contents(path);
    }
    return files;
}

// Filing from the downloads folder into the replay folder.
class RenameTest : public namingtest::FilingFolderTest {
protected:
    // Files for real (no dry run) and returns the filed path relative to m_replayFolder, or "0"
    // when the replay was not filed.
    QString rename(const QString& path, const Settings& s = nameOnly()) {
        return naming::fileReplay(path, s, m_replayFolder);
    }

    // Keeps the default global template "[$Date]$Teams", so every name filed through it starts
    // with the date of the file, e.g. "[04-05-12]Bob vs Alice.w3g".
    static Settings nameOnly() {
        Settings s = defaultTemplates();
        s.playerTemplate = "$Name";
        return s;
    }
};

// writeReplay stamps the file with 2004-05-12, which dateFormat "Y-M-D" prints as "04-05-12";
// Alice is random with a detected night elf, so her part reads "RN" then the actual separator "~"
// then "NE".
TEST_F(RenameTest, FilesBelowTheReplayFolderWithTheDateOfTheFile) {
    const QString path = source("game.w3g");
    const QByteArray bytes = contents(path);
    EXPECT_EQ(rename(path, defaultTemplates()), "custom/1v1/[04-05-12]Bob(HU) vs Alice(RN~NE).w3g");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(contents(m_replayFolder + "/custom/1v1/[04-05-12]Bob(HU) vs Alice(RN~NE).w3g"), bytes);
}

TEST_F(RenameTest, ThreeReplaysWithOneNameTakeTheNextNumbers) {
    const QString a = source("a.w3g", bobBeatsAlice(), "first");
    const QString b = source("b.w3g", bobBeatsAlice(), "second");
    const QString c = source("c.w3g", bobBeatsAlice(), "third");
    const QByteArray bytesA = contents(a), bytesB = contents(b), bytesC = contents(c);
    // The differing game names must make the bytes differ, or the contents checks below could not
    // tell which source landed under which number.
    ASSERT_NE(bytesA, bytesB);

    EXPECT_EQ(rename(a), "custom/1v1/[04-05-12]Bob vs Alice.w3g");
    EXPECT_EQ(rename(b), "custom/1v1/[04-05-12]Bob vs Alice~1.w3g");
    EXPECT_EQ(rename(c), "custom/1v1/[04-05-12]Bob vs Alice~2.w3g");
    const auto files = filesBelow(m_replayFolder);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("custom/1v1/[04-05-12]Bob vs Alice.w3g"), bytesA);
    EXPECT_EQ(files.at("custom/1v1/[04-05-12]Bob vs Alice~1.w3g"), bytesB);
    EXPECT_EQ(files.at("custom/1v1/[04-05-12]Bob vs Alice~2.w3g"), bytesC);
}

// A text file, a path that does not exist and a directory are each refused, and none of them
// leaves anything in the replay folder.
TEST_F(RenameTest, RefusedFilesStayWhereTheyAre) {
    const QString text = m_dir.filePath("downloads/notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a replay");
    }
    EXPECT_EQ(rename(text), "0");
    EXPECT_EQ(contents(text), "not a replay");
    EXPECT_EQ(rename(m_dir.filePath("downloads/missing.w3g")), "0");
    EXPECT_EQ(rename(m_dir.filePath("downloads")), "0");
    EXPECT_TRUE(filesBelow(m_replayFolder).empty());
}

// Slots give ids 1 to 7 team 0 and id 8 team 1, a seven against one.
TEST_F(RenameTest, AnEmptyMatchupFilesIntoTheCategoryFolder) {
    // Seven against one: the first team's size names no matchup.
    ReplaySpec game = fixtures::oneVersusOne();
    game.host = {1, "P1", {0}};
    game.others.clear();
    game.slots.clear();
    for (uint8_t id = 1; id <= 8; ++id) {
        if (id > 1) {
            game.others.push_back({id, std::string("P").append(std::to_string(id)), {0}});
        }
        game.slots.push_back(
            {id, 2, 0, static_cast<uint8_t>(id == 8 ? 1 : 0), static_cast<uint8_t>(id - 1), 1, 1, 100});
    }
    Settings s = nameOnly();
    s.globalTemplate = "seven";
    const QString path = source("big.w3g", game);
    // The empty matchup leaves a double slash in the returned path, while on disk the file sits
    // directly in the category folder.
    EXPECT_EQ(rename(path, s), "custom//seven.w3g");
    EXPECT_TRUE(QFileInfo::exists(m_replayFolder + "/custom/seven.w3g"));
}

TEST_F(RenameTest, NamesThatWouldLeaveTheirFolderAreNotFiled) {
    const struct {
        const char* label;
        std::string playerName;
        std::string mapPath;
        const char* globalTemplate;
    } cases[] = {
        {"slash in a player name", "../../evil", "Maps\\(2)EchoIsles.w3x", "$Teams"},
        {"backslash from a map path without brackets", "Bob", "Maps\\Download\\Foo.w3x", "$Map"},
        {"dot dot", "..", "Maps\\(2)EchoIsles.w3x", "$Teams"},
        {"dot", ".", "Maps\\(2)EchoIsles.w3x", "$Teams"},
    };
    for (const auto& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.host.name = c.playerName;
        game.others.clear();
        // Only the host's slot is kept, so the crafted host name is the single name the template
        // expands.
        game.slots.resize(1);
        game.mapPath = c.mapPath;
        Settings s = nameOnly();
        s.globalTemplate = c.globalTemplate;
        s.playerTemplate = "$Name";
        const QString path = source("crafted.w3g", game);
        const QByteArray bytes = contents(path);
        EXPECT_EQ(rename(path, s), "0") << c.label;
        EXPECT_EQ(contents(path), bytes) << c.label;
        // After each case the replay folder must still be empty: the crafted name was refused, not
        // sanitized into some other file.
        EXPECT_TRUE(filesBelow(m_dir.path() + "/replay").empty()) << c.label;
        // The source is removed so the next case writes a fresh crafted.w3g of its own.
        ASSERT_TRUE(QFile::remove(path));
    }
    // Nothing was written anywhere outside the two folders either.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("evil")));
}

TEST_F(RenameTest, FolderLevelsThatCannotBeMadeFailTheFiling) {
    const QString path = source("game.w3g");
    // A file where the category folder belongs.
    {
        // A plain file named "custom" makes creating the category folder fail, so the filing
        // cannot go ahead.
        QFile blocker(m_replayFolder + "/custom");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(rename(path), "0");
    EXPECT_TRUE(QFileInfo::exists(path));
    // No replay folder at all: nothing is filed, least of all at the file-system root.
    EXPECT_EQ(naming::fileReplay(path, nameOnly(), QString()), "0");
    EXPECT_EQ(naming::fileReplay(path, nameOnly(), m_dir.filePath("no/such/folder")), "0");
    EXPECT_TRUE(QFileInfo::exists(path));
    // The filing refuses a missing replay folder and does not create any of its levels.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("no")));
}

TEST_F(RenameTest, AFileAlreadyInItsPlaceMovesToTheNextNameAndBack) {
    const QString first = m_replayFolder + "/" + rename(source("game.w3g"));
    ASSERT_TRUE(first.endsWith("[04-05-12]Bob vs Alice.w3g"));
    // Filing the replay from its own place finds its name taken (by itself), so it moves on to the
    // next free name, "~1".
    EXPECT_EQ(rename(first), "custom/1v1/[04-05-12]Bob vs Alice~1.w3g");
    // Filed again from "~1", the base name is free once more, so it moves back; exactly one file
    // remains throughout.
    EXPECT_EQ(rename(m_replayFolder + "/custom/1v1/[04-05-12]Bob vs Alice~1.w3g"),
              "custom/1v1/[04-05-12]Bob vs Alice.w3g");
    EXPECT_EQ(filesBelow(m_replayFolder).size(), 1u);
}

TEST_F(RenameTest, DryRunMovesNothingAndCountsEarlierNames) {
    const QString a = source("a.w3g");
    const QString b = source("b.w3g");
    QStringList taken;
    // Dry runs share the taken list: the first name is recorded there though nothing is written,
    // so the second replay is reported under "~1".
    EXPECT_EQ(naming::fileReplay(a, nameOnly(), m_replayFolder, true, &taken),
              "custom/1v1/[04-05-12]Bob vs Alice.w3g");
    EXPECT_EQ(naming::fileReplay(b, nameOnly(), m_replayFolder, true, &taken),
              "custom/1v1/[04-05-12]Bob vs Alice~1.w3g");
    // One entry per dry run that found a name.
    EXPECT_EQ(taken.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    // A dry run moves nothing and creates no folder in the replay folder, not even hidden entries.
    EXPECT_TRUE(QDir(m_replayFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // A dry run reports what a real run would refuse.
    EXPECT_EQ(naming::fileReplay(a, nameOnly(), m_dir.filePath("no/such/folder"), true, &taken), "0");
}

TEST_F(RenameTest, NoFileIsOverwrittenWhileAnotherThreadTakesTheNames) {
    // A second thread keeps creating the names the filing wants, each with its own marker text, while
    // the main thread files replays that all get the same template name.
    const int replays = 40;
    // Each source gets its own game name, so all forty have distinct bytes and can be told apart
    // in the multiset check at the end.
    std::vector<QString> sources;
    std::vector<QByteArray> sourceBytes;
    for (int i = 0; i < replays; ++i) {
        sources.push_back(source(QString("r%1.w3g").arg(i), bobBeatsAlice(), "game " + std::to_string(i)));
        sourceBytes.push_back(contents(sources.back()));
    }
    const QString folder = m_replayFolder + "/custom/1v1";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString base = folder + "/[04-05-12]Bob vs Alice";

    std::atomic<bool> stop{false};
    // Not synchronized: only the taker thread pushes, and the main thread reads only after join(),
    // which orders the accesses.
    std::vector<QString> markers; // written by the thread only, read after join
    std::thread taker([&] {
        // Always the first free name: the same one the filing is about to take.
        while (!stop.load() && markers.size() < 400) {
            // Scans from the base name, then "~1", "~2", and so on, for the first name that does
            // not exist yet.
            for (int n = 0;; ++n) {
                const QString name = n == 0 ? base + ".w3g" : base + QString("~%1.w3g").arg(n);
                if (QFileInfo::exists(name)) {
                    continue;
                }
                QFile f(name);
                // NewOnly fails when the name was created since the exists() check, e.g. by the
                // filing itself; then no marker is recorded for it.
                if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                    f.write("marker " + name.toUtf8());
                    f.close();
                    markers.push_back(name);
                }
                // After one attempt, taken or not, the scan restarts from the base name so the
                // thread keeps chasing the filing's next name.
                break;
            }
        }
    });
    std::set<QString> results;
    for (const QString& path : sources) {
        const QString result = rename(path);
        EXPECT_NE(result, "0");
        results.insert(result);
    }
    stop = true;
    taker.join();

    // Forty distinct filed names: no two replays claimed the same name.
    EXPECT_EQ(results.size(), static_cast<size_t>(replays));
    const auto files = filesBelow(m_replayFolder);
    // Every marker and every replay still exists as its own file, which holds only if the filing
    // never overwrote a marker and no marker overwrote a replay.
    EXPECT_EQ(files.size(), markers.size() + replays);
    for (const QString& marker : markers) {
        EXPECT_EQ(contents(marker), "marker " + marker.toUtf8());
    }
    // Non-marker contents must equal the sources as a multiset: each replay is present exactly
    // once and intact.
    std::multiset<QByteArray> found;
    for (const auto& [name, bytes] : files) {
        if (!bytes.startsWith("marker ")) {
            found.insert(bytes);
        }
    }
    EXPECT_EQ(found, std::multiset<QByteArray>(sourceBytes.begin(), sourceBytes.end()));
    for (const QString& path : sources) {
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(RenameTest, FilesRealReplaysByTheirMatchup) {
    // A non-empty KESTA_CORPUS overrides the built-in corpus folder; an empty value falls back to
    // KESTA_CORPUS_DIR.
    const char* corpus = std::getenv("KESTA_CORPUS");
    const QString dir = QString::fromUtf8(corpus && *corpus ? corpus : KESTA_CORPUS_DIR) + "/replays/";
    const struct {
        const char* file;
        const char* folder; // category/matchup/
    } cases[] = {
        {"deerchao__1.18-ladder.w3g", "bnet/1v1/"},
        {"deerchao__1.21-ffa.w3g", "bnet/FFA/"},
        {"w3gjs__standard_1304.2on2.w3g", "bnet/2v2/"},
        {"w3gjs__standard_129_3on3_leaver.w3g", "bnet/3v3/"},
    };
    for (const auto& c : cases) {
        const QString copy = m_dir.filePath("downloads/") + c.file;
        ASSERT_TRUE(QFile::copy(dir + c.file, copy)) << c.file;
        const QByteArray bytes = contents(copy);
        const QString result = rename(copy, defaultTemplates());
        // Only the category and matchup prefix is checked; the rest of each name depends on the
        // corpus file.
        EXPECT_TRUE(result.startsWith(c.folder)) << result.toStdString();
        EXPECT_TRUE(result.endsWith(".w3g")) << result.toStdString();
        EXPECT_EQ(contents(m_replayFolder + "/" + result), bytes) << c.file;
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

TEST(MoveNoReplace, TwoMovesToOneNameNeverLoseAFile) {
    // Two threads move their own files to the same new name at the same moment, round after round:
    // one wins, the other's file stays where it was.
    QTemporaryDir dir;
    // Each round has its own pair of sources a<i>, b<i> and its own target t<i>, so rounds do not
    // interfere.
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        for (const char* who : {"a", "b"}) {
            QFile f(dir.filePath(QString("%1%2").arg(who).arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(who);
        }
    }
    // A counting barrier: in round i each thread adds one and then spins until the count reaches
    // 2*(i+1), e.g. 2 in round 0 and 4 in round 1, so both reach the move together.
    std::atomic<int> arrived{0}; // both threads spin until the other has reached the same round
    std::vector<naming::MoveResult> results[2];
    auto mover = [&](int side) {
        for (int i = 0; i < rounds; ++i) {
            arrived.fetch_add(1);
            while (arrived.load() < 2 * (i + 1)) {
                // spin: both threads must be running when they reach the move
            }
            results[side].push_back(
                naming::moveNoReplace(dir.filePath(QString("%1%2").arg(side ? "b" : "a").arg(i)),
                                      dir.filePath(QString("t%1").arg(i))));
        }
    };
    std::thread other(mover, 1);
    mover(0);
    other.join();
    for (int i = 0; i < rounds; ++i) {
        const bool aWon = results[0][i] == naming::MoveResult::Moved;
        const bool bWon = results[1][i] == naming::MoveResult::Moved;
        // Exactly one of the two moves reports Moved in each round.
        ASSERT_NE(aWon, bWon) << "round " << i;
        // The loser must see TargetExists, not a generic failure.
        EXPECT_EQ(results[aWon ? 1 : 0][i], naming::MoveResult::TargetExists);
        // The target holds the winner's contents and the loser's source still holds its own, so
        // neither file was lost or replaced.
        EXPECT_EQ(contents(dir.filePath(QString("t%1").arg(i))), aWon ? "a" : "b");
        EXPECT_EQ(contents(dir.filePath(QString("%1%2").arg(aWon ? "b" : "a").arg(i))), aWon ? "b" : "a");
    }
}

TEST(MoveNoReplace, RefusesATakenTarget) {
    QTemporaryDir dir;
    const QString from = dir.filePath("from"), to = dir.filePath("to");
    // Both files exist with different contents before either move is tried.
    for (const auto& [path, text] : {std::pair{from, "source"}, std::pair{to, "target"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    EXPECT_EQ(naming::moveNoReplace(from, to), naming::MoveResult::TargetExists);
    // The copying path refuses a taken target just as the rename path does.
    EXPECT_EQ(naming::copyAndRemove(from, to), naming::MoveResult::TargetExists);
    EXPECT_EQ(contents(from), "source");
    EXPECT_EQ(contents(to), "target");
    // A missing source gives Failed, and no target is created for it.
    EXPECT_EQ(naming::moveNoReplace(dir.filePath("missing"), dir.filePath("other")),
              naming::MoveResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other")));
}

TEST(MoveNoReplace, CopyKeepsContentsAndTimesAndRemovesTheSource) {
    QTemporaryDir dir;
    const QString from = dir.filePath("from"), to = dir.filePath("to");
    QByteArray big(300000, '\0');
    // Byte i is i*7 cut to a char, so the 300000 bytes are not uniform and any misplaced block
    // would change the contents check.
    for (int i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7);
    }
    const QDateTime when(QDate(2004, 5, 12), QTime(13, 45, 8));
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big);
        // The modification time is set before closing, and the copy must carry it to the target.
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(naming::copyAndRemove(from, to), naming::MoveResult::Moved);
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(contents(to), big);
    EXPECT_EQ(QFileInfo(to).lastModified(), when);
    // A source that cannot be read leaves no target behind.
    EXPECT_EQ(naming::copyAndRemove(dir.filePath("missing"), dir.filePath("t2")), naming::MoveResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t2")));
}

TEST(MoveNoReplace, MovesAcrossFileSystems) {
    QTemporaryDir here;
    QTemporaryDir there(QStringLiteral("/dev/shm/kesta-naming-XXXXXX"));
    // Equal st_dev values mean both folders are on one file system, where no copy would happen;
    // the test is then skipped.
    struct stat a {
    }, b{};
    if (!there.isValid() || ::stat(QFile::encodeName(here.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(there.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system to move to";
    }
    const QString from = here.filePath("game.w3g");
    ASSERT_TRUE(namingtest::writeReplay(from, bobBeatsAlice()));
    const QByteArray bytes = contents(from);
    // Across file systems a plain rename cannot work, so filing must copy and then remove, yet
    // still give the same name as a move within one file system.
    const QString result = naming::fileReplay(from, defaultTemplates(), there.path());
    EXPECT_EQ(result, "custom/1v1/[04-05-12]Bob(HU) vs Alice(RN~NE).w3g");
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(contents(there.filePath(result)), bytes);
}

} // namespace
