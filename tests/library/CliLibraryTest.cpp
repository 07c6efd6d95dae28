// The real kesta-cli: index and search over the small library, with the catalogue in a temporary
// cache folder.
#include "LibraryTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// One finished run of the command line tool: its exit status, its standard output as lines, and
// its standard error kept whole for failure messages.
struct CliRun {
    int status;
    QList<QByteArray> lines;
    QByteArray err;
};

// Points the cache, config and home folders into the test library's temporary folder, so the
// tool's catalogue appears at lib.database and no real user folder is touched. A run that outlasts
// 120 s only fails the expectation; whatever output there is still gets read.
CliRun runCli(const librarytest::Library& lib, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", lib.dir.filePath("cache"));
    env.insert("XDG_CONFIG_HOME", lib.dir.filePath("config"));
    env.insert("HOME", lib.dir.filePath("home"));
    p.setProcessEnvironment(env);
    p.start(KESTA_CLI, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    // Splitting on '\n' leaves an empty entry after the final newline; dropping the empty entries
    // makes lines.size() the number of printed lines.
    CliRun r{p.exitCode(), p.readAllStandardOutput().split('\n'), p.readAllStandardError()};
    r.lines.removeAll(QByteArray());
    return r;
}

} // namespace

TEST(CliLibrary, IndexThenSearch) {
    librarytest::Library lib;
    // Every small-library replay plus broken.w3g, which counts as a replay file too: 9 + 1 = 10.
    const int files = static_cast<int>(librarytest::smallLibrary().size()) + 1;
    const CliRun index = runCli(lib, {"index", "--folder", lib.folder});
    EXPECT_EQ(index.status, 0) << index.err.toStdString();
    ASSERT_EQ(index.lines.size(), 1);
    EXPECT_EQ(index.lines[0], QStringLiteral("%1 replay files, %1 read, 0 removed").arg(files).toUtf8());
    EXPECT_TRUE(QFile::exists(lib.database));
    // A second index reads nothing.
    EXPECT_EQ(runCli(lib, {"index", "--folder", lib.folder}).lines.value(0),
              QStringLiteral("%1 replay files, 0 read, 0 removed").arg(files).toUtf8());

    // Both terms must hold, and only sheik vs 123456789012345 does. With --json, each hit is one
    // line holding one JSON object.
    const CliRun found = runCli(lib, {"search", "--json", "--folder", lib.folder, "player:sheik", "vs:1234"});
    EXPECT_EQ(found.status, 0);
    ASSERT_EQ(found.lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(found.lines[0]).object();
    EXPECT_EQ(o["path"].toString(), lib.path("w3gjs__standard_130.w3g"));
    EXPECT_EQ(o["mapName"].toString(), "TwistedMeadows");
    EXPECT_EQ(o["raceMatchup"].toString(), "UDvNE");
    EXPECT_EQ(o["winner"].toString(), "123456789012345");
    // Forty characters: the SHA-1 digest written in hex.
    EXPECT_EQ(o["hash"].toString().size(), 40);
    for (const char* key :
         {"size", "modified", "valid", "reason", "fileTime", "date", "replayLength", "version", "gameName",
          "mapPath", "gameType", "private", "category", "matchup", "players", "chat", "duplicateKey"}) {
        EXPECT_TRUE(o.contains(key)) << key;
    }
    const QJsonArray players = o["players"].toArray();
    ASSERT_FALSE(players.isEmpty());
    EXPECT_TRUE(players[0].toObject().contains("heroes"));

    // Every row without a look at the folders; one copy per game; text lines; a file removed since.
    EXPECT_EQ(runCli(lib, {"search", "--no-update", ""}).lines.size(), files);
    EXPECT_EQ(runCli(lib, {"search", "--no-update", "--hide-duplicates", ""}).lines.size(), files - 1);
    const CliRun text = runCli(lib, {"search", "--no-update", "broken"});
    EXPECT_TRUE(text.lines.isEmpty()); // a free word looks at the replays' facts, not the file name
    ASSERT_TRUE(QFile::remove(lib.path("w3gjs__standard_130.w3g")));
    // With --folder the search brings the catalogue up to date first, so the deleted file's row is
    // gone before the query runs.
    EXPECT_TRUE(runCli(lib, {"search", "--folder", lib.folder, "player:sheik"}).lines.isEmpty());

    // Exit status 2 means a usage error: here a missing query, and below an unknown option.
    const CliRun usage = runCli(lib, {"search", "--folder", lib.folder});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains("missing QUERY"));
    EXPECT_EQ(runCli(lib, {"index", "--bogus"}).status, 2);
}
