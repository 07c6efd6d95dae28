// Starting the game on a replay with the user's own command: a script stands in for the user's
// program and records its arguments and working folder (the real Wine and a Windows stand-in for the
// game are the Wine tests'); and the reason shown by the main window when the game cannot start.
#include "GameCommand.h"
#include "SettingsStore.h"
#include "UiTestEnv.h"
#include "WindowFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeView>
#include <QtTest>

using namespace view;

namespace {

// Drives launchGame, winePathOf and commandRunsWine against a fake Wine prefix built under a
// private temporary home, and checks the message the main window shows when the game cannot start.
// The fake game is a shell script that writes its working folder and then each argument on its own
// line to a .part file, and renames that onto the record file only at the end. A test polling for
// the record therefore never reads a half-written list. initTestCase builds the prefix and both
// scripts once, and init deletes the record before each test, so a record that exists shows the
// script ran during that test.
bool writeScript(const QString& path, const QString& record) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // QString::arg replaces only the numbered marker %1; the printf format %s is not a numbered
    // marker and reaches the script unchanged. The record path is pasted inside single quotes, so
    // it must not contain one.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "out='%1'\n"
                                          "pwd > \"$out.part\"\n"
                                          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                                          "mv \"$out.part\" \"$out\"\n")
                               .arg(record);
    file.write(script.toUtf8());
    file.close();
    // The result is that of the permission change; launchGame can only start the script directly
    // if the owner may execute it.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Returns an empty list when no record exists. The script ends every argument with a newline, so
// one empty tail is dropped: "/x\n--windowed\n" splits into {"/x", "--windowed", ""} and becomes
// {"/x", "--windowed"}.
QStringList readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// canonicalFilePath follows links and gives an empty string for a path that does not exist, so it
// is only used on folders initTestCase created.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class GameLaunchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void startsCommandInInstallFolder();
    void winePathOf_data();
    void winePathOf();
    void wineWords();
    void quotedCommandWords();
    void failuresGiveReasons();
    void watchReplayShowsTheReason();

private:
    // Every path below lies under this folder and is removed with it when the test object is
    // destroyed.
    QTemporaryDir m_root;
    QString m_prefix;
    QString m_install;
    // Both scripts write to this one file, so each test may have only one launch running at a
    // time.
    QString m_record;
};

void GameLaunchTest::initTestCase() {
    QVERIFY(m_root.isValid());
    windows_test::privateHome(m_root);
    // A Wine prefix with the usual drive links: c: to drive_c, z: to the root, and d: to a games folder.
    m_prefix = m_root.path() + "/wine";
    QVERIFY(QDir().mkpath(m_prefix + "/dosdevices"));
    QVERIFY(QDir().mkpath(m_prefix + "/drive_c/Games/Warcraft III/replay"));
    QVERIFY(QDir().mkpath(m_root.path() + "/games/replays"));
    // The c: link is relative to dosdevices, so it points into this prefix. z: covers the whole
    // file system and d: the games folder, which lets winePathOf_data check overlapping mappings.
    QVERIFY(QFile::link("../drive_c", m_prefix + "/dosdevices/c:"));
    QVERIFY(QFile::link("/", m_prefix + "/dosdevices/z:"));
    QVERIFY(QFile::link(m_root.path() + "/games", m_prefix + "/dosdevices/d:"));
    // c:: names no folder; the drive c rows still expect C:, so this entry must not be read as a
    // drive.
    QVERIFY(QFile::link("/dev/null", m_prefix + "/dosdevices/c::"));
    m_install = m_prefix + "/drive_c/Games/Warcraft III";
    m_record = m_root.path() + "/record.txt";
    QVERIFY(QDir().mkpath(m_root.path() + "/bin"));
    QVERIFY(writeScript(m_root.path() + "/bin/game", m_record));
    QVERIFY(QDir().mkpath(m_root.path() + "/my bin"));
    // The same script under a folder name with a space, for quotedCommandWords.
    QVERIFY(writeScript(m_root.path() + "/my bin/game", m_record));
}

void GameLaunchTest::init() {
    // The tests judge a launch by whether the record exists. Removing a file that is not there
    // only returns false, so this also works before the first test.
    QFile::remove(m_record);
}

void GameLaunchTest::startsCommandInInstallFolder() {
    Settings settings;
    settings.genGameCommand = m_root.path() + "/bin/game --windowed";
    // Characters a shell would act on are passed on as they are.
    const QString replay = m_root.path() + "/games/replays/My Game $(touch pwned); `x` 'q'.w3g";
    // An empty string means the command was started. The script runs apart from this process, so
    // the record is polled for up to ten seconds.
    QCOMPARE(launchGame(replay, settings, m_install), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 10000);
    const QStringList record = readRecord(m_record);
    // The script's working folder comes first, then the command's own words, then -loadfile and
    // the replay path as one argument.
    QCOMPARE(record, (QStringList{canonical(m_install), "--windowed", "-loadfile", replay}));
    // Had the replay path gone through a shell, a file named pwned would appear in the working
    // folder or the replay folder.
    QVERIFY(!QFile::exists(m_install + "/pwned"));
    QVERIFY(!QFile::exists(m_root.path() + "/games/replays/pwned"));
}

