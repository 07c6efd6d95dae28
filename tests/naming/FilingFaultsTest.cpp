// Filing under faults and hostile input: names too long or blank, templates that would grow without
// bound, copies to another file system that are cut short or run out of room, inputs that are not
// regular files.
#include "MoveFile.h"
#include "NamingTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::ReplaySpec;
using namingtest::bobBeatsAlice;
using namingtest::defaultTemplates;

namespace {

// Every entry below root (hidden ones too), relative to it.
QStringList filesBelow(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

Settings nameOnly() {
    Settings s = defaultTemplates();
    s.playerTemplate = "$Name";
    s.globalTemplate = "$Teams";
    return s;
}

// A five against five of the given player names (team 0 the first five).
ReplaySpec fiveVersusFive(const std::vector<std::string>& names) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.others.clear();
    game.slots.clear();
    for (uint8_t id = 1; id <= 10; ++id) {
        const fixtures::PlayerSpec player{id, names[id - 1u], {0}};
        if (id == 1) {
            game.host = player;
        } else {
            game.others.push_back(player);
        }
        game.slots.push_back(
            {id, 2, 0, static_cast<uint8_t>(id <= 5 ? 0 : 1), static_cast<uint8_t>(id - 1), 0x01, 1, 100});
    }
    return game;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}

// kesta-cli's environment: settings, data and Wine prefix in folders of the test, never the user's.
QProcessEnvironment isolatedEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"home", "config", "data", "wine"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("WINEPREFIX", root + "/wine");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XDG_RUNTIME_DIR");
    return env;
}

const QString kCli = QStringLiteral(KESTA_BINARY_DIR "/src/cli/kesta-cli");

using FilingFaultsTest = namingtest::FilingFolderTest;

TEST(FitFileName, CutsAtACharacterBoundaryToLeaveRoomForTheSuffix) {
    const struct {
        const char* label;
        QString name;
        int reserve;
        qsizetype expectedBytes;
    } cases[] = {
        {"short stays", "Bob vs Alice", 4, 12},
        {"ascii", QString(300, u'a'), 4, 251},
        {"exactly full", QString(251, u'a'), 4, 251},
        {"three-byte characters", QString(120, QChar(0x7530)), 4, 249}, // 83 characters
        {"two-byte characters", QString(200, QChar(0x00E9)), 6, 248},
        {"four-byte characters",
         QString::fromUtf8(QByteArray(70, 'x')) + QString::fromUcs4(U"\U0001F600", 1).repeated(60), 7, 246},
    };
    for (const auto& c : cases) {
        const QString fitted = naming::fitFileName(c.name, c.reserve);
        const QByteArray bytes = fitted.toUtf8();
        EXPECT_EQ(bytes.size(), c.expectedBytes) << c.label;
        EXPECT_LE(bytes.size() + c.reserve, naming::kMaxNameBytes) << c.label;
        EXPECT_TRUE(c.name.startsWith(fitted)) << c.label;
        EXPECT_FALSE(fitted.endsWith(QChar(QChar::ReplacementCharacter))) << c.label;
        EXPECT_FALSE(!fitted.isEmpty() && fitted.back().isHighSurrogate()) << c.label;
    }
}

