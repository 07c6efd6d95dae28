// The program against the real Wine: a prefix made by wineboot in a temporary folder, registry values
// written by "wine reg add" and read back, the Windows form of paths compared with "winepath -w", and
// the game started through wine, with a Windows stand-in for the game (built with mingw-w64) that
// records its working folder and arguments, at the classic and at the later client's place.
//
// One program, run as one test, so that the prefix is made once. Skipped when wine is not installed.
#include "GameCommand.h"
#include "SettingsStore.h"
#include "WinePrefixes.h"
#include "WineRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string str(const QString& text) {
    return text.toStdString();
}
std::string str(const QStringList& list) {
    return list.join(u'\n').toStdString();
}

// Generous: a first start of Wine in a new prefix on a busy machine takes a while.
constexpr int kWineDeadlineMs = 10 * 60 * 1000;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a program of Wine with the test's environment and waits for it to end.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    ToolRun result;
    if (!process.waitForStarted(kWineDeadlineMs) || !process.waitForFinished(kWineDeadlineMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

const char* const kGameKey = "HKCU\\Software\\Blizzard Entertainment\\Warcraft III";

// Registry values written by Wine's reg and read back by the program.
struct RegValue {
    const char* name;
    QString data;
};

QList<RegValue> regValues() {
    return {
        {"InstallPath", "C:\\Program Files\\Warcraft III"},
        {"Spaces", "C:\\Program Files (x86)\\Warcraft III\\ two  spaces "},
        {"Non-ASCII", QString::fromUtf8("C:\\Spiele\\Jörg’s Wärcraft Ⅲ\\対戦 ✓")},
        {"Quotes", "say \"gg\" and 'wp'"},
        {"Tab\tand=sign", "a\tb=c;d#e[f]"},
        {"Empty", ""},
    };
}

class WineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wineProgram = QStandardPaths::findExecutable("wine");
        if (wineProgram.isEmpty()) {
            return;
        }
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        const QString base = QFileInfo(root->path()).canonicalFilePath();
        home = base + "/home";
        prefix = base + "/wine prefix";
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
        // Wine keeps its server's socket folder under TMPDIR: inside the test's folder, so none is left.
        ASSERT_TRUE(QDir().mkpath(base + "/tmp"));
        qputenv("TMPDIR", QFile::encodeName(base + "/tmp"));
        qputenv("WINEDEBUG", "-all");
        // No installers for Mono and Gecko; text in UTF-8.
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        qputenv("LC_ALL", "C.UTF-8");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");

        const ToolRun boot = run(QStandardPaths::findExecutable("wineboot"), {"--init"});
        ASSERT_EQ(boot.exitCode, 0) << "wineboot failed";
        ASSERT_TRUE(QFileInfo(prefix + "/drive_c").isDir());
        ASSERT_TRUE(QFileInfo::exists(prefix + "/dosdevices/c:"));

        for (const RegValue& value : regValues()) {
            const ToolRun reg = run(wineProgram, {"reg", "add", kGameKey, "/v", value.name, "/t", "REG_SZ",
                                                  "/d", value.data, "/f"});
            ASSERT_EQ(reg.exitCode, 0) << "reg add " << value.name;
        }
        // The server writes user.reg when it ends, a few seconds after its last client.
        ASSERT_EQ(run(QStandardPaths::findExecutable("wineserver"), {"-w"}).exitCode, 0);
        booted = true;
    }

    static void TearDownTestSuite() {
        if (booted) {
            run(QStandardPaths::findExecutable("wineserver"), {"-k"});
            run(QStandardPaths::findExecutable("wineserver"), {"-w"});
        }
        root.reset();
    }

    void SetUp() override {
        if (wineProgram.isEmpty()) {
            GTEST_SKIP() << "wine is not installed (Debian: apt-get install wine wine64)";
        }
        ASSERT_TRUE(booted) << "the Wine prefix could not be made";
    }

    // The Windows form of each path, as winepath gives it.
    static QStringList winepath(const QStringList& paths) {
        const ToolRun result =
            run(QStandardPaths::findExecutable("winepath"), QStringList{QStringLiteral("-w")} + paths);
        EXPECT_EQ(result.exitCode, 0);
        return result.output.split(u'\n', Qt::SkipEmptyParts);
    }

    // Copies the stand-in to path below drive_c; false when it was not built.
    static bool placeStandIn(const QString& relative) {
        const QString target = prefix + "/drive_c/" + relative;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        return QFile::copy(QStringLiteral(KESTA_GAME_STANDIN), target);
    }

    // Waits until the stand-in at the executable path below drive_c has written its record.
    static QStringList waitForRecord(const QString& executable) {
        const QString record = QFileInfo(prefix + "/drive_c/" + executable).path() + "/record.txt";
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(record) && timer.elapsed() < kWineDeadlineMs) {
            QThread::msleep(100);
        }
        return readLines(record);
    }

    static void clearRecord(const QString& executable) {
        QFile::remove(QFileInfo(prefix + "/drive_c/" + executable).path() + "/record.txt");
    }

    static QString wineUser() {
        const QStringList users =
            QDir(prefix + "/drive_c/users").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& user : users) {
            if (user != "Public") {
                return user;
            }
        }
        return QString();
    }

    static inline QString wineProgram;
    static inline std::unique_ptr<QTemporaryDir> root;
    static inline QString home;
    static inline QString prefix;
    static inline bool booted = false;
};

