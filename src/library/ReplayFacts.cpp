/*
 * Derives the library's row for one replay (ReplayFacts) from a parsed Wc3Info and formats that
 * row's display texts. readFacts reads and hashes the whole file. readQuickFacts parses only the
 * first block within the first kQuickBytes and returns with fullRead false, falling back to
 * readFacts when the start is not enough. Both paths fill the row through fillFacts. fillFacts
 * ends by building duplicateKey, which withoutDuplicates groups by, and the lower-case searchText
 * that free words in Query test. fileStamp supplies the size and the modification time in
 * milliseconds.
 */
#include "ReplayFacts.h"

#include "Naming.h"
#include "ReplayText.h"
#include "Wc3Info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace library {

QString PlayerFacts::raceShort() const {
    // A random pick reads as the race played when it was detected, else "RN".
    return QString::fromStdString(replay::raceText(race, false, random));
}

// fileTime uses the MS-DOS packing. The high 16 bits hold year - 1980, a 4-bit month and a 5-bit
// day. The low 16 bits hold a 5-bit hour, 6-bit minutes and seconds halved. Zero means no time and
// gives an invalid QDateTime.
QDateTime ReplayFacts::date() const {
    if (fileTime == 0) {
        return {};
    }
    const uint32_t d = fileTime >> 16, t = fileTime & 0xFFFF;
    const QDate day(static_cast<int>((d >> 9) + 1980), static_cast<int>((d >> 5) & 15),
                    static_cast<int>(d & 31));
    const QTime time(static_cast<int>(t >> 11), static_cast<int>((t >> 5) & 63),
                     static_cast<int>((t & 31) * 2));
    return QDateTime(day, time);
}

// The length is cut to whole seconds, and minutes are unpadded below an hour. 65,000 ms gives
// "1:05" and 3,725,000 ms gives "1:02:05".
QString ReplayFacts::lengthText() const {
    const uint32_t s = length / 1000;
    if (s >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString ReplayFacts::versionText() const {
    return valid ? QString::fromStdString(replay::versionText(versionNumber)) : QString();
}

namespace {

// Non-observer players grouped by team, in team order.
std::map<int, QVector<const PlayerFacts*>> teams(const ReplayFacts& f) {
    std::map<int, QVector<const PlayerFacts*>> byTeam;
    for (const PlayerFacts& p : f.players) {
        if (!p.observer) {
            byTeam[p.team].append(&p);
        }
    }
    return byTeam;
}

} // namespace

// Example: "Ann (HU), Bo (RN/OR) vs Cy (UD)". A random player whose race was detected shows "RN/"
// before it, and one still reading "RN" shows it once.
QString ReplayFacts::playersText() const {
    QStringList teamTexts;
    for (const auto& [team, list] : teams(*this)) {
        QStringList names;
        for (const PlayerFacts* p : list) {
            const QString played = p->raceShort();
            names << QStringLiteral("%1 (%2)").arg(p->name, p->random && played != QLatin1String("RN")
                                                                ? QStringLiteral("RN/") + played
                                                                : played);
        }
        teamTexts << names.join(QStringLiteral(", "));
    }
    return teamTexts.join(QStringLiteral(" vs "));
}

// Races are sorted within a team, but the teams stay in team order, so matchup: normalises this
// text again before comparing.
QString ReplayFacts::raceMatchup() const {
    QStringList teamTexts;
    for (const auto& [team, list] : teams(*this)) {
        QStringList races;
        for (const PlayerFacts* p : list) {
            races << p->raceShort();
        }
        races.sort();
        teamTexts << races.join(QString());
    }
    return teamTexts.join(QStringLiteral("v"));
}

// Lists, in player order, every player whose result is exactly "win"; the text is empty when there
// is none.
QString ReplayFacts::winnerText() const {
    QStringList names;
    for (const PlayerFacts& p : players) {
        if (p.result == QLatin1String("win")) {
            names << p.name;
        }
    }
    return names.join(QStringLiteral(", "));
}

void ReplayFacts::updateSearchText() {
    updateSearchText(chat.join(QLatin1Char('\n')), QLatin1Char('\n'));
}

void ReplayFacts::updateSearchText(QStringView joinedChat, QChar chatSeparator) {
    // Built once per row for every row a list loads: one allocation, and lower case without Qt's
    // full case mapping for the (usual) text that is ASCII only.
    qsizetype length = mapName.size() + gameName.size() + joinedChat.size() + 2;
    for (const PlayerFacts& p : players) {
        length += p.name.size() + 1;
        for (const QString& h : p.heroes) {
            length += h.size() + 1;
        }
    }
    QString text;
    text.reserve(length);
    // The newlines keep neighbouring fields apart. A map ending "ab" followed by a game name "cd"
    // cannot match "abcd".
    text += mapName;
    text += u'\n';
    text += gameName;
    for (const PlayerFacts& p : players) {
        text += u'\n';
        text += p.name;
        for (const QString& h : p.heroes) {
            text += u'\n';
            text += h;
        }
    }
    if (!joinedChat.isEmpty()) {
        text += u'\n';
        text += joinedChat;
    }
    // ASCII capitals are lowered by adding 32, and the given chat separator becomes '\n'. Any
    // character at 0x80 or above makes the whole text go through toLower instead.
    bool ascii = true;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
        } else if (u >= u'A' && u <= u'Z') {
            c = QChar(static_cast<char16_t>(u + 32));
        } else if (c == chatSeparator) {
            c = u'\n';
        }
    }
    searchText = ascii ? std::move(text) : text.toLower();
}