TEST_F(FilingFaultsTest, AFiveVersusFiveOfLongNamesIsFiledUnderANameThatFits) {
    // Fifteen CJK characters per player: 45 bytes each, with the separators far past 255 bytes.
    std::vector<std::string> names;
    names.reserve(10);
    for (int i = 0; i < 10; ++i) {
        names.push_back(QString(15, QChar(0x4E00 + i)).toStdString());
    }
    const ReplaySpec game = fiveVersusFive(names);
    const Settings s = defaultTemplates();
    const auto info = namingtest::parse(game);
    ASSERT_TRUE(info->valid);
    ASSERT_GT(BuildFileName(*info, s).fileName.toUtf8().size() + 4, 255);

    QStringList filed;
    for (const char* gameName : {"one", "two"}) {
        QString reason;
        const QString path = source(QString::fromLatin1(gameName) + ".w3g", game, gameName);
        const QString result = naming::fileReplay(path, s, m_replayFolder, false, nullptr, &reason);
        ASSERT_NE(result, naming::notFiled()) << reason.toStdString();
        const QByteArray leaf = QFileInfo(result).fileName().toUtf8();
        EXPECT_LE(leaf.size(), 255);
        EXPECT_GE(leaf.size(), 250); // cut, not emptied
        EXPECT_TRUE(isValidUtf8(leaf));
        EXPECT_TRUE(leaf.endsWith(".w3g"));
        EXPECT_TRUE(QFileInfo::exists(m_replayFolder + "/" + result));
        filed.append(result);
    }
    EXPECT_TRUE(filed[1].endsWith("~1.w3g")) << filed[1].toStdString();
    EXPECT_TRUE(filed[0].chopped(4).startsWith(filed[1].chopped(6)));
}

TEST_F(FilingFaultsTest, BlankNamesFileNothingAndSayWhy) {
    for (const char* global : {"", " ", ".", "...", " . ."}) {
        Settings s = nameOnly();
        s.globalTemplate = QString::fromLatin1(global);
        const QString path = source("game.w3g");
        QString reason;
        EXPECT_EQ(naming::fileReplay(path, s, m_replayFolder, false, nullptr, &reason), naming::notFiled())
            << global;
        EXPECT_FALSE(reason.isEmpty()) << global;
        EXPECT_TRUE(QFileInfo::exists(path)) << global;
        QStringList taken;
        EXPECT_EQ(naming::fileReplay(path, s, m_replayFolder, true, &taken), naming::notFiled()) << global;
    }
    EXPECT_TRUE(filesBelow(m_replayFolder).isEmpty());
}