TEST_F(WineTest, RegistryWrittenByWineIsRead) {
    const auto contents = settings::wine::readRegistryFile(prefix + "/user.reg");
    ASSERT_TRUE(contents.has_value());
    for (const RegValue& value : regValues()) {
        SCOPED_TRACE(value.name);
        const auto read = settings::wine::readStringValue(
            *contents, "Software\\Blizzard Entertainment\\Warcraft III", QString::fromUtf8(value.name));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(str(*read), str(value.data));
    }
    // The install path, as a path in the prefix (the folder need not exist yet).
    ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/Program Files/Warcraft III"));
    EXPECT_EQ(str(settings::wine::installPathIn(prefix)),
              str(QFileInfo(prefix + "/drive_c/Program Files/Warcraft III").canonicalFilePath()));
    EXPECT_EQ(str(settings::InstallPath()), str(settings::wine::installPathIn(prefix)));
}

TEST_F(WineTest, PathsAsWinepathGivesThem) {
    const QString base = QFileInfo(root->path()).canonicalFilePath();
    // A drive of its own for a games folder, and a link elsewhere into it.
    ASSERT_TRUE(QDir().mkpath(base + "/games/replays/Ünïcødé 対戦"));
    QFile::remove(prefix + "/dosdevices/d:");
    ASSERT_TRUE(QFile::link(base + "/games", prefix + "/dosdevices/d:"));
    ASSERT_TRUE(QFile::link(base + "/games/replays", base + "/link to replays"));
    ASSERT_TRUE(writeFile(prefix + "/drive_c/Program Files/Warcraft III/replay/bob vs ann.w3g", "w3g"));
    const QStringList paths = {
        prefix + "/drive_c/Program Files/Warcraft III/replay/bob vs ann.w3g",
        prefix + "/drive_c/Program Files/Warcraft III/replay/not yet written.w3g",
        prefix + "/drive_c/users/" + wineUser() +
            "/Documents/Warcraft III/BattleNet/1#2/Replays/LastReplay.w3g",
        prefix + "/drive_c",
        prefix + "/dosdevices/c:/Program Files/x ü 対戦.w3g",
        prefix + "/dosdevices/d:/replays/a.w3g",
        base + "/games/replays/Ünïcødé 対戦/b  c.w3g",
        base + "/games",
        base + "/link to replays/c.w3g",
        base + "/not here/nor here/d.w3g",
        base + "/games/../games/replays/./e.w3g",
        "/",
    };
    const QStringList expected = winepath(paths);
    ASSERT_EQ(expected.size(), paths.size()) << str(expected);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(str(paths[i]));
        EXPECT_EQ(str(settings::wine::toWindowsPath(prefix, paths[i])), str(expected[i]));
    }
}

TEST_F(WineTest, GameStartsAtTheClassicPlace) {
    const QString game = "Program Files/Warcraft III/war3.exe";
    if (QStringLiteral(KESTA_GAME_STANDIN).isEmpty()) {
        GTEST_SKIP() << "the stand-in for the game was not built (no mingw-w64 cross compiler)";
    }
    ASSERT_TRUE(placeStandIn(game));
    const QString replay =
        prefix +
        QString::fromUtf8("/drive_c/Program Files/Warcraft III/replay/bnet/Jörg vs ann $(x) 'q'.w3g");
    ASSERT_TRUE(writeFile(replay, "Warcraft III recorded game"));
    clearRecord(game);
    Settings settings; // the default command: the client of the replay's prefix
    ASSERT_EQ(str(view::launchGame(replay, settings, settings::InstallPath())), "");
    EXPECT_EQ(str(waitForRecord(game)),
              str({"C:\\Program Files\\Warcraft III", "-loadfile", winepath({replay}).value(0)}));
    EXPECT_TRUE(winepath({replay}).value(0).startsWith("C:\\Program Files\\Warcraft III\\replay\\bnet\\"));

    // The user's own command through wine: its words, then -loadfile and the Windows path, in the
    // install folder. A replay outside the prefix is reached through Z:.
    const QString outside = QFileInfo(root->path()).canonicalFilePath() + "/downloads/x y.w3g";
    ASSERT_TRUE(writeFile(outside, "Warcraft III recorded game"));
    clearRecord(game);
    settings.genGameCommand = "wine \"" + prefix + "/drive_c/" + game + "\" -window";
    ASSERT_EQ(str(view::launchGame(outside, settings, settings::InstallPath())), "");
    EXPECT_EQ(str(waitForRecord(game)),
              str({"C:\\Program Files\\Warcraft III", "-window", "-loadfile", winepath({outside}).value(0)}));
}

TEST_F(WineTest, GameStartsAtTheLaterPlace) {
    const QString game = "Program Files (x86)/Warcraft III/_retail_/x86_64/Warcraft III.exe";
    if (QStringLiteral(KESTA_GAME_STANDIN).isEmpty()) {
        GTEST_SKIP() << "the stand-in for the game was not built (no mingw-w64 cross compiler)";
    }
    ASSERT_TRUE(placeStandIn(game));
    // The later client's account folder: its replays go to the later client, even with the classic
    // one in the same prefix.
    ASSERT_TRUE(placeStandIn("Program Files/Warcraft III/war3.exe"));
    const QString replay =
        prefix + "/drive_c/users/" + wineUser() +
        QString::fromUtf8("/Documents/Warcraft III/BattleNet/4242#1/Replays/Last Replay ü.w3g");
    ASSERT_TRUE(writeFile(replay, "Warcraft III recorded game"));
    clearRecord(game);
    clearRecord("Program Files/Warcraft III/war3.exe");
    ASSERT_EQ(str(view::launchGame(replay, Settings(), settings::InstallPath())), "");
    EXPECT_EQ(str(waitForRecord(game)), str({"C:\\Program Files (x86)\\Warcraft III\\_retail_\\x86_64",
                                             "-launch", "-loadfile", winepath({replay}).value(0)}));
    EXPECT_FALSE(QFileInfo::exists(prefix + "/drive_c/Program Files/Warcraft III/record.txt"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