void GameLaunchTest::winePathOf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // z: maps /, so a path outside c: and d: becomes Z: plus the canonical root with slashes
    // turned into backslashes: /tmp/x/other/b.w3g gives Z:\tmp\x\other\b.w3g.
    const QString root = canonical(m_root.path());
    QString rootWindows = root;
    rootWindows.replace('/', '\\');
    QTest::newRow("drive c") << m_prefix + "/drive_c/Games/x.w3g"
                             << "C:\\Games\\x.w3g";
    // Both z: and d: contain this path; the expected D: shows that the mapping with the longer
    // target wins.
    QTest::newRow("the longer mapping wins") << m_root.path() + "/games/replays/a.w3g"
                                             << "D:\\replays\\a.w3g";
    QTest::newRow("elsewhere on z") << m_root.path() + "/other/b.w3g"
                                    << "Z:" + rootWindows + "\\other\\b.w3g";
    // The path enters through the dosdevices link itself; the expected C: shows the link is
    // resolved before the mapping is chosen.
    QTest::newRow("through a link") << m_prefix + "/dosdevices/c:/Games/y.w3g"
                                    << "C:\\Games\\y.w3g";
}

void GameLaunchTest::winePathOf() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(view::winePathOf(path), expected);
}

void GameLaunchTest::wineWords() {
    // These cases fix which words count as Wine: a wine64 path, or wine-staging after env and a
    // variable, does; a folder named winery, or a command with no Wine word, does not.
    QVERIFY(commandRunsWine({"/usr/bin/wine64", "war3.exe"}));
    QVERIFY(commandRunsWine({"env", "WINEPREFIX=/p", "wine-staging", "war3.exe"}));
    QVERIFY(!commandRunsWine({"/opt/game/war3", "-window"}));
    QVERIFY(!commandRunsWine({"/opt/winery/war3"}));
}

void GameLaunchTest::quotedCommandWords() {
    Settings settings;
    // The program path is quoted because of the space in "my bin", and "two words" must reach the
    // script as a single argument.
    settings.genGameCommand = "\"" + m_root.path() + "/my bin/game\" \"two words\" -opengl";
    const QString replay = m_root.path() + "/games/replays/r.w3g";
    QCOMPARE(launchGame(replay, settings, QString()), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 10000);
    const QStringList record = readRecord(m_record);
    // Without an install folder the game starts in the current folder.
    QCOMPARE(record, (QStringList{QDir::currentPath(), "two words", "-opengl", "-loadfile", replay}));
}

void GameLaunchTest::failuresGiveReasons() {
    Settings settings;
    // A missing program gives a message naming it, returned as a string, and nothing is started.
    settings.genGameCommand = m_root.path() + "/bin/no-such-game";
    QCOMPARE(launchGame(m_root.path() + "/games/replays/r.w3g", settings, m_install),
             "The program \"" + m_root.path() +
                 "/bin/no-such-game\" of the command that starts the game was not found.");
    settings.genGameCommand = m_root.path() + "/bin/game";
    // An empty replay path is refused with its own message even though the program now exists; the
    // record check below shows neither call ran the script.
    QCOMPARE(launchGame(QString(), settings, m_install), QStringLiteral("No replay is selected."));
    QVERIFY(!QFile::exists(m_record));
}

void GameLaunchTest::watchReplayShowsTheReason() {
    // A prefix whose registry names the game's folder, with no game in it.
    uitest::Env env;
    QVERIFY(env.ok());
    const QString replay = env.addFile("a.w3g", "Warcraft III recorded game");
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {replay}));
    // Presses a key in the file list and returns the message box's title and text, or an empty
    // string if no box came up. The box is accepted so the key press can finish.
    const auto watch = [&](Qt::Key key) {
        QString shown;
        uitest::ModalAnswerer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->windowTitle() + ": " + box->text();
            box->accept();
        });
        QTest::keyClick(TFormMainTest::VirtualExplorerListview1(w), key);
        return answer.answered() ? shown : QString();
    };
    QVERIFY(watch(Qt::Key_Return).startsWith("Watch replay: The game was not found."));

    // The game in its folder, but no Wine on the PATH.
    const QString path = qEnvironmentVariable("PATH");
    // Placing the script as war3.exe in the replay folder's parent lets the game be found, so the
    // failure moves on to Wine.
    QVERIFY(writeScript(QFileInfo(env.replayFolder()).path() + "/war3.exe", m_record));
    // PATH now names only a folder without programs, so wine cannot be found. The old PATH is
    // restored before the comparison, so a failed check does not leave it changed.
    qputenv("PATH", QFile::encodeName(env.root() + "/no programs"));
    const QString shown = watch(Qt::Key_Space);
    qputenv("PATH", path.toLocal8Bit());
    QCOMPARE(shown, "Watch replay: The game was found in the Wine prefix " +
                        qEnvironmentVariable("WINEPREFIX") +
                        ", but Wine is not installed: the program \"wine\" is not on the PATH.");
    // The game script never ran, because launching stopped at the missing Wine.
    QVERIFY(!QFile::exists(m_record));
}

QTEST_MAIN(GameLaunchTest)
#include "GameLaunchTest.moc"