TEST(TemplateLimit, ExpansionStopsAtTheLimit) {
    // Each player's name repeated 2000 times, the teams 40 times: millions of characters unbounded.
    Settings s = defaultTemplates();
    s.playerTemplate = QStringLiteral("$Name").repeated(2000);
    s.globalTemplate = QStringLiteral("$Teams").repeated(40);
    const auto info = namingtest::parse(bobBeatsAlice());
    ASSERT_TRUE(info->valid);
    const QString name = BuildFileName(*info, s).fileName;
    EXPECT_EQ(name.size(), naming::kMaxExpansion);
    EXPECT_TRUE(name.startsWith("BobBobBob"));

    const struct {
        QString text;
        QString value;
        qsizetype expected;
    } cases[] = {
        {"$x", QString(10000, u'v'), naming::kMaxExpansion},
        {QString(10000, u't'), "v", naming::kMaxExpansion},
        {"$x$x", QString(3000, u'v'), naming::kMaxExpansion},
        {"a$xb", "vv", 4},
        // A pair of surrogates is never cut in half at the limit.
        {"a$x", QString::fromUcs4(U"\U0001F600", 1).repeated(3000), naming::kMaxExpansion - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(naming::replaceAll(c.text, "$x", c.value, Qt::CaseSensitive).size(), c.expected);
    }
}

TEST_F(FilingFaultsTest, NonRegularFilesAreRefusedAtOnce) {
    const QString fifo = m_dir.filePath("downloads/LastReplay.w3g");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Run on another thread, so that a filing that blocks fails the test instead of hanging it.
    auto filing = std::async(std::launch::async, [&] {
        QString reason;
        const QString result = naming::fileReplay(fifo, nameOnly(), m_replayFolder, false, nullptr, &reason);
        return std::make_pair(result, reason);
    });
    ASSERT_EQ(filing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [result, reason] = filing.get();
    EXPECT_EQ(result, naming::notFiled());
    EXPECT_EQ(reason, "not a regular file");
    QString why;
    EXPECT_FALSE(naming::isReadableRegularFile(m_dir.filePath("downloads"), &why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(naming::isReadableRegularFile("/dev/null", &why));
    EXPECT_TRUE(naming::isReadableRegularFile(source("game.w3g")));
}

TEST_F(FilingFaultsTest, TemporariesOfInterruptedCopiesAreRemovedByTheNextRun) {
    // A process that has ended: its id names no running process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString matchup = m_replayFolder + "/custom/1v1";
    ASSERT_TRUE(QDir().mkpath(matchup));
    const QString stale = matchup + "/" + naming::kCopyPrefix + QString::number(child) + "-abcdef";
    const QString running = matchup + "/" + naming::kCopyPrefix + QString::number(::getpid()) + "-abcdef";
    for (const QString& path : {stale, running}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    const QString path = source("game.w3g");
    EXPECT_EQ(naming::fileReplay(path, nameOnly(), m_replayFolder), "custom/1v1/Bob vs Alice.w3g");
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running)); // a copy still running keeps its file
    EXPECT_EQ(naming::removeStaleCopies(matchup), 0);
}

// The folder of a file system other than the one m_dir is on, or empty.
QString otherFileSystem(const QString& here, QTemporaryDir& there) {
    struct stat a {
    }, b{};
    if (!there.isValid() || ::stat(QFile::encodeName(here).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(there.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
        return QString();
    }
    return there.path();
}

TEST_F(FilingFaultsTest, AKillDuringACopyLeavesNoPartialReplayUnderItsName) {
    // The source lives in memory (/dev/shm), the replay folder on disk: the move copies.
    QTemporaryDir shm(QStringLiteral("/dev/shm/kesta-naming-XXXXXX"));
    const QString sourceFolder = otherFileSystem(m_dir.path(), shm);
    if (sourceFolder.isEmpty()) {
        GTEST_SKIP() << "no second file system (/dev/shm) to copy from";
    }
    // A replay followed by 48 MiB that the reader never looks at, so that the copy takes a while.
    fixtures::Bytes bytes = fixtures::buildReplay(bobBeatsAlice());
    bytes.resize(bytes.size() + (48u << 20), 0x5A);
    const QString from = sourceFolder + "/game.w3g";
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(from).toStdString(), bytes));
    const QString matchup = m_replayFolder + "/custom/1v1";
    ASSERT_TRUE(QDir().mkpath(matchup));

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(matchup).constData(), IN_CREATE), 0);
    QProcess cli;
    cli.setProcessEnvironment(isolatedEnvironment(m_dir.filePath("env")));
    const QStringList args = {"file",
                              "--replay-folder",
                              m_replayFolder,
                              "--set",
                              "playerTemplate=$Name",
                              "--set",
                              "globalTemplate=$Teams",
                              from};
    cli.start(kCli, args);
    ASSERT_TRUE(cli.waitForStarted());
    // Stop it as soon as its temporary appears, then kill it as a crash would.
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 120000), 1) << "no file was created";
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    ::kill(static_cast<pid_t>(cli.processId()), SIGSTOP);
    ASSERT_GT(got, 0);
    const QStringList during = filesBelow(matchup);
    ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
    cli.waitForFinished();
    ASSERT_EQ(during.size(), 1) << during.join(", ").toStdString();
    EXPECT_TRUE(during[0].startsWith(naming::kCopyPrefix)) << during[0].toStdString();
    EXPECT_EQ(filesBelow(matchup), during); // nothing under a replay's name
    EXPECT_EQ(QFileInfo(from).size(), qint64(bytes.size()));

    // The next run removes the temporary and files the replay under its own name, not "~1".
    QProcess again;
    again.setProcessEnvironment(isolatedEnvironment(m_dir.filePath("env")));
    again.start(kCli, args);
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_EQ(filesBelow(matchup), QStringList{"Bob vs Alice.w3g"});
    EXPECT_EQ(QFileInfo(matchup + "/Bob vs Alice.w3g").size(), qint64(bytes.size()));
    EXPECT_FALSE(QFileInfo::exists(from));
}

