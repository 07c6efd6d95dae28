/*
 * Keeps ReplayFacts rows in a SQLite table through a Qt Sql connection with a name unique to each
 * Catalogue, so instances on different threads never share one. The constructor opens or creates
 * the file. It checks the schema version, a readable replays table and that the write lock can be
 * taken. On any failure it renames the file aside and builds an empty one, once. The encode
 * helpers flatten players and chat to delimited text, and decodePlayers and fromQuery split them
 * back; fromQuery reads columns by position in kColumns order. put and remove each run in one
 * transaction.
 */
#include "Catalogue.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace library {

namespace {

// Players and chat are kept as text: records split by RS, fields by US. Replay texts never hold
// these control characters in practice; any that do are dropped on the way in.
constexpr QChar kRecord(0x1E);
constexpr QChar kField(0x1F);

// Both separators are removed so that text cannot break the layout on decode: a name holding US
// would become two fields and fail the eight-field check.
QString clean(QString text) {
    text.remove(kRecord);
    text.remove(kField);
    return text;
}

QString encodePlayers(const QVector<PlayerFacts>& players) {
    QStringList records;
    for (const PlayerFacts& p : players) {
        QStringList heroes;
        for (const QString& h : p.heroes) {
            // Commas are stripped too, since heroes are joined by commas; a hero text "X,Y" is
            // stored as "XY".
            heroes << clean(h).remove(QLatin1Char(','));
        }
        // Three flags packed as bits, random 1, observer 2 and computer 4; an observing computer
        // is stored as 6.
        const int flags = (p.random ? 1 : 0) | (p.observer ? 2 : 0) | (p.computer ? 4 : 0);
        // Eight fields in a fixed order that decodePlayers reads back by index. apm keeps two
        // decimals, so 123.456 reads back as 123.46.
        records << QStringList{clean(p.name),
                               QString::number(p.race),
                               QString::number(p.team),
                               QString::number(p.color),
                               QString::number(p.apm, 'f', 2),
                               heroes.join(QLatin1Char(',')),
                               p.result,
                               QString::number(flags)}
                       .join(kField);
    }
    // An empty player list gives empty text, which decodePlayers turns back into no players.
    return records.join(kRecord);
}

QVector<PlayerFacts> decodePlayers(const QString& text) {
    QVector<PlayerFacts> players;
    if (text.isEmpty()) {
        return players;
    }
    for (const QStringView record : QStringView(text).split(kRecord)) {
        const QList<QStringView> f = record.split(kField);
        // A record with any other number of fields is skipped, and the rest of the row still
        // loads.
        if (f.size() != 8) {
            continue;
        }
        PlayerFacts p;
        p.name = f[0].toString();
        // toUInt gives 0 on text that is not a number; the cast keeps only the low byte.
        p.race = static_cast<uint8_t>(f[1].toUInt());
        p.team = f[2].toInt();
        p.color = f[3].toInt();
        p.apm = f[4].toDouble();
        // Without this check, splitting an empty field would add one hero with an empty name.
        if (!f[5].isEmpty()) {
            for (const QStringView h : f[5].split(QLatin1Char(','))) {
                p.heroes << h.toString();
            }
        }
        p.result = f[6].toString();
        const int flags = f[7].toInt();
        p.random = flags & 1;
        p.observer = flags & 2;
        p.computer = flags & 4;
        players.append(p);
    }
    return players;
}

QString encodeChat(const QStringList& chat) {
    QStringList cleaned;
    for (const QString& c : chat) {
        cleaned << clean(c);
    }
    return cleaned.join(kRecord);
}

// This order fixes both the value indexes fromQuery reads and the bind order in put, so all three
// must change together.
const char* const kColumns = "path, size, modified, hash, valid, reason, file_time, length, version, build, "
                             "game_name, map_path, map_name, game_type, private, category, matchup, players, "
                             "chat, duplicate_key, parser, full";

ReplayFacts fromQuery(const QSqlQuery& q) {
    ReplayFacts f;
    f.path = q.value(0).toString();
    f.size = q.value(1).toLongLong();
    f.modified = q.value(2).toLongLong();
    f.hash = q.value(3).toByteArray();
    f.valid = q.value(4).toInt() != 0;
    f.reason = q.value(5).toString();
    // Unsigned 32-bit fields travel as 64-bit integers, so values above the signed 32-bit range
    // round-trip.
    f.fileTime = static_cast<uint32_t>(q.value(6).toLongLong());
    f.length = static_cast<uint32_t>(q.value(7).toLongLong());
    f.versionNumber = static_cast<uint32_t>(q.value(8).toLongLong());
    f.buildNumber = static_cast<uint32_t>(q.value(9).toLongLong());
    f.gameName = q.value(10).toString();
    f.mapPath = q.value(11).toString();
    f.mapName = q.value(12).toString();
    f.gameType = q.value(13).toInt();
    f.privateGame = q.value(14).toInt() != 0;
    f.category = q.value(15).toString();
    f.matchup = q.value(16).toString();
    f.players = decodePlayers(q.value(17).toString());
    const QString chat = q.value(18).toString();
    // Empty chat text gives no messages rather than one empty message.
    f.chat = chat.isEmpty() ? QStringList() : chat.split(kRecord);
    f.duplicateKey = q.value(19).toByteArray();
    f.parserVersion = q.value(20).toInt();
    f.fullRead = q.value(21).toInt() != 0;
    f.updateSearchText(chat, kRecord);
    return f;
}

} // namespace

