// Template expansion: the category, matchup and file name of a parsed replay.
#include "Naming.h"

#include "ReplayText.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace naming {

// Decodes as UTF-8 first; any invalid sequence makes the whole text fall back to Latin-1, which
// maps each byte to one character. Example: the bytes C3 A9 give "é", and a lone E9 fails as UTF-8
// but also gives "é" through Latin-1.
QString replayText(const char* bytes, std::size_t length) {
    const auto size = static_cast<qsizetype>(length);
    // A leading byte order mark is part of the text (a chat message may start with one).
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes, size));
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes, size);
}

// A null pointer gives an empty string instead of reaching strlen.
QString replayText(const char* bytes) {
    return bytes ? replayText(bytes, std::strlen(bytes)) : QString();
}

QString replayText(const std::string& bytes) {
    return replayText(bytes.data(), bytes.size());
}

// Only ASCII a to z are folded, so case-insensitive placeholder matching never depends on the
// locale or on non-ASCII case rules.
static QChar asciiUpper(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

// Scans left to right and jumps past each match, so matches never overlap and inserted text is not
// searched again: replacing "aa" in "aaa" gives the value followed by "a". The output is capped at
// kMaxExpansion characters, so chained replacements cannot grow without bound.
QString replaceAll(const QString& text, const QString& name, const QString& value, Qt::CaseSensitivity cs) {
    const qsizetype n = text.size();
    const qsizetype m = name.size();
    // An empty name would match everywhere, and a name longer than the text cannot match, so the
    // text comes back unchanged.
    if (m == 0 || m > n) {
        return text;
    }
    auto matchesAt = [&](qsizetype i) {
        for (qsizetype k = 0; k < m; ++k) {
            const QChar a = text[i + k];
            const QChar b = name[k];
            if (cs == Qt::CaseSensitive ? a != b : asciiUpper(a) != asciiUpper(b)) {
                return false;
            }
        }
        return true;
    };
    QString out;
    out.reserve(std::min(n, kMaxExpansion));
    qsizetype i = 0;
    qsizetype copied = 0; // text[copied, i) is still to be copied
    // The loop stops once the output reaches the cap; the rest of the text is then never scanned.
    while (i <= n - m && out.size() < kMaxExpansion) {
        if (matchesAt(i)) {
            // Both pieces are capped before they are appended, which bounds how far out can pass
            // the cap before the final trim.
            out.append(QStringView(text).sliced(copied, std::min(i - copied, kMaxExpansion)));
            out.append(QStringView(value).first(std::min(value.size(), kMaxExpansion)));
            i += m;
            copied = i;
        } else {
            ++i;
        }
    }
    // The tail after the last match is added only while room remains.
    if (out.size() < kMaxExpansion) {
        out.append(QStringView(text).sliced(copied, std::min(n - copied, kMaxExpansion)));
    }
    if (out.size() > kMaxExpansion) {
        // Never half of a surrogate pair at the end.
        qsizetype keep = kMaxExpansion;
        // Cutting at the cap could leave a high surrogate without its low half. Dropping it keeps
        // the text valid UTF-16, one character short of the cap.
        if (out[keep - 1].isHighSurrogate()) {
            --keep;
        }
        out.truncate(keep);
    }
    return out;
}

// Counts the UTF-8 length of each character and keeps the longest prefix that fits in
// kMaxNameBytes minus reserveBytes, never splitting a character. Example: with a budget of 3,
// "aé€" needs 1, 2 and 3 bytes, so "aé" is kept.
QString fitFileName(const QString& fileName, int reserveBytes) {
    const qsizetype budget = kMaxNameBytes - reserveBytes;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < fileName.size()) {
        const char32_t c = fileName[i].unicode();
        qsizetype units = 1;
        qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A valid surrogate pair is one character of 4 UTF-8 bytes. A lone surrogate counts as 3
        // bytes, because its code unit falls in the 3-byte range.
        if (fileName[i].isHighSurrogate() && i + 1 < fileName.size() && fileName[i + 1].isLowSurrogate()) {
            units = 2;
            size = 4;
        }
        if (bytes + size > budget) {
            return fileName.left(i);
        }
        bytes += size;
        i += units;
    }
    return fileName;
}