// Runs script under sh in a user and mount namespace of its own, where it may mount a tmpfs; the
// arguments follow as $1, $2, ... The script exits with 99 when its mount fails. Returns its output,
// or nullopt when this machine allows no such namespace or mount.
std::optional<QString> runInMountNamespace(const QString& script, const QStringList& args,
                                           const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("unshare", QStringList{"-rm", "sh", "-c", script, "sh"} + args);
    if (!p.waitForStarted()) {
        return std::nullopt;
    }
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        return QString("did not finish");
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (p.exitCode() == 99 || out.startsWith("unshare:")) {
        return std::nullopt;
    }
    return out;
}

TEST_F(FilingFaultsTest, AFullFileSystemLeavesNoPartialReplay) {
    // The replay folder is a tmpfs of 64 KiB; one replay fits, one of 256 KiB does not.
    const QString small = source("small.w3g", bobBeatsAlice(), "small");
    fixtures::Bytes big = fixtures::buildReplay(bobBeatsAlice());
    big.resize(big.size() + 256 * 1024, 0x5A);
    const QString large = m_dir.filePath("downloads/large.w3g");
    ASSERT_TRUE(fixtures::writeFile(QFile::encodeName(large).toStdString(), big));
    const QString mountPoint = m_dir.filePath("replay");
    const QString script = "mount -t tmpfs -o size=64k tmpfs \"$1\" 2>/dev/null || exit 99\n"
                           "\"$2\" file --replay-folder \"$1\" --set playerTemplate=\\$Name --set "
                           "globalTemplate=\\$Teams \"$3\"\n"
                           "echo \"large=$?\"\n"
                           "\"$2\" file --replay-folder \"$1\" --set playerTemplate=\\$Name --set "
                           "globalTemplate=\\$Teams \"$4\"\n"
                           "echo \"small=$?\"\n"
                           "cd \"$1\" && find . -type f -printf 'file %P %s\\n' | sort\n";
    const auto out = runInMountNamespace(script, {mountPoint, kCli, large, small},
                                         isolatedEnvironment(m_dir.filePath("env")));
    if (!out) {
        GTEST_SKIP() << "cannot mount a tmpfs here (no user and mount namespaces)";
    }
    const QStringList lines = out->split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("large=1")) << out->toStdString();
    EXPECT_TRUE(lines.contains("small=0")) << out->toStdString();
    QStringList files = lines.filter(QRegularExpression("^file "));
    ASSERT_EQ(files.size(), 1) << out->toStdString();
    EXPECT_TRUE(files[0].startsWith("file custom/1v1/Bob vs Alice.w3g ")) << files[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(large)); // the replay that did not fit stays where it was
    EXPECT_FALSE(QFileInfo::exists(small));
    EXPECT_TRUE(out->contains("not filed: the move to")) << out->toStdString();
}

TEST_F(FilingFaultsTest, DryRunChecksThatTheFolderCanBeWritten) {
    const QString path = source("game.w3g");
    const QString mountPoint = m_dir.filePath("replay");
    const QString script = "mount -t tmpfs -o ro,size=64k tmpfs \"$1\" 2>/dev/null || exit 99\n"
                           "\"$2\" file --dry-run --replay-folder \"$1\" \"$3\"\n"
                           "echo \"status=$?\"\n";
    const auto out =
        runInMountNamespace(script, {mountPoint, kCli, path}, isolatedEnvironment(m_dir.filePath("env")));
    if (!out) {
        GTEST_SKIP() << "cannot mount a tmpfs here (no user and mount namespaces)";
    }
    EXPECT_TRUE(out->contains(path + " -> 0")) << out->toStdString();
    EXPECT_TRUE(out->contains("not filed: the folder " + mountPoint + " cannot be written"))
        << out->toStdString();
    EXPECT_TRUE(out->contains("status=1")) << out->toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
