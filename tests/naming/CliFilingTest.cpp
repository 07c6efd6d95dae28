// kesta-cli name and kesta-cli file, run as the user would, with their own settings folders.
#include "NamingTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

struct CliRun {
    // Stays -1 when the process timed out or did not exit normally.
    int status = -1;
    QStringList lines; // stdout
    QString errors;    // stderr
};

class CliFilingTest : public ::testing::Test {
protected:
    // Each test gets fresh home, config, data and wine folders, so the program never sees the
    // user's own settings or prefix. "replay" is the filing target and "in" holds the inputs.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"home", "config", "data", "wine", "replay", "in"}) {
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(sub));
        }
    }

    CliRun run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("WINEPREFIX", m_dir.filePath("wine"));
        p.setProcessEnvironment(env);
        // The binary is taken from the build tree, so it must be built before these tests run.
        p.start(QStringLiteral(KESTA_BINARY_DIR "/src/cli/kesta-cli"), args);
        CliRun r;
        // A run that takes over 60 s or ends abnormally counts as a failure and keeps status -1.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "kesta-cli did not finish";
            return r;
        }
        r.status = p.exitCode();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The final newline leaves an empty last element, which is dropped. split always yields at
        // least one element, so last() is valid.
        r.lines = out.split('\n');
        if (r.lines.last().isEmpty()) {
            r.lines.removeLast();
        }
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString replay(const QString& name, const fixtures::ReplaySpec& game = namingtest::bobBeatsAlice()) {
        QString path = m_dir.filePath("in/" + name);
        EXPECT_TRUE(namingtest::writeReplay(path, game));
        return path;
    }

    QString textFile() {
        QString path = m_dir.filePath("in/notes.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // f is flushed and closed when it goes out of scope at the return.
        f.write("hello");
        return path;
    }

    QTemporaryDir m_dir;
};

// Reduces the names to "host vs other", so the expected lines stay short.
const QStringList kNameOnly = {"--set", "playerTemplate=$Name", "--set", "globalTemplate=$Teams"};

TEST_F(CliFilingTest, NamePrintsOneJsonObjectPerFile) {
    fixtures::ReplaySpec game = namingtest::bobBeatsAlice();
    // A quote and a backslash in the name must come out escaped in the JSON and decode back
    // intact.
    game.host.name = "Bo\"b\\";
    const QString a = replay("a.w3g", game);
    const QString t = textFile();
    // In the "--set=name=value" form the value keeps its spaces and ampersand.
    const CliRun r = run(QStringList{"name"} + kNameOnly + QStringList{"--set=teamSeperator= & ", a, t});
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    ASSERT_EQ(r.lines.size(), 2);

    const QJsonObject first = QJsonDocument::fromJson(r.lines[0].toUtf8()).object();
    EXPECT_EQ(first.value("path").toString(), a);
    EXPECT_TRUE(first.value("valid").toBool());
    EXPECT_EQ(first.value("category").toString(), "custom");
    EXPECT_EQ(first.value("matchup").toString(), "1v1");
    EXPECT_EQ(first.value("fileName").toString(), "Bo\"b\\ & Alice");
    // The key order is fixed, with "path" first.
    EXPECT_TRUE(r.lines[0].startsWith("{\"path\":"));

    const QJsonObject second = QJsonDocument::fromJson(r.lines[1].toUtf8()).object();
    EXPECT_EQ(second.value("path").toString(), t);
    // A file that is not a replay still gets a line, with valid false and no name fields.
    EXPECT_EQ(second.value("valid"), QJsonValue(false));
    EXPECT_FALSE(second.contains("fileName"));
    EXPECT_TRUE(QFileInfo::exists(a)); // name only looks
}

TEST_F(CliFilingTest, UsageErrorsAndMissingFiles) {
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"name"}, 2},
        {{"name", "--set", "smtpHost=x", "f.w3g"}, 2},
        {{"name", "--set"}, 2},
        {{"name", "--bogus", "f.w3g"}, 2},
        {{"name", m_dir.filePath("in/missing.w3g")}, 1},
        {{"name", "--help"}, 0},
        {{"file"}, 2},
        {{"file", "--replay-folder"}, 2},
        {{"file", "--set", "teamOrder", "f.w3g"}, 2},
        {{"file", "--help"}, 0},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        if (c.status == 2) {
            // A usage error is a single line that starts with the program's name.
            EXPECT_TRUE(r.errors.startsWith("kesta-cli ")) << r.errors.toStdString();
            EXPECT_EQ(r.errors.count('\n'), 1) << r.errors.toStdString();
        }
    }
}

TEST_F(CliFilingTest, FileMovesAndCounts) {
    const QString a = replay("a.w3g");
    const QString b = replay("b.w3g");
    const QString t = textFile();
    const QString folder = m_dir.filePath("replay");
    const CliRun r = run(QStringList{"file", "--replay-folder", folder} + kNameOnly + QStringList{a, t, b});
    // The status is 1 because the text file was not filed, even though both replays were.
    EXPECT_EQ(r.status, 1);
    // b would take the same name as a, so it gets the suffix ~1. The summary line begins with a
    // space.
    EXPECT_EQ(r.lines, (QStringList{a + " -> custom/1v1/Bob vs Alice.w3g", t + " -> 0",
                                    b + " -> custom/1v1/Bob vs Alice~1.w3g", " 2 replays renamed."}));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(t));
    EXPECT_TRUE(QFileInfo::exists(folder + "/custom/1v1/Bob vs Alice~1.w3g"));

    const QString c = replay("c.w3g");
    // Filed replays stay in the folder between runs, so c takes the next suffix, ~2. The option
    // also works in the "--replay-folder=value" form.
    const CliRun all = run(QStringList{"file", "--replay-folder=" + folder} + kNameOnly + QStringList{c});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.lines, (QStringList{c + " -> custom/1v1/Bob vs Alice~2.w3g", " 1 replays renamed."}));
}

