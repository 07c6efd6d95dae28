// Finding the game's replay folders in every Wine prefix: prefix trees laid out in temporary folders
// the way plain Wine, Lutris, Steam's Proton, Bottles and PlayOnLinux lay them out, with their
// configuration files; and the readers of those configuration files on their own.
#include "WinePrefixes.h"
#include "SettingsStore.h"
#include "SettingsTestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <string>

namespace {

using settings::wine::ReplayFolderCandidate;

// Texts compared as std::string, so that a failure shows them as text.
std::string str(const QString& text) {
    return text.toStdString();
}
std::string str(const QStringList& list) {
    return list.join('\n').toStdString();
}
using testenv::SettingsTest;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A prefix as wineboot leaves it: drive_c, dosdevices/c: and z:, and a user.reg (naming the
// game's install folder when installFolder is given, as a path below drive_c).
bool makePrefix(const QString& prefix, const QString& installFolder = QString()) {
    if (!QDir().mkpath(prefix + "/drive_c/users") || !QDir().mkpath(prefix + "/dosdevices")) {
        return false;
    }
    QFile::link("../drive_c", prefix + "/dosdevices/c:");
    QFile::link("/", prefix + "/dosdevices/z:");
    QByteArray reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n"
                     "[Software\\\\Wine] 1700000000\n\"Version\"=\"win10\"\n\n";
    if (!installFolder.isEmpty()) {
        QString windows = "C:\\" + installFolder;
        windows.replace('/', "\\");
        windows.replace("\\", "\\\\");
        reg += "[Software\\\\Blizzard Entertainment\\\\Warcraft III] 1700000001\n#time=1d9b2f0c3a4e5f6\n"
               "\"InstallPath\"=\"" +
               windows.toUtf8() + "\"\n";
        if (!QDir().mkpath(prefix + "/drive_c/" + installFolder + "/replay")) {
            return false;
        }
    }
    return writeFile(prefix + "/user.reg", reg);
}

QString documents(const QString& prefix, const QString& user = "steamuser",
                  const QString& docs = "Documents") {
    return prefix + "/dosdevices/c:/users/" + user + "/" + docs + "/Warcraft III";
}

class WinePrefixesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        lutrisGames = testenv::configHome() + "/lutris/games";
        QDir(testenv::configHome() + "/lutris").removeRecursively();
        elsewhere = m_dir.path() + "/elsewhere";
    }
    void TearDown() override { QDir(testenv::configHome() + "/lutris").removeRecursively(); }

    QString lutrisGames;
    QString elsewhere;
};

struct Expected {
    const char* source;
    const char* name;
    QString prefix;
    QString folder;
    const char* kind;
    const char* account;
};

