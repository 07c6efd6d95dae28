// The real kesta-cli binary: `info --json` on a valid, a refused and a missing file.
#include "fixtures/ReplayWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One CLI run's outcome: the exit code, stdout split into non-empty lines, and raw stderr.
struct CliRun {
    int status;
    QList<QByteArray> lines;
    QByteArray err;
};

// Waits up to 60 s for the process to exit, then splits stdout on newlines and drops empty pieces;
// for example, "a\nb\n" splits into "a", "b", "" and becomes two lines, so lines.size() counts
// output records.
CliRun runCli(const QStringList& args) {
    QProcess p;
    p.start(KESTA_CLI, args);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a run that never ends is recorded as a failure and still returns what was read.
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r{p.exitCode(), p.readAllStandardOutput().split('\n'), p.readAllStandardError()};
    r.lines.removeAll(QByteArray());
    return r;
}

// The 23 top-level keys every JSON line must carry, whether the file was read or refused.
const QStringList kKeys = {"path",         "valid",      "identifier", "versionNumber", "buildNumber",
                           "replayLength", "gameTime",   "activeTime", "fileTime",      "gameName",
                           "mapPath",      "mapName",    "gameType",   "playerCount",   "firstTeamSize",
                           "winnerId",     "loserId",    "players",    "slots",         "chat",
                           "mainView",     "playerView", "reason"};

} // namespace

