// The catalogue over a small library of corpus replays in a temporary folder: its facts against
// `kesta-cli info --json`, files that change, arrive, move and vanish, and a damaged or locked file.
#include "LibraryTestUtil.h"
#include "ReplayText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using librarytest::Library;
using librarytest::smallLibrary;

namespace {

// The CLI prints one JSON object per line. Empty lines are skipped, and an unparsable line becomes
// an empty object. The caller relies on the objects coming back in the order of the given files. A
// timeout after 120 s is recorded as a failure, but whatever output exists is still parsed.
QList<QJsonObject> cliInfo(const QStringList& files) {
    QProcess p;
    p.start(KESTA_CLI, QStringList{"info", "--json"} + files);
    EXPECT_TRUE(p.waitForFinished(120000));
    QList<QJsonObject> objects;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            objects << QJsonDocument::fromJson(line).object();
        }
    }
    return objects;
}

// This returns the first player with that exact name, or nullptr. With duplicate names, later
// players are never found.
const library::PlayerFacts* playerNamed(const library::ReplayFacts& f, const QString& name) {
    for (const library::PlayerFacts& p : f.players) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

TEST(Catalogue, FactsEqualCliInfo) {
    Library lib;
    library::Catalogue catalogue(lib.database);
    ASSERT_TRUE(catalogue.isOpen()) << catalogue.message().toStdString();
    const library::ScanResult scanned = lib.scan(catalogue);
    // The library holds smallLibrary() plus one more file. The checks below expect broken.w3g to
    // be the only invalid one, and every file to be read on a first scan.
    EXPECT_EQ(scanned.files, smallLibrary().size() + 1);
    EXPECT_EQ(scanned.read, scanned.files);
    EXPECT_FALSE(scanned.cancelled);

    const QVector<library::ReplayFacts> rows = catalogue.all();
    ASSERT_EQ(rows.size(), scanned.files);
    QStringList paths;
    for (const library::ReplayFacts& f : rows) {
        paths << f.path;
    }
    const QList<QJsonObject> infos = cliInfo(paths);
    ASSERT_EQ(infos.size(), rows.size());
    // Rows and CLI objects are paired by index. The path assertion stops the row at once if the
    // two orders differ.
    for (int i = 0; i < rows.size(); ++i) {
        const library::ReplayFacts& f = rows[i];
        const QJsonObject& o = infos[i];
        SCOPED_TRACE(f.path.toStdString());
        ASSERT_EQ(o["path"].toString(), f.path);
        EXPECT_EQ(o["valid"].toBool(), f.valid);
        EXPECT_EQ(f.valid, !f.path.endsWith("broken.w3g"));
        EXPECT_EQ(f.reason.isEmpty(), f.valid);
        EXPECT_EQ(f.hash.size(), 40);
        EXPECT_TRUE(f.fullRead);
        EXPECT_EQ(o["fileTime"].toInteger(), f.fileTime);
        if (!f.valid) {
            continue;
        }
        EXPECT_EQ(o["versionNumber"].toInteger(), f.versionNumber);
        EXPECT_EQ(o["buildNumber"].toInteger(), f.buildNumber);
        EXPECT_EQ(o["replayLength"].toInteger(), f.length);
        EXPECT_EQ(o["gameName"].toString(), f.gameName);
        EXPECT_EQ(o["mapPath"].toString(), f.mapPath);
        EXPECT_EQ(o["mapName"].toString(), f.mapName);
        EXPECT_EQ(o["gameType"].toArray()[0].toInt(), f.gameType);
        EXPECT_FALSE(f.duplicateKey.isEmpty());

        // Every player of the slot table with its heroes, and every result the player list shows.
        int slotted = 0;
        for (const QJsonValue v : o["players"].toArray()) {
            const QJsonObject p = v.toObject();
            // Only players with a slot index are compared. A player without one has no counterpart
            // check here.
            if (p["slotIndex"].isNull()) {
                continue;
            }
            ++slotted;
            const library::PlayerFacts* mine = playerNamed(f, p["name"].toString());
            ASSERT_NE(mine, nullptr) << p["name"].toString().toStdString();
            QStringList heroes;
            for (const QJsonValue h : p["heroes"].toArray()) {
                // Negative hero ids in the CLI output are dropped before the names are built, so
                // they never appear in the catalogue's list either.
                if (h.toInt() >= 0) {
                    heroes << replay::heroName(h.toInt());
                }
            }
            EXPECT_EQ(mine->heroes, heroes);
            // APM is actions per minute of replay length. For example, 1200 actions in 600000 ms
            // (10 minutes) gives 120.
            const double minutes = f.length / 60000.0;
            EXPECT_NEAR(mine->apm, p["actionCount"].toInt() / minutes, 0.01);
        }
        int humans = 0;
        for (const library::PlayerFacts& p : f.players) {
            humans += p.computer ? 0 : 1;
        }
        // The catalogue's non-computer players must match the CLI's slotted players one for one in
        // count.
        EXPECT_EQ(humans, slotted);
        for (const QJsonValue v : o["playerView"].toArray()) {
            const QJsonObject row = v.toObject();
            // Player view rows whose name the catalogue lacks are skipped rather than failed.
            if (const library::PlayerFacts* mine = playerNamed(f, row["name"].toString())) {
                EXPECT_EQ(mine->result, row["result"].toString());
                EXPECT_EQ(mine->observer, row["type"].toString() == "observer");
            }
        }
        QStringList chat;
        for (const QJsonValue c : o["chat"].toArray()) {
            chat << c.toObject()["text"].toString();
        }
        EXPECT_EQ(f.chat, chat);
    }
}

TEST(Catalogue, FollowsChangedAddedMovedAndRemovedFiles) {
    Library lib;
    library::Catalogue catalogue(lib.database);
    ASSERT_TRUE(catalogue.isOpen());
    const int files = lib.scan(catalogue).files;
    // Nothing changed: nothing is read again.
    library::ScanResult again = lib.scan(catalogue);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.removed, 0);

    const QString broken = lib.folder + "/broken.w3g";
    ASSERT_TRUE(QFile::remove(broken));
    // Replacing the broken file with a valid replay at the same path must count as a changed file
    // and be read again.
    ASSERT_TRUE(QFile::copy(librarytest::corpusReplay("w3gjs__sample.w3g"), broken)); // changed
    const QString added = lib.folder + "/games/new.w3g";
    ASSERT_TRUE(QFile::copy(librarytest::corpusReplay("w3gjs__standard.w3g"), added));
    const QString from = lib.path("w3gjs__twistedmeadows.w3g");
    ASSERT_TRUE(QDir().mkpath(lib.folder + "/games/filed"));
    const QString to = lib.folder + "/games/filed/moved.w3g";
    ASSERT_TRUE(QFile::rename(from, to));
    const QString gone = lib.path("w3gjs__ced_vs_lyn.w3g");
    ASSERT_TRUE(QFile::remove(gone));

    const library::ScanResult r = lib.scan(catalogue);
    // One file was added and one removed, and the move keeps the count unchanged.
    EXPECT_EQ(r.files, files + 1 - 1);
    EXPECT_EQ(r.read, 3);    // the changed, the added and the moved file
    EXPECT_EQ(r.removed, 2); // the moved file's old path and the removed one
    EXPECT_EQ(catalogue.count(), files);
    EXPECT_TRUE(catalogue.find(broken).valid);
    EXPECT_TRUE(catalogue.find(added).valid);
    EXPECT_EQ(catalogue.find(to).mapName, "twistedmeadows");
    EXPECT_TRUE(catalogue.find(from).path.isEmpty());
    EXPECT_TRUE(catalogue.find(gone).path.isEmpty());

    // A row of an older reader is read again; a row that filing moved follows without a read.
    {
        // This connection has its own name so it does not disturb the catalogue's connection. It
        // is closed and its objects leave scope before removeDatabase, because Qt needs the
        // connection out of use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
        db.setDatabaseName(lib.database);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // A parser value of 0 marks the row as written by an older reader, so the next scan must
        // read new.w3g again.
        ASSERT_TRUE(q.exec("UPDATE replays SET parser = 0 WHERE path LIKE '%new.w3g'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("older");
    const QString filed = lib.folder + "/filed.w3g";
    ASSERT_TRUE(QFile::rename(to, filed));
    // Moving the row to the new path with the file's current time lets the next scan treat the
    // renamed file as unchanged. A second move from the old path fails because no row is left
    // there.
    ASSERT_TRUE(catalogue.move(to, filed, QFileInfo(filed).lastModified().toMSecsSinceEpoch()));
    EXPECT_FALSE(catalogue.move(to, filed, 0));
    const library::ScanResult reread = lib.scan(catalogue);
    // Only new.w3g is read. The moved file keeps its facts without a read.
    EXPECT_EQ(reread.read, 1);
    EXPECT_EQ(reread.removed, 0);
    EXPECT_EQ(catalogue.find(filed).mapName, "twistedmeadows");
}

TEST(Catalogue, CancelKeepsWhatWasRead) {
    Library lib;
    library::Catalogue catalogue(lib.database);
    std::atomic_bool cancel{false};
    library::ScanOptions o;
    o.folders = {lib.folder};
    // One thread with quickFirst off reads files fully one after another. The progress callback
    // then requests a cancel after the first finished file.
    o.threads = 1;
    o.quickFirst = false;
    o.cancel = &cancel;
    int calls = 0;
    o.progress = [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, smallLibrary().size() + 1);
        if (done > 0) {
            cancel = true;
        }
    };
    const library::ScanResult r = library::scan(catalogue, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_GT(r.read, 0);
    EXPECT_LT(r.read, r.files);
    // Every file read before the cancel stays in the catalogue as a row.
    EXPECT_EQ(catalogue.count(), r.read);
    EXPECT_GE(calls, 2);
    // The next scan reads only the rest.
    EXPECT_EQ(lib.scan(catalogue).read, r.files - r.read);
    EXPECT_EQ(catalogue.count(), r.files);
}

TEST(Catalogue, QuickFactsFirstThenTheFullRead) {
    Library lib;
    library::Catalogue catalogue(lib.database);
    const int files = static_cast<int>(smallLibrary().size()) + 1;
    std::atomic_bool cancel{false};
    library::ScanOptions o;
    o.folders = {lib.folder};
    o.cancel = &cancel;
    // Stop as soon as every file has its quick facts.
    o.progress = [&](int done, int) { cancel = cancel || done >= files; };
    const library::ScanResult quick = library::scan(catalogue, o);
    EXPECT_EQ(quick.read, files);
    EXPECT_EQ(quick.completed, 0);
    EXPECT_TRUE(quick.cancelled);
    ASSERT_EQ(catalogue.count(), files);

    const QString path = lib.path("w3gjs__standard_1304.2on2.w3g");
    const library::ReplayFacts start = catalogue.find(path);
    EXPECT_TRUE(start.valid);
    EXPECT_FALSE(start.fullRead);
    EXPECT_EQ(start.matchup, "2v2");
    EXPECT_EQ(start.raceMatchup(), "ORUDvHUNE");
    EXPECT_NE(start.length, 0u);
    // Quick rows carry no hash and no chat. Those come only from the full read.
    EXPECT_TRUE(start.hash.isEmpty());
    EXPECT_TRUE(start.chat.isEmpty());
    EXPECT_TRUE(start.playersText().contains("Thorzain (HU)")) << start.playersText().toStdString();
    // The broken file is small: the quick pass read it in full (as it does a file whose start section
    // lies beyond the first bytes).
    EXPECT_TRUE(catalogue.find(lib.folder + "/broken.w3g").fullRead);
    int quickRows = 0;
    for (const library::ReplayFacts& f : catalogue.all()) {
        quickRows += f.fullRead ? 0 : 1;
        EXPECT_TRUE(f.valid || f.fullRead);
    }
    EXPECT_GE(quickRows, files / 2);

    // The next scan reads nothing new and completes the quick rows.
    const library::ScanResult full = lib.scan(catalogue);
    EXPECT_EQ(full.read, 0);
    // The second scan reads no new files but completes exactly the rows the quick pass left
    // partial.
    EXPECT_EQ(full.completed, quickRows);
    EXPECT_FALSE(full.cancelled);
    const library::ReplayFacts done = catalogue.find(path);
    EXPECT_TRUE(done.fullRead);
    EXPECT_FALSE(done.chat.isEmpty());
    EXPECT_EQ(done.hash.size(), 40);
    EXPECT_EQ(done.players.size(), start.players.size());
    EXPECT_EQ(done.duplicateKey, start.duplicateKey);
    EXPECT_EQ(lib.scan(catalogue).completed, 0);
}

TEST(Catalogue, DamagedFileIsRebuilt) {
    Library lib;
    int files = 0;
    {
        library::Catalogue catalogue(lib.database);
        files = lib.scan(catalogue).files;
    }
    // SQLite's WAL and shared-memory side files are removed, so only the overwritten main file is
    // left for the catalogue to open.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile::remove(lib.database + suffix);
    }
    QFile f(lib.database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();

    library::Catalogue catalogue(lib.database);
    ASSERT_TRUE(catalogue.isOpen());
    EXPECT_TRUE(catalogue.wasRebuilt());
    // The damaged file is kept beside the new one under a .broken suffix, and the rebuilt
    // catalogue starts empty.
    EXPECT_TRUE(QFile::exists(lib.database + ".broken"));
    EXPECT_EQ(catalogue.count(), 0);
    EXPECT_EQ(lib.scan(catalogue).read, files);
    EXPECT_EQ(catalogue.count(), files);
}

TEST(Catalogue, LockedFileIsRebuilt) {
    Library lib;
    int files = 0;
    {
        library::Catalogue catalogue(lib.database);
        files = lib.scan(catalogue).files;
    }
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(lib.database);
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        // An exclusive transaction on a second connection locks the database. The catalogue must
        // still open, report a rebuild, and take in every file.
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();

        library::Catalogue catalogue(lib.database);
        ASSERT_TRUE(catalogue.isOpen()) << catalogue.message().toStdString();
        EXPECT_TRUE(catalogue.wasRebuilt());
        EXPECT_EQ(lib.scan(catalogue).read, files);
        EXPECT_EQ(catalogue.count(), files);
        // Rolling back releases the lock before the connection closes and is removed.
        q.exec("ROLLBACK");
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    // An unchanged library opens without a rebuild and reads nothing.
    library::Catalogue reopened(lib.database);
    // With the lock gone, the original database opens without a rebuild, and the scan reads
    // nothing because every row is still current.
    EXPECT_FALSE(reopened.wasRebuilt());
    EXPECT_EQ(lib.scan(reopened).read, 0);
}