QString Catalogue::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/KESTA/library.sqlite");
}

Catalogue::Catalogue(const QString& path) : m_path(path) {
    // Qt Sql registers connections globally by name, so each instance takes the next number
    // (kesta-library-0, kesta-library-1, ...). The counter is atomic, so Catalogues built on
    // different threads at once still get distinct names.
    static QAtomicInt serial;
    m_connection = QStringLiteral("kesta-library-%1").arg(serial.fetchAndAddRelaxed(1));
    // Makes the parent folder first, since SQLite does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (openFile()) {
        m_open = true;
        return;
    }
    // Set the file aside and start again with an empty one.
    const QString why = m_message;
    // Drops the failed connection so that openFile registers a fresh one.
    QSqlDatabase::removeDatabase(m_connection);
    // An older .broken file is removed first, because rename does not overwrite. If the rename
    // still fails, the file is deleted.
    QFile::remove(path + QStringLiteral(".broken"));
    if (!QFile::rename(path, path + QStringLiteral(".broken"))) {
        QFile::remove(path);
    }
    // The WAL, shared-memory and journal files belong to the file set aside, so the new file
    // starts without them.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
    m_rebuilt = true;
    m_open = openFile();
    // If the second open fails too, m_message keeps that failure's text and m_open stays false.
    m_message = m_open ? QStringLiteral("rebuilt the catalogue: %1").arg(why) : m_message;
}

Catalogue::~Catalogue() {
    {
        // The handle is scoped so it is gone before removeDatabase, which warns about a connection
        // that still has a live handle.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool Catalogue::openFile() {
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase("QSQLITE", m_connection);
    if (!db.isValid()) {
        m_message = QStringLiteral("the SQLite driver of Qt Sql is missing");
        return false;
    }
    db.setDatabaseName(m_path);
    // A statement on a locked file waits up to 1500 ms before it fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1500"));
    if (!db.open()) {
        m_message = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // SQLite opens lazily, so a file that is not a database fails here with an error. A database
    // with no meta table gets the schema.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'meta'"))) {
        m_message = q.lastError().text();
        db.close();
        return false;
    }
    if (!q.next()) {
        return createSchema();
    }
    // A missing schema row, or any other version, fails the open, and the constructor then
    // rebuilds the file.
    if (!q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema'")) || !q.next() ||
        q.value(0).toInt() != kSchemaVersion) {
        // A version mismatch leaves no SQL error, so a text of its own is set.
        m_message = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("another schema version");
        db.close();
        return false;
    }
    // A quick look at the rows table finds most damage before a scan relies on it, and taking the
    // write lock once finds a file that another connection keeps locked.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM replays")) || !q.next() ||
        !q.exec(QStringLiteral("BEGIN IMMEDIATE")) || !q.exec(QStringLiteral("ROLLBACK"))) {
        m_message = q.lastError().text();
        q.finish();
        db.close();
        return false;
    }
    return true;
}

bool Catalogue::createSchema() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const QStringList statements = {
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"),
        QStringLiteral(
            "CREATE TABLE replays (path TEXT PRIMARY KEY, size INTEGER, modified INTEGER, hash TEXT, "
            "valid INTEGER, reason TEXT, file_time INTEGER, length INTEGER, version INTEGER, "
            "build INTEGER, game_name TEXT, map_path TEXT, map_name TEXT, game_type INTEGER, "
            "private INTEGER, category TEXT, matchup TEXT, players TEXT, chat TEXT, "
            "duplicate_key TEXT, parser INTEGER, full INTEGER)"),
        QStringLiteral("CREATE INDEX replays_duplicate_key ON replays (duplicate_key)"),
        QStringLiteral("INSERT INTO meta VALUES ('schema', '%1')").arg(kSchemaVersion),
    };
    // The statements run one at a time. A file left with only some of them has no meta table, or
    // has meta without a schema row, and the next open either recreates the schema or rebuilds the
    // file.
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            m_message = q.lastError().text();
            db.close();
            return false;
        }
    }
    return true;
}

