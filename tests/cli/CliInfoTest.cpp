// The real kesta-cli binary: `info --json` on a valid, a refused and a missing file.
#include "fixtures/ReplayWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct CliRun {
    int status;
    QList<QByteArray> lines;
    QByteArray err;
};

CliRun runCli(const QStringList& args) {
    QProcess p;
    p.start(KESTA_CLI, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r{p.exitCode(), p.readAllStandardOutput().split('\n'), p.readAllStandardError()};
    r.lines.removeAll(QByteArray());
    return r;
}

const QStringList kKeys = {"path",         "valid",     "identifier", "versionNumber", "buildNumber",
                           "replayLength", "gameTime",  "activeTime", "fileTime",      "gameName",
                           "mapPath",      "mapName",   "gameType",   "playerCount",   "firstTeamSize",
                           "winnerId",     "loserId",   "players",    "slots",         "chat",
                           "mainView",     "playerView"};

} // namespace

TEST(CliInfo, JsonLinesForValidRefusedAndMissingFiles) {
    QTemporaryDir dir;
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.records.chat(1, 0, "gl <b>hf</b>")
        .timeSlot(100, {{1, fixtures::Actions().rightClick()}})
        .leave(1, 2, 7);
    const QString valid = dir.filePath("game.w3g");
    ASSERT_TRUE(fixtures::writeFile(valid.toStdString(), fixtures::buildReplay(game)));
    const QString refused = dir.filePath("notes.txt");
    ASSERT_TRUE(fixtures::writeFile(refused.toStdString(), {'h', 'e', 'l', 'l', 'o'}));

    CliRun ok = runCli({"info", "--json", "--actions", valid, refused});
    EXPECT_EQ(ok.status, 0);
    ASSERT_EQ(ok.lines.size(), 2);
    const QJsonObject a = QJsonDocument::fromJson(ok.lines[0]).object();
    const QJsonObject b = QJsonDocument::fromJson(ok.lines[1]).object();
    for (const QString& key : kKeys) {
        EXPECT_TRUE(a.contains(key)) << key.toStdString();
        EXPECT_TRUE(b.contains(key)) << key.toStdString();
    }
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
    EXPECT_EQ(a["mainView"].toArray()[0].toArray()[0].toString(), "Identifier ");
    EXPECT_EQ(a["playerView"].toArray()[1].toObject()["result"].toString(), "loss");

    EXPECT_FALSE(b["valid"].toBool());
    EXPECT_EQ(b["gameType"].toArray(), (QJsonArray{0, 0, 0, 0}));
    EXPECT_TRUE(b["players"].toArray().isEmpty());
    EXPECT_EQ(b["gameName"].toString(), "");

    CliRun missing = runCli({"info", "--json", dir.filePath("absent.w3g")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.lines.isEmpty());
    EXPECT_FALSE(missing.err.isEmpty());
}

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
    EXPECT_TRUE(all.contains("Game Name       Fixture Game"));
    EXPECT_TRUE(all.contains("Alice"));
}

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
    ASSERT_EQ(json.lines.size(), 1);
    EXPECT_EQ(
        QJsonDocument::fromJson(json.lines[0]).object()["players"].toArray()[0].toObject()["name"].toString(),
        "Bob\nForged line");
}

TEST(CliInfo, AFifoIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("LastReplay.w3g");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QStringList& args : {QStringList{"info", fifo}, QStringList{"info", "--json", fifo}}) {
        QProcess p;
        p.start(KESTA_CLI, args);
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString() << " blocked on a FIFO";
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(p.readAllStandardError().contains("not a regular file"));
        p.kill();
    }
}
