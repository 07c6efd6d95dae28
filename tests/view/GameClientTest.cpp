// Which game client plays a replay, and the command that starts it: Wine prefixes laid out in
// temporary folders the way Wine, Lutris and Bottles lay them out, with the game's files in the
// classic and the later clients' places. Nothing here starts Wine (the Wine tests do).
#include "GameCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

using namespace view;

namespace {

// Converting to std::string lets gtest print both sides readably when an EXPECT_EQ fails.
std::string str(const QString& text) {
    return text.toStdString();
}
// Lists are joined with '|' so that one comparison checks both the members and their order.
std::string str(const QStringList& list) {
    return list.join(u'|').toStdString();
}

// Creates the parent folders first, so callers can name a file deep inside a prefix in one call;
// false when the file cannot be opened or fewer bytes than given are written.
bool writeFile(const QString& path, const QByteArray& bytes = "MZ") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A prefix as wineboot leaves it (drive_c, the c: and z: drives, user.reg); the registry names the
// classic install folder when install (a Windows path on C:) is given.
bool makePrefix(const QString& prefix, const QString& install = QString()) {
    // A failed mkpath returns before any link or registry file is made; the Documents folder of
    // user "player" is where the Lutris and Bottles replay folders of makeHomes are put.
    if (!QDir().mkpath(prefix + "/drive_c/users/player/Documents") ||
        !QDir().mkpath(prefix + "/dosdevices")) {
        return false;
    }
    // The relative target is resolved from the dosdevices folder, so c: leads back to this
    // prefix's drive_c; z: leads to the file system root. Neither link's result is checked.
    QFile::link("../drive_c", prefix + "/dosdevices/c:");
    QFile::link("/", prefix + "/dosdevices/z:");
    // The game key is appended only when install is given, so without it the registry names no
    // install folder.
    QByteArray reg = "WINE REGISTRY Version 2\n\n[Software\\\\Wine] 1700000000\n\"Version\"=\"win10\"\n\n";
    if (!install.isEmpty()) {
        // Backslashes are doubled as in the registry file: "C:\Program Files\Warcraft III" is
        // written as "C:\\Program Files\\Warcraft III".
        QString escaped = install;
        escaped.replace("\\", "\\\\");
        reg += "[Software\\\\Blizzard Entertainment\\\\Warcraft III] 1700000001\n\"InstallPath\"=\"" +
               escaped.toUtf8() + "\"\n";
    }
    return writeFile(prefix + "/user.reg", reg);
}

// Each test gets a canonical temporary root, a HOME inside it, no XDG folders or WINEPREFIX, and a
// PATH that starts at a fake wine; TearDown puts the five saved variables back.
class GameClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Canonical, so that expected paths built from m_root compare equal to paths the code
        // gives after resolving links.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        home = m_root + "/home";
        ASSERT_TRUE(QDir().mkpath(home));
        // qgetenv gives a null array for an unset variable, which TearDown uses to unset it again
        // instead of setting it empty.
        m_saved = {{"HOME", qgetenv("HOME")},
                   {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME")},
                   {"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")},
                   {"WINEPREFIX", qgetenv("WINEPREFIX")},
                   {"PATH", qgetenv("PATH")}};
        qputenv("HOME", QFile::encodeName(home));
        // Nothing from the running user's environment reaches the tests; the test that needs
        // WINEPREFIX sets it itself.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("WINEPREFIX");
        // A PATH that finds "wine" here: the commands are only built, never run.
        bin = m_root + "/bin";
        ASSERT_TRUE(writeFile(bin + "/wine", "#!/bin/sh\nexit 1\n"));
        // Without the execute bit the file would not count as a program on the PATH.
        QFile::setPermissions(bin + "/wine", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // bin comes first, so its wine is found before any installed one.
        qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            // A variable that was unset before the test is unset again rather than left empty.
            if (value.isNull()) {
                qunsetenv(name.constData());
            } else {
                qputenv(name.constData(), value);
            }
        }
    }

    // Plain Wine with the classic client at its registry's install path; a Lutris game with the later
    // client and an account folder; a Bottles bottle with a Documents replay folder and no game.
    void makeHomes() {
        // Plain Wine: the registry names the classic install folder and war3.exe sits there, with
        // replays filed below it in replay/bnet/1v1.
        ASSERT_TRUE(makePrefix(wine, "C:\\Program Files\\Warcraft III"));
        ASSERT_TRUE(writeFile(wine + "/drive_c/Program Files/Warcraft III/war3.exe"));
        ASSERT_TRUE(QDir().mkpath(wine + "/drive_c/Program Files/Warcraft III/replay/bnet/1v1"));
        // No registry key here: the later client can only be found by the place of its file.
        ASSERT_TRUE(makePrefix(lutris));
        ASSERT_TRUE(
            writeFile(lutris + "/drive_c/Program Files (x86)/Warcraft III/_retail_/x86_64/Warcraft III.exe"));
        ASSERT_TRUE(QDir().mkpath(lutrisAccount));
        ASSERT_TRUE(QDir().mkpath(lutris + "/drive_c/users/player/Documents/Warcraft III/Replay"));
        // The bottle has a replay folder but no game, so replays in it must be played by a client
        // from another prefix.
        ASSERT_TRUE(makePrefix(bottle));
        ASSERT_TRUE(QDir().mkpath(bottle + "/drive_c/users/player/Documents/Warcraft III/Replay"));
    }

    // m_dir is declared before wine, lutris and bottle, whose initializers read m_dir.path();
    // members initialize in declaration order, so moving it below them would read an unmade
    // folder.
    QTemporaryDir m_dir;
    QString m_root;
    QString home;
    QString bin;
    // Computed from m_dir rather than m_root, because m_root is only set in SetUp, after these
    // initializers run.
    QString wine = QFileInfo(m_dir.path()).canonicalFilePath() + "/home/.wine";
    QString lutris = QFileInfo(m_dir.path()).canonicalFilePath() + "/home/Games/warcraft-iii";
    QString lutrisAccount = lutris + "/drive_c/users/player/Documents/Warcraft III/BattleNet/4242#1/Replays";
    QString bottle = QFileInfo(m_dir.path()).canonicalFilePath() + "/home/.local/share/bottles/bottles/wc3";
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