TEST_F(WinePrefixesTest, FindsEveryLayout) {
    // $WINEPREFIX: a classic install whose replay folder is the default one.
    ASSERT_TRUE(makePrefix(prefix, "Program Files/Warcraft III"));
    // ~/.wine: the 1.28-1.31 clients' documents folder.
    const QString dotWine = home + "/.wine";
    ASSERT_TRUE(makePrefix(dotWine));
    ASSERT_TRUE(QDir().mkpath(documents(dotWine, "ann") + "/Replay"));
    // Lutris: a game configuration naming a prefix outside ~/Games (with "~" and quotes) ...
    const QString lutrisOwn = home + "/Lutris Prefixes/warcraft iii";
    ASSERT_TRUE(makePrefix(lutrisOwn));
    ASSERT_TRUE(QDir().mkpath(documents(lutrisOwn) + "/BattleNet/Ann#1234/Replays"));
    ASSERT_TRUE(writeFile(lutrisGames + "/warcraft-iii-1700000000.yml",
                          "game:\n  arch: win64\n  exe: /x/Battle.net Launcher.exe\n"
                          "  prefix: '~/Lutris Prefixes/warcraft iii'\n"
                          "system:\n  prefix: /not/this/one\nwine:\n  version: lutris-7.2\n"));
    // ... one naming a prefix in ~/Games (found once, not again by the ~/Games scan) ...
    const QString lutrisGamesPrefix = home + "/Games/battlenet";
    ASSERT_TRUE(makePrefix(lutrisGamesPrefix));
    ASSERT_TRUE(QDir().mkpath(documents(lutrisGamesPrefix, "ann") + "/BattleNet/Bob#1/Replays"));
    ASSERT_TRUE(QDir().mkpath(documents(lutrisGamesPrefix, "ann") + "/BattleNet/Cat#2/Replays"));
    ASSERT_TRUE(writeFile(lutrisGames + "/battlenet-1700000001.yml",
                          "game:\r\n  prefix: \"" + lutrisGamesPrefix.toUtf8() + "\"\r\n"));
    // ... a configuration of a prefix that no longer exists, and a folder in ~/Games that is no prefix.
    ASSERT_TRUE(writeFile(lutrisGames + "/gone-1.yml", "game:\n  prefix: /nowhere/at/all\n"));
    ASSERT_TRUE(QDir().mkpath(home + "/Games/not-a-prefix/Documents/Warcraft III/Replay"));
    // Steam: the default library (reached through ~/.steam/steam too) and a second one on another disk.
    const QString steam = dataHome + "/Steam";
    const QString library = elsewhere + "/SteamLibrary";
    const QString protonOwn = steam + "/steamapps/compatdata/2805731911/pfx";
    const QString protonOther = library + "/steamapps/compatdata/3012345678/pfx";
    ASSERT_TRUE(makePrefix(protonOwn));
    ASSERT_TRUE(QDir().mkpath(documents(protonOwn) + "/BattleNet/Dan#3/Replays"));
    ASSERT_TRUE(makePrefix(protonOther, "Games/Warcraft III"));
    ASSERT_TRUE(QDir().mkpath(steam + "/steamapps/compatdata/228980")); // a runtime entry without pfx
    ASSERT_TRUE(writeFile(steam + "/steamapps/libraryfolders.vdf",
                          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.toUtf8() +
                              "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
                              "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                              library.toUtf8() + "\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n"));
    ASSERT_TRUE(QDir().mkpath(home + "/.steam"));
    ASSERT_TRUE(QFile::link(steam, home + "/.steam/steam"));
    // Bottles, installed natively and from Flatpak.
    const QString bottle = dataHome + "/bottles/bottles/Warcraft-III";
    const QString flatpakBottle = home + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Battle.net";
    ASSERT_TRUE(makePrefix(bottle));
    ASSERT_TRUE(writeFile(bottle + "/bottle.yml", "Name: Warcraft III\nRunner: soda-7.0-9\n"));
    ASSERT_TRUE(QDir().mkpath(documents(bottle, "ann") + "/Replay"));
    ASSERT_TRUE(makePrefix(flatpakBottle));
    ASSERT_TRUE(QDir().mkpath(documents(flatpakBottle, "ann") + "/BattleNet/Eve#4/Replays"));
    // PlayOnLinux, an old prefix with "My Documents".
    const QString pol = home + "/.PlayOnLinux/wineprefix/Warcraft3";
    ASSERT_TRUE(makePrefix(pol));
    ASSERT_TRUE(QDir().mkpath(documents(pol, "ann", "My Documents") + "/Replay"));

    const std::vector<Expected> table = {
        {"WINEPREFIX", "", prefix, prefix + "/drive_c/Program Files/Warcraft III/replay", "install", ""},
        {"Wine", "", dotWine, documents(dotWine, "ann") + "/Replay", "documents", ""},
        {"Lutris", "battlenet-1700000001", lutrisGamesPrefix,
         documents(lutrisGamesPrefix, "ann") + "/BattleNet/Bob#1/Replays", "account", "Bob#1"},
        {"Lutris", "battlenet-1700000001", lutrisGamesPrefix,
         documents(lutrisGamesPrefix, "ann") + "/BattleNet/Cat#2/Replays", "account", "Cat#2"},
        {"Lutris", "warcraft-iii-1700000000", lutrisOwn, documents(lutrisOwn) + "/BattleNet/Ann#1234/Replays",
         "account", "Ann#1234"},
        {"Steam", "2805731911", protonOwn, documents(protonOwn) + "/BattleNet/Dan#3/Replays", "account",
         "Dan#3"},
        {"Steam", "3012345678", protonOther, protonOther + "/drive_c/Games/Warcraft III/replay", "install",
         ""},
        {"Bottles", "Warcraft-III", bottle, documents(bottle, "ann") + "/Replay", "documents", ""},
        {"Bottles", "Battle.net", flatpakBottle, documents(flatpakBottle, "ann") + "/BattleNet/Eve#4/Replays",
         "account", "Eve#4"},
        {"PlayOnLinux", "Warcraft3", pol, documents(pol, "ann", "My Documents") + "/Replay", "documents", ""},
    };

    const QList<ReplayFolderCandidate> found = settings::wine::findReplayFolders(home);
    ASSERT_EQ(found.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const Expected& want = table[i];
        const ReplayFolderCandidate& got = found[qsizetype(i)];
        SCOPED_TRACE(want.folder.toStdString());
        EXPECT_EQ(str(got.prefix.source), want.source);
        EXPECT_EQ(str(got.prefix.name), want.name);
        EXPECT_EQ(str(QFileInfo(got.prefix.path).canonicalFilePath()),
                  str(QFileInfo(want.prefix).canonicalFilePath()));
        EXPECT_EQ(str(got.folder), str(want.folder));
        EXPECT_TRUE(QFileInfo(got.folder).isDir());
        EXPECT_EQ(str(got.kind), want.kind);
        EXPECT_EQ(str(got.account), want.account);
    }
    EXPECT_EQ(str(found[0].installPath), str(prefix + "/drive_c/Program Files/Warcraft III"));
    EXPECT_EQ(str(found[1].installPath), "");

    // The prefixes themselves: each once, the empty Steam runtime entry and the plain folder left out.
    QStringList sources;
    for (const auto& p : settings::wine::findPrefixes(home)) {
        sources << p.source + ":" + p.name;
    }
    EXPECT_EQ(str(sources),
              str(QStringList{"WINEPREFIX:", "Wine:", "Lutris:battlenet-1700000001",
                              "Lutris:warcraft-iii-1700000000", "Steam:2805731911", "Steam:3012345678",
                              "Bottles:Warcraft-III", "Bottles:Battle.net", "PlayOnLinux:Warcraft3"}));

    // The settings dialog's list: every folder but the default replay folder of the prefix in use.
    QStringList offered;
    for (size_t i = 1; i < table.size(); ++i) {
        offered << table[i].folder;
    }
    EXPECT_EQ(str(settings::replayFolderCandidates()), str(offered));

    // kesta-cli settings --json lists them as candidates, with their prefix.
    QProcess cli;
    cli.start(QStringLiteral(KESTA_CLI_PATH), {"settings", "--json"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
    const QJsonArray candidates =
        QJsonDocument::fromJson(cli.readAllStandardOutput()).object().value("candidates").toArray();
    ASSERT_EQ(candidates.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const QJsonObject object = candidates[qsizetype(i)].toObject();
        EXPECT_EQ(str(object.value("folder").toString()), str(table[i].folder));
        EXPECT_EQ(str(object.value("source").toString()), table[i].source);
        EXPECT_EQ(str(object.value("prefix").toString()), str(found[qsizetype(i)].prefix.path));
        EXPECT_EQ(str(object.value("kind").toString()), table[i].kind);
        EXPECT_EQ(str(object.value("account").toString()), table[i].account);
    }
}

TEST_F(WinePrefixesTest, NothingInstalledFindsNothing) {
    EXPECT_TRUE(settings::wine::findPrefixes(home).isEmpty());
    EXPECT_TRUE(settings::wine::findReplayFolders(home).isEmpty());
    // The same prefix reached as $WINEPREFIX and as ~/.wine is listed once.
    ASSERT_TRUE(makePrefix(home + "/.wine"));
    qputenv("WINEPREFIX", QFile::encodeName(home + "/.wine/"));
    const auto prefixes = settings::wine::findPrefixes(home);
    ASSERT_EQ(prefixes.size(), 1);
    EXPECT_EQ(str(prefixes[0].source), "WINEPREFIX");
}

TEST(LutrisConfig, PrefixOfTheGameSection) {
    const QString home = "/home/ann";
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"game:\n  prefix: /games/wc3\n", "/games/wc3"},
        {"game:\n  exe: x.exe\n  prefix: '/games/it''s here'\n", "/games/it's here"},
        {"game:\n  prefix: \"/games/with \\\"quotes\\\"\"\n", "/games/with \"quotes\""},
        {"game:\n  prefix: ~/Games/wc3 # the default\n", "/home/ann/Games/wc3"},
        {"game:\r\n  prefix: /crlf/prefix\r\n", "/crlf/prefix"},
        {"system:\n  prefix: /other\ngame:\n  exe: a.exe\n", ""},
        {"wine:\n  prefix: /other\n", ""},
        {"game:\n  prefix:\n", ""},
        {"", ""},
        {"\xff\xfe garbage: [\n", ""},
    };
    for (const auto& [yml, want] : cases) {
        EXPECT_EQ(str(settings::wine::lutrisPrefix(yml, home)), str(want)) << yml.constData();
    }
}

TEST(SteamConfig, LibraryFolders) {
    const std::vector<std::pair<QByteArray, QStringList>> cases = {
        // The current form, with apps and other keys in each entry.
        {"\"libraryfolders\"\n{\n\"0\"\n{\n\"path\" \"/home/ann/.local/share/Steam\"\n\"apps\"\n{\n\"70\" "
         "\"1\"\n}\n}\n"
         "\"1\"\n{\n\"path\" \"/mnt/disk 2/SteamLibrary\"\n}\n}\n",
         {"/home/ann/.local/share/Steam", "/mnt/disk 2/SteamLibrary"}},
        // The old form: numbered entries whose value is the folder; other keys are not folders.
        {"\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1700000000\"\n\t\"ContentStatsID\"\t\"-1\"\n"
         "\t\"1\"\t\"/media/games/steam\"\n}\n",
         {"/media/games/steam"}},
        // Escaped backslashes and quotes, a comment, and a relative path that is ignored.
        {"// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/a\\\\b \\\"c\\\"\" } \"1\" { "
         "\"path\" "
         "\"relative\" } }",
         {"/a\\b \"c\""}},
        // Unbalanced, truncated (a path cut off is no path) and empty texts.
        {"\"libraryfolders\" { \"0\" { \"path\" \"/x\" } } } \"2\" { \"path\" \"/y\" }", {"/x"}},
        {"\"libraryfolders\" { \"0\" { \"path\" \"/trunc", {}},
        {"", {}},
    };
    for (const auto& [vdf, want] : cases) {
        EXPECT_EQ(str(settings::wine::steamLibraries(vdf)), str(want)) << vdf.constData();
    }
}

} // namespace
