/*
 * Checks how the game's install path is read from the user.reg of the prefix named by WINEPREFIX.
 * It also checks the registry string decoder, Windows-path conversion and replay-folder
 * candidates. userReg puts decoy InstallPath values under other keys around the game's key, so a
 * result is right only if the exact key is matched. InstallPathTest adds the C: and Z: links under
 * dosdevices and a game folder whose name has a non-ASCII letter and quotes. The install path is
 * read once per prefix, so a test that needs another result switches WINEPREFIX to a new folder.
 */
#include "WineRegistry.h"
#include "SettingsStore.h"
#include "SettingsTestEnv.h"

#include <QFile>
#include <QFileInfo>

namespace {

using testenv::SettingsTest;

// A user.reg as Wine writes it: a header, unrelated keys, hex values over several lines, a sub-key
// with a value of the same name, and the game's key.
QByteArray userReg(const QByteArray& gameKeyLine, const QByteArray& installLine) {
    // The decoys sit under Control Panel\Desktop and under the game key's Video sub-key. A hex
    // value continued with a trailing backslash comes just before the game key, and the default
    // value @ precedes installLine.
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
           "\n"
           "#arch=win64\n"
           "\n"
           "[Control Panel\\\\Desktop] 1700000000\n"
           "#time=1da0f0e2d3c4b5a\n"
           "\"InstallPath\"=\"C:\\\\wrong\"\n"
           "\"UserPreferencesMask\"=hex:10,00,02,80,\\\n"
           "  10,00,00,00\n"
           "\n"
           "[Software\\\\Blizzard Entertainment\\\\Warcraft III\\\\Video] 1700000001\n"
           "\"InstallPath\"=\"C:\\\\also wrong\"\n"
           "\n" +
           gameKeyLine +
           " 1700000002\n"
           "#time=1da0f0e2d3c4b5b\n"
           "\"Allow Local Files\"=dword:00000001\n"
           "\"Battle.net Gateways\"=hex(7):31,00,30,00,30,00,31,00,00,00,30,00,\\\n"
           "  38,00,00,00,00,00\n"
           "@=\"default value\"\n" +
           installLine +
           "\n"
           "\"Program\"=\"C:\\\\Program Files (x86)\\\\Warcraft III\\\\war3.exe\"\n"
           "\n"
           "[Software\\\\Wine\\\\Fonts] 1700000003\n"
           "\"Codepages\"=\"1252,437\"\n";
}

class InstallPathTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Every test starts with a prepared prefix but no user.reg, so a test that writes none
        // checks the case of a missing file.
        makePrefix();
    }

    // Makes the Wine prefix: drives C: and Z:, and the game's folder.
    void makePrefix() {
        ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
        ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c"));
        // The c: link is relative, so it reaches drive_c wherever the prefix lies; z: maps the
        // whole file system.
        ASSERT_TRUE(QFile::link("../drive_c", prefix + "/dosdevices/c:"));
        ASSERT_TRUE(QFile::link("/", prefix + "/dosdevices/z:"));
        // The quotes and the non-ASCII letter mean the registry escapes must be decoded before the
        // path can match.
        gameFolder = prefix + QString::fromUtf8("/drive_c/Program Files (x86)/Jörg \"WC3\"/Warcraft III");
        ASSERT_TRUE(QDir().mkpath(gameFolder));
    }

    void writeUserReg(const QByteArray& contents) {
        QFile file(prefix + "/user.reg");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QString gameFolder;
};

// The value ends with a backslash, yet the result is the canonical folder. replayFolder of a
// default Settings appends /replay to it.
TEST_F(InstallPathTest, ReadFromUserRegThroughTheDrive) {
    // "ö" is U+00F6, which Wine writes as \xf6; the quotes are escaped.
    writeUserReg(
        userReg("[Software\\\\Blizzard Entertainment\\\\Warcraft III]",
                "\"InstallPath\"=\"C:\\\\Program Files (x86)\\\\J\\xf6rg \\\"WC3\\\"\\\\Warcraft III\\\\\""));
    EXPECT_EQ(settings::InstallPath(), QFileInfo(gameFolder).canonicalFilePath());
    Settings s;
    EXPECT_EQ(settings::replayFolder(s), QFileInfo(gameFolder).canonicalFilePath() + "/replay");
}

