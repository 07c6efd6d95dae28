/*
 * Parses a search text into terms once and then tests catalogue rows against all of them. The
 * Query constructor splits the text with splitWords and recognises field prefixes from kFields. It
 * parses lengths, dates and races into Term::op and Term::number up front, so matches() only has
 * to compare. matches() needs every term to hold, and a term that failed to parse fails every row.
 * search() runs one Query over a row vector and returns the matching indices, optionally thinned
 * by withoutDuplicates.
 */
#include "Query.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace library {

namespace {

// Each quote toggles a mode in which spaces are kept, and the quote characters themselves are
// dropped. `any` records that a quote was seen, so `""` still yields an empty word, which the
// constructor then skips. Example: `map:"Echo Isles" x` gives `map:Echo Isles` and `x`. An
// unclosed quote runs to the end of the text.
QStringList splitWords(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool any = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            // Both word and any are reset after each separator, so a run of spaces adds no empty
            // words.
            if (any || !word.isEmpty()) {
                words << word;
            }
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.isEmpty()) {
        words << word;
    }
    return words;
}

bool has(const QString& text, const QString& part) {
    return text.contains(part, Qt::CaseInsensitive);
}

// The race flag a race word names; 0 for none.
int raceBit(const QString& word) {
    const QString w = word.toLower();
    if (w == QLatin1String("hu") || w == QLatin1String("human")) {
        return 0x01;
    }
    if (w == QLatin1String("or") || w == QLatin1String("orc")) {
        return 0x02;
    }
    if (w == QLatin1String("ne") || w == QLatin1String("nightelf") || w == QLatin1String("elf")) {
        return 0x04;
    }
    if (w == QLatin1String("ud") || w == QLatin1String("undead")) {
        return 0x08;
    }
    // The random flag is not tested against the race mask: matches() compares it with
    // PlayerFacts::random instead.
    if (w == QLatin1String("rn") || w == QLatin1String("random")) {
        return 0x20;
    }
    return 0;
}

// "HUvOR" and "orvhu" alike: each team's races sorted, then the teams sorted.
QString normalMatchup(const QString& text) {
    // Trace of "orvhu": it becomes "ORVHU", which splits on 'V' into "OR" and "HU". Each team is
    // cut into two-letter codes and sorted, then the teams are sorted, giving "HUvOR". A last odd
    // character in a team is dropped by the i + 1 < size bound.
    QStringList teams;
    for (const QString& team : text.toUpper().split(QLatin1Char('V'))) {
        QStringList races;
        for (int i = 0; i + 1 < team.size(); i += 2) {
            races << team.mid(i, 2);
        }
        races.sort();
        teams << races.join(QString());
    }
    teams.sort();
    return teams.join(QLatin1Char('v'));
}

// A comparison prefix: ">", ">=", "<", "<=", "="; none means ">=" for lengths.
QString takeOperator(QString value, int& op, int defaultOp) {
    op = defaultOp;
    // ">=" and "<=" are tried before ">" and "<". Otherwise ">=20m" would take ">" and leave
    // "=20m", which lengthMs rejects. The codes are the ones compare() switches on.
    for (const auto& [text, code] : {std::pair{">=", 1}, {"<=", -1}, {">", 2}, {"<", -2}, {"=", 0}}) {
        if (value.startsWith(QLatin1String(text))) {
            op = code;
            return value.mid(static_cast<qsizetype>(qstrlen(text)));
        }
    }
    return value;
}

bool compare(qint64 a, int op, qint64 b) {
    switch (op) {
    case -2:
        return a < b;
    case -1:
        return a <= b;
    case 1:
        return a >= b;
    case 2:
        return a > b;
    default:
        return a == b;
    }
}