TEST_F(CliFilingTest, DryRunPrintsTheNamesItWouldTake) {
    const QString a = replay("a.w3g");
    const QString b = replay("b.w3g");
    const QString folder = m_dir.filePath("replay");
    const CliRun r =
        run(QStringList{"file", "--dry-run", "--replay-folder", folder} + kNameOnly + QStringList{a, b});
    EXPECT_EQ(r.status, 0);
    // The dry run reserves names within the run, so b is still shown with ~1 although nothing is
    // moved.
    EXPECT_EQ(r.lines, (QStringList{a + " -> custom/1v1/Bob vs Alice.w3g",
                                    b + " -> custom/1v1/Bob vs Alice~1.w3g", " 2 replays renamed."}));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(CliFilingTest, FileWithoutAKnownReplayFolderFilesNothing) {
    const QString a = replay("a.w3g");
    // The environment points at empty settings folders, so no replay folder is known and the file
    // stays where it is.
    const CliRun r = run({"file", a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (QStringList{a + " -> 0", " 0 replays renamed."}));
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(CliFilingTest, FileUsesTheReplayFolderAndTemplatesOfTheSettingsStore) {
    const QString folder = m_dir.filePath("replay");
    // The settings file sits under XDG_CONFIG_HOME, which run() points at the test's own config
    // folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("config/Marvek"));
    {
        QFile conf(m_dir.filePath("config/Marvek/KESTA.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\ngenReplayFolder=" + folder.toUtf8() +
                   "\nplayerTemplate=$Name\nglobalTemplate=$Teams\nteamOrder=LF\n");
    }
    const QString a = replay("a.w3g");
    const CliRun r = run({"file", a});
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    // The stored teamOrder LF puts the winner last.
    EXPECT_EQ(r.lines, (QStringList{a + " -> custom/1v1/Alice vs Bob.w3g", " 1 replays renamed."}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/custom/1v1/Alice vs Bob.w3g"));

    // --set wins over the store for this run only.
    const QString b = replay("b.w3g");
    // WF brings the winner back to the front, which shows that --set overrides the stored LF for
    // this run.
    const CliRun named = run({"name", "--set", "teamOrder=WF", b});
    EXPECT_EQ(QJsonDocument::fromJson(named.lines.value(0).toUtf8()).object().value("fileName").toString(),
              "Bob vs Alice");
}

TEST_F(CliFilingTest, ControlCharactersInNamesArePrintedEscaped) {
    fixtures::ReplaySpec game = namingtest::bobBeatsAlice();
    // A raw newline in a name would split one output line in two and could look like a summary
    // line, so it is printed as \n instead.
    game.host.name = "Bob\n3 replays renamed";
    const QString a = replay("a\tb.w3g", game);
    const QString folder = m_dir.filePath("replay");
    const CliRun r =
        run(QStringList{"file", "--dry-run", "--replay-folder", folder} + kNameOnly + QStringList{a});
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    QString shown = a;
    // A tab in the path is printed as \t in the same way.
    shown.replace('\t', "\\t");
    EXPECT_EQ(r.lines, (QStringList{shown + " -> custom/1v1/Bob\\n3 replays renamed vs Alice.w3g",
                                    " 1 replays renamed."}));
}

TEST_F(CliFilingTest, FifosAreRefusedAtOnceWithAReason) {
    const QString fifo = m_dir.filePath("in/LastReplay.w3g");
    // Opening a FIFO to read would block until a writer appears, so the program has to refuse it
    // by its type, without reading from it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_dir.filePath("replay");
    const CliRun filed = run({"file", "--replay-folder", folder, fifo});
    EXPECT_EQ(filed.status, 1);
    EXPECT_EQ(filed.lines, (QStringList{fifo + " -> 0", " 0 replays renamed."}));
    EXPECT_TRUE(filed.errors.contains("not filed: not a regular file")) << filed.errors.toStdString();
    const CliRun named = run({"name", fifo});
    EXPECT_EQ(named.status, 1);
    // The name command still prints its JSON line, with valid false.
    EXPECT_EQ(named.lines, QStringList{"{\"path\":\"" + fifo + "\",\"valid\":false}"});
    EXPECT_TRUE(named.errors.contains("not a regular file")) << named.errors.toStdString();
}

TEST_F(CliFilingTest, AnEmptyNameFilesNothingAndSaysWhy) {
    const QString a = replay("a.w3g");
    const QString folder = m_dir.filePath("replay");
    // An empty globalTemplate makes the file name empty, and the file is refused with a reason
    // written to stderr.
    const CliRun r = run({"file", "--replay-folder", folder, "--set", "globalTemplate=", a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (QStringList{a + " -> 0", " 0 replays renamed."}));
    EXPECT_TRUE(r.errors.contains("not filed: the templates give an empty file name"))
        << r.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(a));
    // Nothing is created in the replay folder either, not even category folders.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