// On Unix, stat's nanosecond modification time is cut to milliseconds; elsewhere QFileInfo
// supplies it. The result is false when the file is missing. Callers in this file ignore the
// result, so the row keeps its default stamp then.
bool fileStamp(const QString& path, qint64& size, qint64& modified) {
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    size = st.st_size;
    modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
#else
    const QFileInfo fi(path);
    size = fi.size();
    modified = fi.lastModified().toMSecsSinceEpoch();
    return fi.exists();
#endif
}

QString ReplayFacts::fileName() const {
    return QFileInfo(path).fileName();
}

// Hashes, with SHA-1, the random seed, the map path and one "name/team/computer" entry per used
// slot. The entries are sorted, so slot order does not change the key, and each is followed by a
// zero byte so neighbours cannot run together. The key is empty when there are no slots, no first
// record or no data, and withoutDuplicates never groups such rows.
QByteArray duplicateKey(const Wc3Info& info) {
    if (info.slotCount == 0 || !info.slots[0].record || info.data.empty()) {
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha1);
    const uint32_t seed = info.randomSeed;
    h.addData(QByteArrayView(reinterpret_cast<const char*>(&seed), sizeof seed));
    h.addData(
        QByteArrayView(info.mapPath, static_cast<qsizetype>(strnlen(info.mapPath, sizeof info.mapPath))));
    QList<QByteArray> names;
    for (int k = 0; k < info.slotCount; ++k) {
        const SlotRecord& r = *info.slots[k].record;
        if (r.isUsed()) {
            const PlayerRecord* p = info.slots[k].player;
            names << QByteArray(p ? p->name : "") + '/' + QByteArray::number(r.team) + '/' +
                         QByteArray::number(r.computer);
        }
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray& n : names) {
        h.addData(n);
        h.addData(QByteArrayView("\0", 1));
    }
    return h.result().toHex();
}

void fillFacts(ReplayFacts& f, const Wc3Info& info, const Settings& settings) {
    f.valid = info.valid;
    // Why a file was refused, in the words the window's status bar uses ("not a replay", "cut short").
    const std::string refusal = info.refusalText();
    // The parser version is stamped before the early return, so a refused file's row carries it
    // too.
    f.reason = info.valid        ? QString()
               : refusal.empty() ? QStringLiteral("not a replay this program can read")
                                 : QString::fromStdString(refusal);
    f.fileTime = info.valid ? info.fileTime : 0;
    f.parserVersion = kParserVersion;
    if (!info.valid) {
        return;
    }
    f.length = info.replayLength;
    f.versionNumber = info.versionNumber;
    f.buildNumber = info.buildNumber;
    f.gameName = naming::replayText(info.gameName);
    f.mapPath = naming::replayText(info.mapPath, strnlen(info.mapPath, sizeof info.mapPath));
    f.mapName = naming::replayText(replay::mapName(info));
    f.gameType = info.gameType ? info.gameType[0] : 0;
    f.privateGame = info.gameType && (info.gameType[1] & 0x08);
    // Category and matchup come from the same BuildFileName that names filed replays, so type:
    // uses the words the file names use.
    const FileNameResult filing = BuildFileName(info, settings);
    f.category = filing.category;
    f.matchup = filing.matchup;
    f.players.clear();
    for (int k = 0; k < info.slotCount; ++k) {
        const SlotRecord& r = *info.slots[k].record;
        // Only slots with status 2 become players; others are skipped.
        if (r.slotStatus != 2) {
            continue;
        }
        const PlayerRecord* p = info.slots[k].player;
        PlayerFacts pf;
        pf.name = naming::replayText(replay::playerKindText(info, r, p).name);
        pf.race = r.race;
        pf.random = r.race & 0x20;
        pf.team = r.team;
        pf.color = r.color;
        pf.observer = r.team >= info.observerTeam();
        pf.computer = r.computer != 0;
        if (p) {
            // APM is actions * 60000 / length in ms. 3000 actions in 1,200,000 ms gives 150. A
            // zero length gives 0 instead of dividing by zero.
            pf.apm = info.replayLength ? static_cast<double>(p->actions.size()) * 60000.0 / info.replayLength
                                       : 0.0;
            for (const int hero : p->heroes) {
                if (hero >= 0 && hero < replay::kHeroCount) {
                    pf.heroes << QString::fromLatin1(replay::heroName(hero));
                }
            }
            // As the player list shows it: results are for players, not observers.
            if (!pf.observer) {
                pf.result = QString::fromStdString(replay::resultText(info, p->playerId));
            }
        }
        f.players.append(pf);
    }
    f.chat.clear();
    for (const ChatEntry& c : info.chat) {
        f.chat << naming::replayText(c.text);
    }
    // These come last because the search text is built from the players and chat filled above.
    f.duplicateKey = duplicateKey(info);
    f.updateSearchText();
}