// The key, value name and path match in any letter case, and the result uses the case found on
// disk, not the case written in the registry.
TEST_F(InstallPathTest, KeyValueAndPathMatchInAnyLetterCase) {
    writeUserReg(
        userReg("[software\\\\BLIZZARD ENTERTAINMENT\\\\warcraft iii]",
                "\"installpath\"=\"c:\\\\PROGRAM FILES (X86)\\\\J\\xd6RG \\\"wc3\\\"\\\\warcraft III\""));
    EXPECT_EQ(settings::InstallPath(), QFileInfo(gameFolder).canonicalFilePath());
}

TEST_F(InstallPathTest, MissingOrUnusableGivesEmpty) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        // Another value type.
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]", "\"InstallPath\"=str(2):\"C:\\\\Games\""},
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]", "\"InstallPath\"=hex:43,00"},
        // No such value, or no such key.
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]", "\"InstallPath2\"=\"C:\\\\Games\""},
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft II]", "\"InstallPath\"=\"C:\\\\Games\""},
        // A drive the prefix does not map, a network path, an empty value.
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]", "\"InstallPath\"=\"Q:\\\\Games\""},
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]",
         "\"InstallPath\"=\"\\\\\\\\server\\\\share\""},
        {"[Software\\\\Blizzard Entertainment\\\\Warcraft III]", "\"InstallPath\"=\"\""},
    };
    // Each case in a prefix of its own: the install path is read once per prefix.
    int n = 0;
    // prefix is reassigned before makePrefix, so each case gets its own drives, game folder and
    // user.reg.
    for (const auto& [key, value] : cases) {
        prefix = m_dir.path() + "/wine" + QString::number(++n);
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
        makePrefix();
        writeUserReg(userReg(key, value));
        EXPECT_EQ(settings::InstallPath(), "") << value.constData();
    }
    // A prefix that has no user.reg at all also gives empty.
    prefix = m_dir.path() + "/wine-without-user-reg";
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    makePrefix();
    EXPECT_EQ(settings::InstallPath(), "");
}

// Removing user.reg after the first read changes nothing, because the path is kept for this
// prefix.
TEST_F(InstallPathTest, ReadOncePerRun) {
    writeUserReg(
        userReg("[Software\\\\Blizzard Entertainment\\\\Warcraft III]",
                "\"InstallPath\"=\"C:\\\\Program Files (x86)\\\\J\\xf6rg \\\"WC3\\\"\\\\Warcraft III\""));
    const QString first = settings::InstallPath();
    QFile::remove(prefix + "/user.reg");
    EXPECT_EQ(settings::InstallPath(), first);
    EXPECT_FALSE(first.isEmpty());
}

// When the folder doesn't exist, the path goes through the dosdevices link. Existing parts take
// their case from disk, and the rest keeps the case written in the registry.
TEST_F(InstallPathTest, FolderThatDoesNotExistKeepsItsName) {
    writeUserReg(userReg("[Software\\\\Blizzard Entertainment\\\\Warcraft III]",
                         "\"InstallPath\"=\"C:\\\\program files (x86)\\\\Frozen Throne\""));
    EXPECT_EQ(settings::InstallPath(), prefix + "/dosdevices/c:/Program Files (x86)/Frozen Throne");
}