// Also true for an empty name, since all_of holds over no characters.
bool isBlankName(const QString& fileName) {
    return std::all_of(fileName.begin(), fileName.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); });
}

static QString twoDigits(int v) {
    return QString::asprintf("%02d", v);
}

QString dateText(uint32_t fileTime, const QString& format) {
    // fileTime uses the DOS packed layout. The high 16 bits hold the date (years since 1980 in 7
    // bits, month in 4, day in 5); the low 16 hold the time (hour in 5, minute in 6, halved
    // seconds in 5).
    const uint32_t date = fileTime >> 16;
    const uint32_t time = fileTime & 0xFFFFu;
    // The year is made relative to 2000 for two-digit output. Earlier years come out negative, and
    // "%02d" prints them with a sign: 1999 gives "-1".
    const int year = static_cast<int>((date >> 9) & 0x7Fu) + 1980 - 2000;
    const int month = static_cast<int>((date >> 5) & 0x0Fu);
    const int day = static_cast<int>(date & 0x1Fu);
    const int hour = static_cast<int>((time >> 11) & 0x1Fu);
    const int minute = static_cast<int>((time >> 5) & 0x3Fu);
    // Seconds are stored halved, so a stored 29 gives 58.
    const int second = static_cast<int>(time & 0x1Fu) * 2;

    QString text = format;
    // Each pass inserts only digits or a minus sign, so no later single-letter pass can match
    // inside inserted text, and "M" and "m" stay distinct.
    text = replaceAll(text, QStringLiteral("Y"), twoDigits(year), Qt::CaseSensitive);
    text = replaceAll(text, QStringLiteral("M"), twoDigits(month), Qt::CaseSensitive);
    text = replaceAll(text, QStringLiteral("D"), twoDigits(day), Qt::CaseSensitive);
    text = replaceAll(text, QStringLiteral("h"), twoDigits(hour), Qt::CaseSensitive);
    text = replaceAll(text, QStringLiteral("m"), twoDigits(minute), Qt::CaseSensitive);
    text = replaceAll(text, QStringLiteral("s"), twoDigits(second), Qt::CaseSensitive);
    return text;
}

// Builds actions per minute as a fixed string with two decimals. Example: 120000 ms is 2 minutes,
// so 301 actions give "150.50".
QString apmText(uint32_t replayLengthMs, std::size_t actionCount) {
    // The minutes are worked out in extended precision and then held as a 32-bit float, as is the rate.
    const auto minutes =
        static_cast<float>(static_cast<long double>(replayLengthMs) * 0.001L * (1.0L / 60.0L));
    float rate = 0.0f;
    // A zero length gives a rate of 0.00 instead of a division by zero.
    if (minutes != 0.0f) {
        rate = static_cast<float>(static_cast<long double>(actionCount) / static_cast<long double>(minutes));
    }
    // to_chars prints like "%.2f" in the C locale, whatever locale the process runs in.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate, std::chars_format::fixed, 2);
    // result.ptr marks the end of the written characters. Even the largest float with two decimals
    // fits in the 64-byte buffer.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// Refuses separators and NUL, so the name stays one path component, and refuses the two directory
// aliases.
bool isFileableName(const QString& fileName) {
    return !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QChar(u'\0')) && fileName != QLatin1String(".") &&
           fileName != QLatin1String("..");
}

// The order must match the fields array in setTemplateSetting, which is indexed by the position
// found here.
const QStringList& templateSettingNames() {
    static const QStringList names = {"playerTemplate", "playerSeperator", "teamSeperator", "actualSeperator",
                                      "globalTemplate", "teamOrder",       "dateFormat"};
    return names;
}