// "20m", "1h30m", "90s", "20" (minutes) as ms; -1 when not a length.
qint64 lengthMs(const QString& text) {
    // Plain digits count as minutes, so "20" gives 1,200,000. Otherwise hours, minutes and seconds
    // are each optional but must come in that order, case-insensitively. "1h30m" gives (3600 +
    // 1800) * 1000 = 5,400,000, and "30m1h" is not a length.
    static const QRegularExpression plain(QStringLiteral("^\\d+$"));
    if (plain.match(text).hasMatch()) {
        return text.toLongLong() * 60000;
    }
    static const QRegularExpression parts(QStringLiteral("^(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = parts.match(text);
    // The parts pattern also matches an empty string, so emptiness is checked separately to return
    // -1.
    if (text.isEmpty() || !m.hasMatch()) {
        return -1;
    }
    return (m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
            m.captured(3).toLongLong()) *
           1000;
}

// The first day of "YYYY-MM-DD", "YYYY-MM" or "YYYY", and the first day after the period.
bool datePeriod(const QString& text, QDate& first, QDate& after) {
    // The number of dash-separated parts chooses the period. "2020-05" gives first 2020-05-01 and
    // after 2020-06-01, and "2020" gives 2020-01-01 to 2021-01-01. Missing parts default to 1. A
    // non-numeric part, such as the empty one in "2020-", or an impossible date such as month 13,
    // returns false.
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok = true;
    const int y = parts.value(0).toInt(&ok);
    if (!ok || parts.size() > 3) {
        return false;
    }
    const int m = parts.size() > 1 ? parts[1].toInt(&ok) : 1;
    if (!ok) {
        return false;
    }
    const int d = parts.size() > 2 ? parts[2].toInt(&ok) : 1;
    first = QDate(y, m, d);
    if (!ok || !first.isValid()) {
        return false;
    }
    after = parts.size() == 3 ? first.addDays(1) : parts.size() == 2 ? first.addMonths(1) : first.addYears(1);
    return true;
}

// Only these prefixes become fields. "foo:bar" stays a free word, colon included.
const QStringList kFields = {"player",  "vs",      "race",  "map",    "hero",  "type",
                             "matchup", "version", "after", "before", "length"};

// Observers never count for player: or vs:, even when their name contains the text.
bool playerMatches(const PlayerFacts& p, const QString& name) {
    return !p.observer && has(p.name, name);
}

// w in lower case.
bool freeWord(const ReplayFacts& f, const QString& w) {
    // When searchText is built, one case-sensitive substring test suffices, because searchText and
    // w are both lower case. A row with no players and no map also takes this branch. Otherwise
    // each field is tested case-insensitively.
    if (!f.searchText.isEmpty() || (f.players.isEmpty() && f.mapName.isEmpty())) {
        return f.searchText.contains(w);
    }
    if (has(f.mapName, w) || has(f.gameName, w)) {
        return true;
    }
    for (const PlayerFacts& p : f.players) {
        if (has(p.name, w)) {
            return true;
        }
        for (const QString& h : p.heroes) {
            if (has(h, w)) {
                return true;
            }
        }
    }
    for (const QString& c : f.chat) {
        if (has(c, w)) {
            return true;
        }
    }
    return false;
}

} // namespace

// colon > 0 keeps ":x" a free word, and the field is lower-cased so "Player:x" works. A term with
// an empty value, such as "map:", is skipped and narrows nothing.
Query::Query(const QString& text) {
    for (const QString& word : splitWords(text)) {
        Term t;
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        if (colon > 0 && kFields.contains(word.left(colon).toLower())) {
            t.field = word.left(colon).toLower();
            t.value = word.mid(colon + 1);
        } else {
            t.value = word;
        }
        if (t.value.isEmpty()) {
            continue;
        }
        t.lower = t.value.toLower();
        if (t.field == QLatin1String("length")) {
            // With no operator a length means at least: "30m" is treated as ">=30m".
            t.number = lengthMs(takeOperator(t.value, t.op, 1));
            t.usable = t.number >= 0;
        } else if (t.field == QLatin1String("after") || t.field == QLatin1String("before")) {
            QDate first, after;
            t.usable = datePeriod(t.value, first, after);
            // after: on or after the period's first day; before: before it.
            t.number = t.usable ? QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch() : 0;
        } else if (t.field == QLatin1String("race")) {
            t.number = raceBit(t.value);
            t.usable = t.number != 0;
        } else if (t.field == QLatin1String("matchup")) {
            // The value is normalised here so matches() can compare it with the row's matchup
            // normalised the same way.
            t.value = normalMatchup(t.value);
        }
        if (t.field == QLatin1String("player")) {
            m_players.append(t);
        }
        m_terms.append(t);
    }
}

// All terms must hold, and a query without terms matches every row. An unusable term, such as
// "length:abc" or "after:2020-13", fails every row rather than being ignored.
bool Query::matches(const ReplayFacts& f) const {
    for (const Term& t : m_terms) {
        if (!t.usable) {
            return false;
        }
        const QString& field = t.field;
        bool ok = false;
        if (field.isEmpty()) {
            ok = freeWord(f, t.lower);
        } else if (field == QLatin1String("player")) {
            ok = std::any_of(f.players.begin(), f.players.end(),
                             [&](const PlayerFacts& p) { return playerMatches(p, t.value); });
        } else if (field == QLatin1String("vs")) {
            // For each player o whose name matches vs:, any match is enough when there are no
            // player: terms. Otherwise another player p on a different team must match every
            // player: term. Example: "player:ann vs:bo" holds when Ann and Bo are on different
            // teams.
            for (const PlayerFacts& o : f.players) {
                if (!playerMatches(o, t.value)) {
                    continue;
                }
                if (m_players.isEmpty()) {
                    ok = true;
                }
                for (const PlayerFacts& p : f.players) {
                    if (&p != &o && p.team != o.team &&
                        std::all_of(m_players.begin(), m_players.end(),
                                    [&](const Term& pt) { return playerMatches(p, pt.value); })) {
                        ok = true;
                    }
                }
            }
        } else if (field == QLatin1String("race")) {
            ok = std::any_of(f.players.begin(), f.players.end(), [&](const PlayerFacts& p) {
                if (p.observer) {
                    return false;
                }
                // A random player also matches a named race when its race value carries that
                // race's flag as well.
                return t.number == 0x20 ? p.random : (p.race & t.number) != 0;
            });
        } else if (field == QLatin1String("map")) {
            ok = has(f.mapName, t.value) || has(f.mapPath, t.value);
        } else if (field == QLatin1String("hero")) {
            for (const PlayerFacts& p : f.players) {
                for (const QString& h : p.heroes) {
                    ok = ok || has(h, t.value);
                }
            }
        } else if (field == QLatin1String("type")) {
            // The value is compared, ignoring case, with the row's players-per-team text ("1v1")
            // or its category. "ladder" accepts game type 1 or 0x20. Invalid rows never match
            // type:, matchup:, version: or length:.
            ok = f.valid && (f.matchup.compare(t.value, Qt::CaseInsensitive) == 0 ||
                             f.category.compare(t.value, Qt::CaseInsensitive) == 0 ||
                             (t.value.compare(QLatin1String("ladder"), Qt::CaseInsensitive) == 0 &&
                              (f.gameType == 1 || f.gameType == 0x20)));
        } else if (field == QLatin1String("matchup")) {
            ok = f.valid && normalMatchup(f.raceMatchup()) == t.value;
        } else if (field == QLatin1String("version")) {
            // The version text is matched by prefix, so "1.2" matches "1.26". The build number
            // must match exactly.
            ok =
                f.valid && (f.versionText().startsWith(t.value) || QString::number(f.buildNumber) == t.value);
        } else if (field == QLatin1String("after") || field == QLatin1String("before")) {
            // A row without a file time has an invalid date and matches neither after: nor
            // before:.
            const QDateTime d = f.date();
            if (d.isValid()) {
                ok = field == QLatin1String("after") ? d.toMSecsSinceEpoch() >= t.number
                                                     : d.toMSecsSinceEpoch() < t.number;
            }
        } else if (field == QLatin1String("length")) {
            ok = f.valid && compare(f.length, t.op, t.number);
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The first pass keeps, for each key, the row with the greatest length. Only a strictly longer row
// replaces the kept one, so ties keep the earliest. Example: rows 3 (20 min), 7 (25 min) and 9 (25
// min) sharing a key keep row 7. The second pass keeps rows in their original order, and a row
// with an empty key is always kept.
QVector<int> withoutDuplicates(const QVector<ReplayFacts>& facts, const QVector<int>& rows) {
    QHash<QByteArray, int> best; // duplicate key -> row kept
    for (const int r : rows) {
        const ReplayFacts& f = facts[r];
        if (f.duplicateKey.isEmpty()) {
            continue;
        }
        const auto it = best.find(f.duplicateKey);
        if (it == best.end()) {
            best.insert(f.duplicateKey, r);
        } else if (f.length > facts[*it].length) {
            *it = r;
        }
    }
    QVector<int> kept;
    for (const int r : rows) {
        const ReplayFacts& f = facts[r];
        if (f.duplicateKey.isEmpty() || best.value(f.duplicateKey) == r) {
            kept.append(r);
        }
    }
    return kept;
}

// Duplicates are removed only among matching rows, so a longer copy that fails the query does not
// hide a shorter copy that matches.
QVector<int> search(const QVector<ReplayFacts>& rows, const QString& text, bool hideDuplicates) {
    const Query q(text);
    QVector<int> result;
    for (int i = 0; i < rows.size(); ++i) {
        if (q.matches(rows[i])) {
            result.append(i);
        }
    }
    return hideDuplicates ? withoutDuplicates(rows, result) : result;
}

} // namespace library