// One call with two paths must print one JSON line per path, in argument order, and exit 0 even
// though the second file is refused.
TEST(CliInfo, JsonLinesForValidRefusedAndMissingFiles) {
    QTemporaryDir dir;
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    // The markup in the first message is checked below to come through in JSON as written, not
    // escaped or stripped.
    game.records.chat(1, 0, "gl <b>hf</b>")
        .chat(2, 0, "\xEF\xBB\xBFhi") // a message that starts with a byte order mark keeps it
        .timeSlot(100, {{1, fixtures::Actions().rightClick()}})
        .leave(1, 2, 7);
    const QString valid = dir.filePath("game.w3g");
    ASSERT_TRUE(fixtures::writeFile(valid.toStdString(), fixtures::buildReplay(game)));
    const QString refused = dir.filePath("notes.txt");
    // A five-byte text file: readable but no replay, so it must be reported in its own line rather
    // than as an error.
    ASSERT_TRUE(fixtures::writeFile(refused.toStdString(), {'h', 'e', 'l', 'l', 'o'}));

    // The single rightClick in the time slot is the one entry expected in Bob's actionList.
    CliRun ok = runCli({"info", "--json", "--actions", valid, refused});
    EXPECT_EQ(ok.status, 0);
    ASSERT_EQ(ok.lines.size(), 2);
    const QJsonObject a = QJsonDocument::fromJson(ok.lines[0]).object();
    const QJsonObject b = QJsonDocument::fromJson(ok.lines[1]).object();
    for (const QString& key : kKeys) {
        EXPECT_TRUE(a.contains(key)) << key.toStdString();
        EXPECT_TRUE(b.contains(key)) << key.toStdString();
    }
    // Only the valid record is held to exactly these keys; the refused one is only checked to
    // contain them all.
    EXPECT_EQ(a.size(), kKeys.size());
    EXPECT_TRUE(a["valid"].toBool());
    EXPECT_EQ(a["path"].toString(), valid);
    EXPECT_EQ(a["mapName"].toString(), "EchoIsles");
    EXPECT_EQ(a["loserId"].toInt(), 2);
    const QJsonObject bob = a["players"].toArray()[0].toObject();
    EXPECT_EQ(bob["name"].toString(), "Bob");
    EXPECT_EQ(bob["slotIndex"].toInt(), 0);
    EXPECT_EQ(bob["actionList"].toArray().size(), 1);
    EXPECT_EQ(a["chat"].toArray()[0].toObject()["text"].toString(), "gl <b>hf</b>");
    // The byte order mark stays as the first character of the message text.
    EXPECT_EQ(a["chat"].toArray()[1].toObject()["text"].toString(), QString::fromUtf8("\xEF\xBB\xBFhi"));
    // A valid record still carries reason, as an empty string.
    EXPECT_EQ(a["reason"].toString(), "");
    EXPECT_EQ(a["mainView"].toArray()[0].toArray()[0].toString(), "Identifier ");
    EXPECT_EQ(a["playerView"].toArray()[1].toObject()["result"].toString(), "loss");

    EXPECT_FALSE(b["valid"].toBool());
    EXPECT_EQ(b["reason"].toString(), "not a replay");
    // A refused record keeps the valid record's shape, with empty defaults such as four zeros for
    // gameType.
    EXPECT_EQ(b["gameType"].toArray(), (QJsonArray{0, 0, 0, 0}));
    EXPECT_TRUE(b["players"].toArray().isEmpty());
    EXPECT_EQ(b["gameName"].toString(), "");

    // A FIFO named like a replay is refused at once instead of waiting for a writer.
    const QString fifo = dir.filePath("LastReplay.w3g");
    // Opening a FIFO for reading would block until a writer appears, so the CLI must refuse it as
    // "not a regular file" with exit 0; runCli's 60 s wait bounds a hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CliRun pipe = runCli({"info", "--json", fifo});
    EXPECT_EQ(pipe.status, 0);
    ASSERT_EQ(pipe.lines.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(pipe.lines[0]).object()["reason"].toString(), "not a regular file");

    // A missing path is unlike a refused file: exit 1, no JSON line, and a message on stderr.
    CliRun missing = runCli({"info", "--json", dir.filePath("absent.w3g")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.lines.isEmpty());
    EXPECT_FALSE(missing.err.isEmpty());
}

// Usage errors and unknown commands exit 2, while --help exits 0.
TEST(CliInfo, UsageErrorsAndText) {
    EXPECT_EQ(runCli({"info"}).status, 2);
    EXPECT_EQ(runCli({"info", "--bogus", "x"}).status, 2);
    EXPECT_EQ(runCli({"nonsense"}).status, 2);
    EXPECT_EQ(runCli({"info", "--help"}).status, 0);

    QTemporaryDir dir;
    const QString valid = dir.filePath("game.w3g");
    ASSERT_TRUE(fixtures::writeFile(valid.toStdString(), fixtures::buildReplay(fixtures::oneVersusOne())));
    CliRun text = runCli({"info", valid});
    EXPECT_EQ(text.status, 0);
    const QByteArray all = text.lines.join('\n');
    // In text mode the label is padded to a fixed column before the value.
    EXPECT_TRUE(all.contains("Game Name       Fixture Game"));
    EXPECT_TRUE(all.contains("Alice"));
}

TEST(CliInfo, DetailsAddHeroesAndBuildToEachPlayer) {
    QTemporaryDir dir;
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    // Slot lengths add up, so the slots end at 1500, 61500, 62500 and 63500 ms; the chat line
    // falls at 1500. AHab is learned twice and AHwe once, and the second hpea is taken off the
    // queue.
    game.records.timeSlot(1500, {{1, fixtures::Actions().ability(0x44, "Hamg").ability(0x40, "hpea")}})
        .chat(2, 0, "hi")
        .timeSlot(60000, {{1, fixtures::Actions().ability(0x42, "AHab").buildAt("hbar")}})
        .timeSlot(1000, {{1, fixtures::Actions().ability(0x42, "AHwe").ability(0x42, "AHab")}})
        .timeSlot(1000, {{1, fixtures::Actions().ability(0x40, "hpea").removeFromQueue(1, "hpea")}});
    const QString path = dir.filePath("game.w3g");
    ASSERT_TRUE(fixtures::writeFile(path.toStdString(), fixtures::buildReplay(game)));

    const CliRun plain = runCli({"info", "--json", path});
    ASSERT_EQ(plain.lines.size(), 1);
    const QJsonObject without = QJsonDocument::fromJson(plain.lines[0]).object();
    EXPECT_FALSE(without["players"].toArray()[0].toObject().contains("heroDetails"));
    EXPECT_FALSE(without["players"].toArray()[0].toObject().contains("build"));
    // Without --details, players have no heroDetails or build, and chat time is the 1500 ms at
    // which the first slot ends.
    EXPECT_EQ(without["chat"].toArray()[0].toObject()["time"].toInt(), 1500);

    const CliRun run = runCli({"info", "--json", "--details", path});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(run.lines[0]).object();
    for (const QString& key : kKeys) {
        EXPECT_TRUE(o.contains(key)) << key.toStdString();
    }
    const QJsonObject bob = o["players"].toArray()[0].toObject();
    EXPECT_EQ(bob["heroes"].toArray()[0].toInt(), 6); // the Part's index of the Archmage stays
    const QJsonArray heroes = bob["heroDetails"].toArray();
    ASSERT_EQ(heroes.size(), 1);
    const QJsonObject archmage = heroes[0].toObject();
    EXPECT_EQ(archmage["id"].toString(), "Hamg");
    EXPECT_EQ(archmage["name"].toString(), "Archmage");
    // Three learned skill points give level 3: AHab twice (level 2) and AHwe once (level 1).
    EXPECT_EQ(archmage["level"].toInt(), 3);
    const QJsonArray skills = archmage["skills"].toArray();
    ASSERT_EQ(skills.size(), 2);
    EXPECT_EQ(skills[0].toObject(), (QJsonObject{{"id", "AHab"}, {"name", "Brilliance Aura"}, {"level", 2}}));
    EXPECT_EQ(skills[1].toObject(),
              (QJsonObject{{"id", "AHwe"}, {"name", "Summon Water Elemental"}, {"level", 1}}));

    const QJsonObject build = bob["build"].toObject();
    // hpea is trained twice, but the second is removed from the queue, so it counts once and shows
    // up in cancelled instead.
    EXPECT_EQ(build["counts"].toObject(), (QJsonObject{{"hpea", 1}, {"hbar", 1}}));
    const QJsonArray order = build["order"].toArray();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0].toObject(), (QJsonObject{{"id", "hpea"}, {"name", "Peasant"}, {"ms", 1500}}));
    // ms is the end of the slot where the order was given: 1500 + 60000 = 61500.
    EXPECT_EQ(order[1].toObject(), (QJsonObject{{"id", "hbar"}, {"name", "Barracks"}, {"ms", 61500}}));
    EXPECT_EQ(build["cancelled"].toArray().size(), 1);
    const QJsonObject alice = o["players"].toArray()[1].toObject();
    // A player with no actions still gets heroDetails and build, just empty.
    EXPECT_TRUE(alice["heroDetails"].toArray().isEmpty());
    EXPECT_TRUE(alice["build"].toObject()["counts"].toObject().isEmpty());

    const CliRun text = runCli({"info", "--details", path});
    const QByteArray all = text.lines.join('\n');
    EXPECT_TRUE(all.contains("Archmage level 3: Summon Water Elemental 1, Brilliance Aura 2"))
        << all.constData();
    // Times print as minutes and whole seconds: 1500 ms shows as 0:01 and 61500 ms as 1:01.
    EXPECT_TRUE(all.contains("build: 0:01 Peasant, 1:01 Barracks")) << all.constData();
    EXPECT_TRUE(all.contains("0:01 [All] Alice: hi")) << all.constData();
}