bool setTemplateSetting(Settings& s, const QString& name, const QString& value) {
    QString Settings::*const fields[] = {&Settings::playerTemplate, &Settings::playerSeperator,
                                         &Settings::teamSeperator,  &Settings::actualSeperator,
                                         &Settings::globalTemplate, &Settings::teamOrder,
                                         &Settings::dateFormat};
    // An unknown name changes nothing and returns false; indexOf compares case-sensitively.
    const qsizetype i = templateSettingNames().indexOf(name);
    if (i < 0) {
        return false;
    }
    s.*fields[i] = value;
    return true;
}

} // namespace naming

namespace {

// Example: a first team of 1 gives "1v1" with 2 players and "FFA" with more; 3 gives "3v3"; 0 or
// more than 6 gives an empty matchup. Only the first team's size is used.
QString matchupText(int firstTeamSize, int playerCount) {
    switch (firstTeamSize) {
    case 1:
        return playerCount == 2 ? QStringLiteral("1v1") : QStringLiteral("FFA");
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return QStringLiteral("%1v%1").arg(firstTeamSize);
    default:
        return QString();
    }
}

QString raceWord(uint8_t race, bool long_, bool actualOnly) {
    return QString::fromStdString(replay::raceText(race, long_, actualOnly));
}

// The player template with the ten player variables of one used slot applied, in their order.
QString expandPlayer(const Wc3Info& info, const SlotEntry& entry, const Settings& s) {
    using naming::replaceAll;
    // entry is a used slot, so record is set, but player may be null. The name then stays empty
    // unless the slot is a computer, and the action count is 0.
    const SlotRecord& slot = *entry.record;
    const PlayerRecord* player = entry.player;
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;

    QString name;
    if (slot.isComputer()) {
        name = QStringLiteral("Computer");
    } else if (player) {
        name = naming::replayText(player->name);
    }
    // Computed once, because it decides both $ASeperator and $ARaceShort.
    const QString actualShort = raceWord(slot.race, false, true);
    const std::size_t actionCount = player ? player->actions.size() : 0;

    QString text = s.playerTemplate;
    // $Name goes first, and each later replacement searches the text the earlier ones produced. A
    // player name that contains another placeholder is therefore expanded as well.
    text = replaceAll(text, QStringLiteral("$Name"), name, ci);
    text = replaceAll(text, QStringLiteral("$RaceLong"), raceWord(slot.race, true, false), ci);
    text = replaceAll(text, QStringLiteral("$RaceShort"), raceWord(slot.race, false, false), ci);
    // The actual-race separator appears only when an actual race follows it.
    text = replaceAll(text, QStringLiteral("$ASeperator"),
                      actualShort.isEmpty() ? QString() : s.actualSeperator, ci);
    text = replaceAll(text, QStringLiteral("$ARaceShort"), actualShort, ci);
    text = replaceAll(text, QStringLiteral("$ARaceLong"), raceWord(slot.race, true, true), ci);
    text = replaceAll(text, QStringLiteral("$Color"),
                      QString::fromStdString(replay::colorName(slot.color, info.lobbySize)), ci);
    text = replaceAll(text, QStringLiteral("$Handicap"), QString::number(slot.handicap), ci);
    text = replaceAll(text, QStringLiteral("$Actions"), QString::number(actionCount), ci);
    // A slot without a player gets a length of 0, so its rate prints as 0.00.
    text = replaceAll(text, QStringLiteral("$APMs"),
                      naming::apmText(player ? info.replayLength : 0, actionCount), ci);
    return text;
}

// The non-empty team texts in the order the team order setting and the known result give.
QString joinTeams(const std::vector<QString>& teams, int winnerTeam, int loserTeam, const Settings& s) {
    // Any teamOrder other than exactly "WF" puts the winner last.
    const bool winnerFirst = s.teamOrder == QLatin1String("WF");
    int first = -1; // the team that leads, or -1
    int last = -1;  // the team that closes, or -1
    // A known winner takes precedence; the loser is placed only when no winner was found. Example
    // with 3 teams and winner 2: "WF" gives the order 2, 0, 1, and any other setting gives 0, 1, 2
    // with the winner closing.
    if (winnerTeam >= 0) {
        (winnerFirst ? first : last) = winnerTeam;
    } else if (loserTeam >= 0) {
        (winnerFirst ? last : first) = loserTeam;
    }
    std::vector<int> order;
    if (first >= 0) {
        order.push_back(first);
    }
    for (int t = 0; t < static_cast<int>(teams.size()); ++t) {
        if (t != first && t != last) {
            order.push_back(t);
        }
    }
    if (last >= 0) {
        order.push_back(last);
    }
    QString joined;
    bool any = false;
    for (int t : order) {
        // Empty team texts are skipped, so no doubled team separator appears.
        if (teams[static_cast<std::size_t>(t)].isEmpty()) {
            continue;
        }
        if (any) {
            joined += s.teamSeperator;
        }
        joined += teams[static_cast<std::size_t>(t)];
        any = true;
    }
    return joined;
}

} // namespace

