// The replay catalogue: one row of facts per replay file, kept in SQLite. It is a cache: deleting
// the file loses nothing, the next scan reads the replays again.
#pragma once

#include "ReplayFacts.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace library {

// The schema's version; a file of another version is rebuilt.
constexpr int kSchemaVersion = 1;

class Catalogue {
public:
    // $XDG_CACHE_HOME/KESTA/library.sqlite (~/.cache/KESTA/library.sqlite when unset).
    static QString defaultPath();

    // Opens (creating it and its folder when missing) the catalogue at path. A file that is not a
    // catalogue of this schema, is damaged, or stays locked by another connection beyond a short wait
    // is set aside (as path + ".broken") and a new, empty one is made: the next scan fills it again.
    // A Catalogue is used on the thread that made it.
    explicit Catalogue(const QString& path = defaultPath());
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool isOpen() const { return m_open; }
    // Why the catalogue could not be opened, or why an old file was set aside.
    QString message() const { return m_message; }
    bool wasRebuilt() const { return m_rebuilt; }
    QString path() const { return m_path; }

    // What a scan compares to decide whether a file must be read again.
    struct Stamp {
        qint64 size = 0;
        qint64 modified = 0;
        int parserVersion = 0;
        bool fullRead = false;
    };
    QHash<QString, Stamp> stamps() const;

    // Every row, in path order.
    QVector<ReplayFacts> all() const;
    // One row; valid == false and an empty path when there is none.
    ReplayFacts find(const QString& path) const;
    int count() const;

    // Inserts or replaces the rows, in one transaction.
    bool put(const QVector<ReplayFacts>& rows);
    bool remove(const QStringList& paths);
    // The row of a file that was moved (filed) follows it; false when there was no row.
    bool move(const QString& from, const QString& to, qint64 modified);

private:
    bool openFile();
    bool createSchema();
    QString m_path;
    QString m_connection;
    QString m_message;
    bool m_open = false;
    bool m_rebuilt = false;
};

} // namespace library