namespace {

bool isReplayName(const QString& path) {
    return path.endsWith(QLatin1String(".w3g"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".nwg"), Qt::CaseInsensitive);
}

// Reads a little-endian 32-bit value. p[3] is widened before its shift so the top byte does not
// shift into an int's sign bit.
uint32_t load32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Where the first block of a plain replay ends in bytes (its start section is there in nearly every
// replay); all of bytes for anything else.
size_t firstBlockEnd(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    // A buffer under 0x44 bytes or without the signature text is parsed whole. The 32-bit value at
    // 0x1C is taken as the first block's offset, and at least 12 bytes must follow it.
    if (size < 0x44 || !bytes.startsWith("Warcraft III recorded game")) {
        return size;
    }
    const size_t first = load32(b + 0x1C);
    if (first > size || size - first < 12) {
        return size;
    }
    const uint8_t* h = b + first;
    // The 12-byte header layout is chosen when the 16-bit value at h + 2 is zero and the 32-bit
    // value at h + 4 is not. Its size is the 32-bit value at h; otherwise the header is 8 bytes
    // with a 16-bit size. The end is clamped to the buffer.
    const bool wide = (h[2] | h[3] << 8) == 0 && load32(h + 4) != 0;
    const size_t compressed = wide ? load32(h) : static_cast<size_t>(h[0] | h[1] << 8);
    const size_t end = first + (wide ? 12 : 8) + compressed;
    return end <= size ? end : size;
}

} // namespace

ReplayFacts readQuickFacts(const QString& path, const Settings& settings) {
    QFile file(path);
    const QFileInfo fi(path);
    // A file no larger than kQuickBytes, or one that cannot be opened, goes straight to the full
    // read.
    if (fi.size() <= kQuickBytes || !file.open(QIODevice::ReadOnly)) {
        return readFacts(path, settings);
    }
    const QByteArray bytes = file.read(kQuickBytes);
    Wc3Info info(reinterpret_cast<const uint8_t*>(bytes.constData()), firstBlockEnd(bytes));
    // A file that neither starts like a replay nor has a replay extension gets only its stamp and
    // refusal text, without a hash.
    if (info.refusal == Refusal::NotAReplay && !isReplayName(path)) {
        // Any file of the folder is listed; one that neither is named nor starts like a replay is not
        // read further (it may be large).
        ReplayFacts f;
        f.path = path;
        fileStamp(path, f.size, f.modified);
        f.reason = QString::fromStdString(info.refusalText());
        return f;
    }
    // When the start alone could not be parsed or showed no slots, the full read decides.
    if (!info.valid || info.slotCount == 0) {
        return readFacts(path, settings);
    }
    ReplayFacts f;
    f.path = path;
    fileStamp(path, f.size, f.modified);
    // fillFacts copies this time into the row only when info is valid.
    info.fileTime = ReadFileTime(QFile::encodeName(path).toStdString());
    fillFacts(f, info, settings);
    // What the start cannot tell is left for the full read.
    for (PlayerFacts& p : f.players) {
        p.apm = 0;
        p.heroes.clear();
        p.result.clear();
    }
    f.chat.clear();
    f.updateSearchText();
    f.fullRead = false;
    return f;
}

ReplayFacts readFacts(const QString& path, const Settings& settings) {
    ReplayFacts f;
    f.path = path;
    QFile file(path);
    // The stamp is taken before opening, so the row of an unreadable file still has a size and
    // time.
    fileStamp(path, f.size, f.modified);
    if (!file.open(QIODevice::ReadOnly)) {
        f.reason = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return f;
    }
    // An oversized file is refused unread, and its text comes from a Wc3Info built over no data
    // with the FileTooLarge refusal.
    if (static_cast<quint64>(f.size) > Wc3Info::kMaxFileSize) {
        Wc3Info tooLarge(nullptr, 0);
        tooLarge.refusal = Refusal::FileTooLarge;
        f.reason = QString::fromStdString(tooLarge.refusalText());
        return f;
    }
    const QByteArray bytes = file.readAll();
    f.hash = contentHash(bytes);
    Wc3Info info(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    info.fileTime = ReadFileTime(QFile::encodeName(path).toStdString());
    fillFacts(f, info, settings);
    return f;
}

} // namespace library