// \x takes up to four hex digits as one UTF-16 unit, so a surrogate pair joins into one character.
// Octal digits, \t and \n are decoded, and an unknown escape such as \] keeps the bare character.
TEST(WineRegistryText, EscapesAreDecoded) {
    const std::pair<QByteArray, QString> cases[] = {
        {R"("a\\b")", "a\\b"},
        {R"("say \"hi\"")", "say \"hi\""},
        {R"("\x41\x00e9\x20ac!")", QString::fromUtf8("A\u00e9\u20ac!")},
        {R"("tab\tnew\nline")", "tab\tnew\nline"},
        {R"("\101\60")", "A0"},
        {R"("\xd83d\xde00")", QString::fromUtf8("\U0001F600")},
        {R"("x\]y")", "x]y"},
    };
    for (const auto& [value, expected] : cases) {
        // Each value is wrapped as value V, the only value of key K.
        const QByteArray file = "[K]\n\"V\"=" + value + "\n";
        const auto read = settings::wine::readStringValue(file, "K", "V");
        ASSERT_TRUE(read.has_value()) << value.constData();
        EXPECT_EQ(*read, expected) << value.constData();
    }
    // An unterminated string is no value.
    EXPECT_FALSE(settings::wine::readStringValue("[K]\n\"V\"=\"abc\n", "K", "V").has_value());
}

TEST_F(InstallPathTest, WindowsFormOfPaths) {
    // The canonical form of drive_c checks that an already resolved path is still recognised as
    // the drive.
    const QString drive = QFileInfo(prefix + "/drive_c").canonicalFilePath();
    EXPECT_EQ(settings::wine::toWindowsPath(prefix, gameFolder + "/replay/a.w3g"),
              QString::fromUtf8("C:\\Program Files (x86)\\Jörg \"WC3\"\\Warcraft III\\replay\\a.w3g"));
    EXPECT_EQ(settings::wine::toWindowsPath(prefix, drive), "C:\\");
    EXPECT_EQ(settings::wine::toWindowsPath(prefix, "/nowhere/x.w3g"), "Z:\\nowhere\\x.w3g");
    QFile::remove(prefix + "/dosdevices/z:");
    EXPECT_EQ(settings::wine::toWindowsPath(prefix, "/nowhere/x.w3g"), "Z:\\nowhere\\x.w3g");
    EXPECT_EQ(settings::wine::toWindowsPath(prefix, "relative/x.w3g"), "");
}

// Candidates go through dosdevices/c:. Classic Replay folders come first, then account Replays
// folders, each group ordered by user. The spelling replays in lower case still counts.
TEST_F(InstallPathTest, ReplayFolderCandidates) {
    const QString users = prefix + "/drive_c/users";
    const QString aliceClassic = users + "/alice/Documents/Warcraft III/Replay";
    const QString aliceLater = users + "/alice/Documents/Warcraft III/BattleNet/123456/Replays";
    const QString bobClassic = users + "/bob/My Documents/Warcraft III/Replay";
    const QString bobLater = users + "/bob/My Documents/Warcraft III/BattleNet/999/replays";
    for (const QString& dir : {aliceClassic, aliceLater, bobClassic, bobLater}) {
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    // An account without replays, and "My Documents" as a link to "Documents", as Wine makes it.
    ASSERT_TRUE(QDir().mkpath(users + "/alice/Documents/Warcraft III/BattleNet/777"));
    // My Documents links to Documents, and the list above shows alice's folders once, under
    // Documents.
    ASSERT_TRUE(QFile::link("Documents", users + "/alice/My Documents"));

    const QString c = prefix + "/dosdevices/c:/users";
    EXPECT_EQ(
        settings::replayFolderCandidates(),
        (QStringList{c + "/alice/Documents/Warcraft III/Replay", c + "/bob/My Documents/Warcraft III/Replay",
                     c + "/alice/Documents/Warcraft III/BattleNet/123456/Replays",
                     c + "/bob/My Documents/Warcraft III/BattleNet/999/replays"}));

    // A replay folder set in the settings is returned as it is, instead of the install folder's
    // default.
    Settings s;
    s.genReplayFolder = aliceLater;
    EXPECT_EQ(settings::replayFolder(s), aliceLater);
}

} // namespace