// Fills the global template once the team texts are built. Every placeholder is matched ignoring
// ASCII case, in this fixed order, so text inserted by an earlier replacement (such as the map
// name) is searched by the later ones.
FileNameResult BuildFileName(const Wc3Info& info, const Settings& s) {
    FileNameResult result;
    result.category = info.isCustomGame() ? QStringLiteral("custom") : QStringLiteral("bnet");
    result.matchup = matchupText(info.firstTeamSize, info.playerCount);

    // Players into team texts: team by team, each team's used slots in slot order, until every
    // counted player is placed. Observers (the observer team and above) are never placed.
    const int teamCount = std::clamp(info.observerTeam(), 0, Wc3Info::kMaxSlots);
    std::vector<QString> teams(static_cast<std::size_t>(teamCount));
    std::vector<int> teamPlayers(static_cast<std::size_t>(teamCount), 0);
    int winnerTeam = -1;
    int loserTeam = -1;
    int placed = 0;
    // Stops once playerCount players are placed; later teams then stay empty and joinTeams drops
    // them. Within the team being filled, every used slot is still placed, even past the count.
    for (int t = 0; t < teamCount && placed != info.playerCount; ++t) {
        const auto ti = static_cast<std::size_t>(t);
        for (const SlotEntry& entry : info.slots) {
            if (!entry.isUsed() || entry.record->team != t) {
                continue;
            }
            if (teamPlayers[ti] > 0) {
                teams[ti] += s.playerSeperator;
            }
            if (entry.player) {
                const int id = entry.player->playerId;
                // An id of 0 means no known winner or loser, so a player with id 0 never marks a
                // team.
                if (info.winnerId != 0 && id == info.winnerId) {
                    winnerTeam = t;
                }
                if (info.loserId != 0 && id == info.loserId) {
                    loserTeam = t;
                }
            }
            teams[ti] += expandPlayer(info, entry, s);
            ++teamPlayers[ti];
            ++placed;
        }
    }

    using naming::replaceAll;
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    QString name = s.globalTemplate;
    name = replaceAll(name, QStringLiteral("$Date"), naming::dateText(info.fileTime, s.dateFormat), ci);
    name = replaceAll(name, QStringLiteral("$Map"), naming::replayText(replay::mapName(info).c_str()), ci);
    name = replaceAll(name, QStringLiteral("$Version"),
                      QString::fromStdString(replay::versionText(info.versionNumber)), ci);
    name =
        replaceAll(name, QStringLiteral("$Length"),
                   QString::fromStdString(replay::lengthText(static_cast<int32_t>(info.replayLength))), ci);
    // identifier is a fixed array that may lack a terminator, so strnlen bounds its length by the
    // array size.
    name =
        replaceAll(name, QStringLiteral("$Type"),
                   naming::replayText(info.identifier, strnlen(info.identifier, sizeof info.identifier)), ci);
    // $Teams goes last, so player names inside the team texts are never searched for the global
    // placeholders.
    name = replaceAll(name, QStringLiteral("$Teams"), joinTeams(teams, winnerTeam, loserTeam, s), ci);
    result.fileName = name;
    return result;
}
