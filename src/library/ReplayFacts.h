// The facts of one replay file as the library keeps them: what players sort and search by.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

struct Settings;
class Wc3Info;

namespace library {

// Bump when the facts read from a replay change: rows read by an older reader are read again.
constexpr int kParserVersion = 1;

struct PlayerFacts {
    QString name;
    uint8_t race = 0;      // slot race flags (0x20 random, with the detected race's bit when known)
    bool random = false;   // picked random
    int team = 0;          // slot team
    int color = 0;         // slot colour index
    double apm = 0;        // actions per minute over the replay's length
    QStringList heroes;    // the first three heroes' names, in the order first seen
    QString result;        // "win", "loss" or empty
    bool observer = false; // on the observer team (or above)
    bool computer = false;
    // The short race word ("HU", "OR", "NE", "UD", "RN"), the played race for a detected random pick.
    QString raceShort() const;
};

struct ReplayFacts {
    QString path;        // absolute
    qint64 size = 0;     // bytes
    qint64 modified = 0; // modification time, ms since the epoch (UTC)
    QByteArray hash;     // SHA-1 of the file's bytes, hex
    bool valid = false;
    QString reason;        // why an invalid file was refused
    uint32_t fileTime = 0; // the replay's date: the file's last write time, local, DOS packed
    uint32_t length = 0;   // ms, from the header
    uint32_t versionNumber = 0;
    uint32_t buildNumber = 0;
    QString gameName;
    QString mapPath;
    QString mapName;  // the name the window shows
    int gameType = 0; // the game type byte (1 ladder 1v1/FFA, 9 custom, 0x20 team ladder)
    bool privateGame = false;
    QString category;             // as filing computes it: "bnet", "custom"
    QString matchup;              // as filing computes it: "1v1", "2v2", ...
    QVector<PlayerFacts> players; // in slot order, observers included
    QStringList chat;             // chat texts in order
    QByteArray duplicateKey;      // the same game saved by several players has the same key; empty: none
    int parserVersion = kParserVersion;
    // False for quick facts: read from the start of the file only (header and start section: no
    // APM, heroes, results or chat yet, and no hash).
    bool fullRead = true;

    // Derived texts for the list's columns.
    QDateTime date() const;      // fileTime as local time (invalid when 0)
    QString lengthText() const;  // "12:34" or "1:02:03"
    QString versionText() const; // "1.26" ...
    QString playersText() const; // by team with races: "Bob (HU) vs Alice (RN/NE)"
    QString raceMatchup() const; // races by team, each team sorted: "HUvOR", "HUNEvORUD"
    QString winnerText() const;  // the winners' names, or empty when not known
    QString fileName() const;

    // Lower-case text of everything a free word of a search looks at: player names, heroes, map, game
    // name, chat. Filled by fillFacts and when rows are loaded; not stored.
    QString searchText;
    void updateSearchText();
    // The same from the chat texts joined by chatSeparator (as a row stores them).
    void updateSearchText(QStringView joinedChat, QChar chatSeparator);
};

// The size (bytes) and modification time (ms since the epoch) of the file at path; false when it
// cannot be looked at.
bool fileStamp(const QString& path, qint64& size, qint64& modified);

// Reads the file at path and collects its facts; settings gives filing's category and matchup.
// An unreadable file or one that is not a replay gives valid == false with the reason.
ReplayFacts readFacts(const QString& path, const Settings& settings);
// The hash a row keeps of its file's bytes: their SHA-1, in hex.
QByteArray contentHash(const QByteArray& bytes);
// The quick facts of the file at path: only its first kQuickBytes are read and parsed, which holds the
// header and the game's start section. A file that small, or one whose start does not parse, is read
// in full instead.
constexpr qint64 kQuickBytes = 16 * 1024;
ReplayFacts readQuickFacts(const QString& path, const Settings& settings);
// The facts of an already parsed replay (path, size, time and hash left as they are).
void fillFacts(ReplayFacts& facts, const Wc3Info& info, const Settings& settings);

// The duplicate key of a parsed replay: the game's random seed, its map and its players' names. Empty
// for a replay without a slot table.
QByteArray duplicateKey(const Wc3Info& info);

} // namespace library