// A single pass keyed by path. A failed query gives an empty map, the same as an empty catalogue.
QHash<QString, Catalogue::Stamp> Catalogue::stamps() const {
    QHash<QString, Stamp> result;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT path, size, modified, parser, full FROM replays"))) {
        while (q.next()) {
            result.insert(q.value(0).toString(), Stamp{q.value(1).toLongLong(), q.value(2).toLongLong(),
                                                       q.value(3).toInt(), q.value(4).toInt() != 0});
        }
    }
    return result;
}

QVector<ReplayFacts> Catalogue::all() const {
    QVector<ReplayFacts> rows;
    // count() is a separate query used only to size the vector; a row added between the two
    // queries just grows it.
    rows.reserve(count());
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT %1 FROM replays ORDER BY path").arg(QLatin1String(kColumns)))) {
        while (q.next()) {
            rows.append(fromQuery(q));
        }
    }
    return rows;
}

// The path must match the stored spelling exactly; FilingJob passes paths through cataloguePath
// for this.
ReplayFacts Catalogue::find(const QString& path) const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT %1 FROM replays WHERE path = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(path);
    if (q.exec() && q.next()) {
        return fromQuery(q);
    }
    // A default ReplayFacts with an empty path, which followMove tests for.
    return {};
}

int Catalogue::count() const {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    return q.exec(QStringLiteral("SELECT count(*) FROM replays")) && q.next() ? q.value(0).toInt() : 0;
}

// INSERT OR REPLACE is keyed by the path primary key, so a row for a path already present is
// replaced whole.
bool Catalogue::put(const QVector<ReplayFacts>& rows) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        return false;
    }
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT OR REPLACE INTO replays (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(QLatin1String(kColumns)));
    for (const ReplayFacts& f : rows) {
        q.addBindValue(f.path);
        q.addBindValue(f.size);
        q.addBindValue(f.modified);
        // Byte arrays are stored as Latin-1 text in TEXT columns; fromQuery reads them back with
        // toByteArray.
        q.addBindValue(QString::fromLatin1(f.hash));
        q.addBindValue(f.valid ? 1 : 0);
        q.addBindValue(f.reason);
        q.addBindValue(static_cast<qint64>(f.fileTime));
        q.addBindValue(static_cast<qint64>(f.length));
        q.addBindValue(static_cast<qint64>(f.versionNumber));
        q.addBindValue(static_cast<qint64>(f.buildNumber));
        q.addBindValue(f.gameName);
        q.addBindValue(f.mapPath);
        q.addBindValue(f.mapName);
        q.addBindValue(f.gameType);
        q.addBindValue(f.privateGame ? 1 : 0);
        q.addBindValue(f.category);
        q.addBindValue(f.matchup);
        q.addBindValue(encodePlayers(f.players));
        q.addBindValue(encodeChat(f.chat));
        q.addBindValue(QString::fromLatin1(f.duplicateKey));
        q.addBindValue(f.parserVersion);
        q.addBindValue(f.fullRead ? 1 : 0);
        // The first row that fails rolls back the whole batch and keeps its error in m_message.
        if (!q.exec()) {
            m_message = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// A path with no row deletes nothing and does not fail the call.
bool Catalogue::remove(const QStringList& paths) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM replays WHERE path = ?"));
    for (const QString& p : paths) {
        q.addBindValue(p);
        if (!q.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

bool Catalogue::move(const QString& from, const QString& to, qint64 modified) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // OR REPLACE drops any row already keyed by to, so a file filed over an older one takes over
    // its row. This runs as one statement outside a transaction.
    q.prepare(QStringLiteral("UPDATE OR REPLACE replays SET path = ?, modified = ? WHERE path = ?"));
    q.addBindValue(to);
    q.addBindValue(modified);
    q.addBindValue(from);
    // Only a row keyed by from gives one affected row, so false means there was no row to follow.
    return q.exec() && q.numRowsAffected() == 1;
}

} // namespace library