// In text mode, newline, carriage return, escape, tab and DEL in names, chat and the path are
// printed as backslash escapes, so replay text cannot begin a line of its own or drive the
// terminal.
TEST(CliInfo, ControlCharactersFromAReplayCannotForgeALine) {
    QTemporaryDir dir;
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.host.name = "Bob\nForged line";
    game.gameName = "Game\r\x1b[2J";
    game.records.chat(2, 0, "gg\n  [All] Bob: I resign\t\x7f");
    const QString valid = dir.filePath("game\nname.w3g");
    ASSERT_TRUE(fixtures::writeFile(valid.toStdString(), fixtures::buildReplay(game)));

    const CliRun text = runCli({"info", valid});
    EXPECT_EQ(text.status, 0);
    const QByteArray all = text.lines.join('\n');
    // The path may be printed as given or with a directory in front, hence either form is
    // accepted.
    EXPECT_TRUE(all.startsWith("game\\nname.w3g") || all.contains("/game\\nname.w3g")) << all.toStdString();
    EXPECT_TRUE(all.contains("Bob\\nForged line")) << all.toStdString();
    EXPECT_TRUE(all.contains("Game\\r\\x1b[2J")) << all.toStdString();
    EXPECT_TRUE(all.contains("gg\\n  [All] Bob: I resign\\t\\x7f")) << all.toStdString();
    for (const QByteArray& line : text.lines) {
        EXPECT_FALSE(line.startsWith("Forged")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("  [All] Bob: I resign")) << line.toStdString();
        EXPECT_FALSE(line.contains('\r') || line.contains('\x1b') || line.contains('\t'))
            << line.toStdString();
    }
    // JSON keeps the text itself.
    const CliRun json = runCli({"info", "--json", valid});
    // JSON output escapes by JSON's own rules, so the parsed name equals the original text,
    // newline included.
    ASSERT_EQ(json.lines.size(), 1);
    EXPECT_EQ(
        QJsonDocument::fromJson(json.lines[0]).object()["players"].toArray()[0].toObject()["name"].toString(),
        "Bob\nForged line");
}

TEST(CliInfo, AFifoIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("LastReplay.w3g");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Refused as a file that is no replay, with its reason, instead of waiting for a writer.
    for (const QStringList& args : {QStringList{"info", fifo}, QStringList{"info", "--json", fifo}}) {
        QProcess p;
        p.start(KESTA_CLI, args);
        // A 10 s limit turns a blocking open into a test failure instead of a hang.
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString() << " blocked on a FIFO";
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardOutput().contains("not a regular file"));
        p.kill();
    }
}