struct ClientCase {
    const char* name;
    QStringList files; // below drive_c
    QString install;   // the registry's install path, or empty
    bool preferLater;
    QStringList expected;      // the clients' executables below drive_c, in order
    QList<bool> expectedLater; // whether each is the later client
};

// Each case builds a prefix with the given files and registry install path, then checks which
// clients clientsIn finds, in which order, and which of them count as the later client.
TEST_F(GameClientTest, ClientsOfAPrefix) {
    const QString war3 = "Program Files/Warcraft III/war3.exe";
    const QString launcher = "Program Files/Warcraft III/Warcraft III.exe";
    const QString retail = "Program Files (x86)/Warcraft III/_retail_/x86_64/Warcraft III.exe";
    // Order is part of the expectation: war3.exe comes ahead of the launcher in the same folder,
    // and preferLater swaps classic and later, so {retail, war3} becomes {war3, retail} when it is
    // false.
    const QList<ClientCase> cases = {
        {"classic at the install path", {war3}, "C:\\Program Files\\Warcraft III", false, {war3}, {false}},
        {"the game before its launcher",
         {launcher, war3},
         "C:\\Program Files\\Warcraft III",
         false,
         {war3, launcher},
         {false, false}},
        {"classic in a usual folder, no registry", {launcher}, "", false, {launcher}, {false}},
        {"install path elsewhere",
         {"Games/WC3/war3.exe"},
         "C:\\Games\\WC3",
         false,
         {"Games/WC3/war3.exe"},
         {false}},
        {"1.29 to 1.31",
         {"Program Files/Warcraft III/x86_64/Warcraft III.exe"},
         "",
         false,
         {"Program Files/Warcraft III/x86_64/Warcraft III.exe"},
         {false}},
        {"later only", {retail}, "", false, {retail}, {true}},
        {"both, classic preferred", {retail, war3}, "", false, {war3, retail}, {false, true}},
        {"both, later preferred", {retail, war3}, "", true, {retail, war3}, {true, false}},
        {"any letter case",
         {"program files (x86)/WARCRAFT III/_Retail_/X86_64/warcraft iii.EXE"},
         "",
         false,
         {"program files (x86)/WARCRAFT III/_Retail_/X86_64/warcraft iii.EXE"},
         {true}},
        {"a folder named like the game is no game", {}, "", false, {}, {}},
        {"nothing installed", {}, "", false, {}, {}},
    };
    // Each case gets its own prefix p0, p1, … so files from an earlier case cannot be found in a
    // later one.
    int n = 0;
    for (const ClientCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prefix = m_root + "/p" + QString::number(n++);
        ASSERT_TRUE(makePrefix(prefix, c.install));
        for (const QString& file : c.files) {
            ASSERT_TRUE(writeFile(prefix + "/drive_c/" + file));
        }
        // This case makes a folder named war3.exe; the expected empty list means a folder with the
        // executable's name is not taken for the game.
        if (QLatin1String(c.name) == QLatin1String("a folder named like the game is no game")) {
            ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/Program Files/Warcraft III/war3.exe"));
        }
        const QList<GameClient> clients = clientsIn(prefix, c.preferLater);
        QStringList found;
        QList<bool> later;
        const QString driveC = prefix + "/drive_c/";
        for (const GameClient& client : clients) {
            // Every client must name the prefix it was searched in.
            EXPECT_EQ(str(client.prefix), str(prefix));
            // Paths inside drive_c are cut to the part below it for comparison with the table; any
            // other path is kept whole, so it shows up in a failure.
            found.append(client.executable.startsWith(driveC) ? client.executable.mid(driveC.size())
                                                              : client.executable);
            later.append(client.later);
        }
        EXPECT_EQ(str(found), str(c.expected));
        EXPECT_EQ(later, c.expectedLater);
    }
}

TEST_F(GameClientTest, ClientOfTheReplaysPrefix) {
    makeHomes();
    // Expected through the c: link; both sides are canonicalized below, so a drive_c path given by
    // the code matches too.
    const QString classic = wine + "/dosdevices/c:/Program Files/Warcraft III/war3.exe";
    const QString later =
        lutris + "/dosdevices/c:/Program Files (x86)/Warcraft III/_retail_/x86_64/Warcraft III.exe";
    struct Case {
        const char* name;
        QString replay;
        QString prefix;
        QString executable;
    };
    // The client follows the folder the replay is in; a bottle without the game and a path outside
    // every prefix fall back to the prefix in use, which with WINEPREFIX unset is HOME's .wine.
    const QList<Case> cases = {
        {"filed below the classic replay folder",
         wine + "/drive_c/Program Files/Warcraft III/replay/bnet/1v1/a.w3g", wine, classic},
        {"an account folder of the later client", lutrisAccount + "/LastReplay.w3g", lutris, later},
        {"a documents folder where only the later client is",
         lutris + "/drive_c/users/player/Documents/Warcraft III/Replay/b.w3g", lutris, later},
        {"a bottle without the game: the prefix in use",
         bottle + "/drive_c/users/player/Documents/Warcraft III/Replay/c.w3g", wine, classic},
        {"outside every prefix: the prefix in use", home + "/Downloads/d.w3g", wine, classic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GameClient> client = findClient(c.replay, home);
        ASSERT_TRUE(client.has_value());
        EXPECT_EQ(str(client->prefix), str(c.prefix));
        // Canonical paths on both sides, so the c: and drive_c forms of one file compare equal.
        EXPECT_EQ(str(QFileInfo(client->executable).canonicalFilePath()),
                  str(QFileInfo(c.executable).canonicalFilePath()));
    }

    // A prefix in use without the game: the first prefix that has one.
    ASSERT_TRUE(makePrefix(m_root + "/empty"));
    // The prefix in use now has no game, so the search must move on to a prefix that has one,
    // expected here to be HOME's .wine.
    qputenv("WINEPREFIX", QFile::encodeName(m_root + "/empty"));
    const std::optional<GameClient> client = findClient(home + "/Downloads/d.w3g", home);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(str(client->prefix), str(wine));
}

TEST_F(GameClientTest, CommandsOfTheClients) {
    makeHomes();
    // Default settings run the client found for the replay's prefix through the wine on the PATH.
    Settings settings; // the default command: the client of the replay's prefix
    const QString classicReplay = wine + "/drive_c/Program Files/Warcraft III/replay/bnet/1v1/Bob vs Ann.w3g";
    GameCommand command = gameCommand(classicReplay, settings, QString());
    EXPECT_EQ(str(command.error), "");
    EXPECT_EQ(str(command.program), str(bin + "/wine"));
    // Both the executable and the replay are given in Windows form: drive_c becomes C: and slashes
    // become backslashes, spaces kept inside one argument.
    EXPECT_EQ(str(command.arguments),
              str({"C:\\Program Files\\Warcraft III\\war3.exe", "-loadfile",
                   "C:\\Program Files\\Warcraft III\\replay\\bnet\\1v1\\Bob vs Ann.w3g"}));
    // The working folder is the folder of the executable.
    EXPECT_EQ(str(QFileInfo(command.workingFolder).canonicalFilePath()),
              str(wine + "/drive_c/Program Files/Warcraft III"));
    EXPECT_EQ(str(command.winePrefix), str(wine));

    // Naming the default command outright gives the same behaviour as leaving it unset; the later
    // client gets "-launch" before "-loadfile" and starts in its x86_64 folder.
    settings.genGameCommand = QString::fromLatin1(kDefaultGameCommand);
    command = gameCommand(lutrisAccount + "/LastReplay.w3g", settings, QString());
    EXPECT_EQ(str(command.error), "");
    EXPECT_EQ(
        str(command.arguments),
        str({"C:\\Program Files (x86)\\Warcraft III\\_retail_\\x86_64\\Warcraft III.exe", "-launch",
             "-loadfile",
             "C:\\users\\player\\Documents\\Warcraft III\\BattleNet\\4242#1\\Replays\\LastReplay.w3g"}));
    EXPECT_EQ(str(QFileInfo(command.workingFolder).canonicalFilePath()),
              str(lutris + "/drive_c/Program Files (x86)/Warcraft III/_retail_/x86_64"));
    EXPECT_EQ(str(command.winePrefix), str(lutris));

    // The user's own command stays the override: its words, then -loadfile and the path as it is
    // (no Wine in it), in the install folder, with the environment's own prefix.
    settings.genGameCommand = "/bin/echo --windowed";
    // A user command is split into words: the first is the program, the rest come before
    // "-loadfile"; the replay path stays a Unix path, the given install folder is the working
    // folder, and no prefix is set.
    command = gameCommand(classicReplay, settings, "/games/wc3");
    EXPECT_EQ(str(command.error), "");
    EXPECT_EQ(str(command.program), "/bin/echo");
    EXPECT_EQ(str(command.arguments), str({"--windowed", "-loadfile", classicReplay}));
    EXPECT_EQ(str(command.workingFolder), "/games/wc3");
    EXPECT_EQ(str(command.winePrefix), "");
}

TEST_F(GameClientTest, ReasonsWhyTheGameCannotStart) {
    Settings settings;
    // Downloads lies outside every prefix, and makeHomes has not run yet, so no prefix holds the
    // game.
    const QString replay = home + "/Downloads/d.w3g";
    ASSERT_TRUE(writeFile(replay, "Warcraft III recorded game"));

    // No game in any prefix (but Wine is there).
    QString reason = launchGame(replay, settings, QString());
    EXPECT_TRUE(reason.startsWith("The game was not found.")) << str(reason);
    // When the game is not found, gameCommand gives no program.
    EXPECT_EQ(str(gameCommand(replay, settings, QString()).program), "");

    // The game, but no Wine.
    makeHomes();
    // A PATH into a folder that does not exist finds no wine, while the game sits in the plain
    // Wine prefix; the message names that prefix.
    qputenv("PATH", QFile::encodeName(m_root + "/nothing"));
    reason = launchGame(replay, settings, QString());
    EXPECT_EQ(str(reason), str("The game was found in the Wine prefix " + wine +
                               ", but Wine is not installed: the program \"wine\" is not on the PATH."));

    // The user's command: a Wine that is not there, a program that is not there, and a program that
    // cannot start in a folder that does not exist.
    settings.genGameCommand = "wine-staging \"C:\\Games\\war3.exe\"";
    // A first word like "wine-staging" is reported as a missing Wine, with its own message rather
    // than the one for a missing program.
    reason = launchGame(replay, settings, QString());
    EXPECT_EQ(str(reason),
              "Wine is not installed: the program \"wine-staging\" of the command that starts the "
              "game was not found.");
    // The quoted path with a space is one word, and it is quoted whole in the message.
    settings.genGameCommand = "\"" + m_root + "/no such/game\" -window";
    reason = launchGame(replay, settings, QString());
    EXPECT_EQ(str(reason), str("The program \"" + m_root +
                               "/no such/game\" of the command that starts the game was not found."));
    settings.genGameCommand = "/bin/true";
    // /bin/true exists but the working folder does not, so the start itself fails, and the message
    // names the program and adds the reason.
    reason = launchGame(replay, settings, m_root + "/no such folder");
    EXPECT_TRUE(reason.startsWith("The game could not be started (/bin/true): ")) << str(reason);
    // An empty quoted word leaves the command without a program.
    settings.genGameCommand = "\"\"";
    EXPECT_EQ(str(launchGame(replay, settings, QString())),
              "The command that starts the game names no program.");
    // An empty replay path is reported before anything else is checked.
    EXPECT_EQ(str(launchGame(QString(), settings, QString())), "No replay is selected.");
}

} // namespace
