// The search language of the library.
//
// Words separated by spaces must all match; "double quotes" keep spaces in a word or value. A free
// word matches, ignoring case, part of a player's name, the map, the game name, a hero or a chat
// text. Fielded terms narrow the search:
//   player:NAME   a player (not an observer) whose name contains NAME
//   vs:NAME       an opponent: a player on another team than the player: term's (any player without one)
//   race:RACE     a player of that race (hu/human, or/orc, ne/nightelf, ud/undead, rn/random)
//   map:TEXT      the map's name or path contains TEXT
//   hero:TEXT     a player's hero whose name contains TEXT
//   type:TEXT     the players per team ("1v1", "2v2"), the category ("bnet", "custom"), or "ladder"
//   matchup:M     the races per team, in any order: "HUvOR" equals "ORvHU"
//   version:V     the version text starts with V ("1.26", "1.3"), or the build number is V
//   after:DATE    played on or after DATE; before:DATE played before DATE (YYYY-MM-DD, YYYY-MM, YYYY)
//   length:CMP    compare the length: ">20m", "<1h", ">=90s", "30m" (at least); a plain number is minutes
// A term with an unknown field is a free word.
#pragma once

#include "ReplayFacts.h"

#include <QString>
#include <QVector>

namespace library {

class Query {
public:
    explicit Query(const QString& text = QString());
    bool isEmpty() const { return m_terms.isEmpty(); }
    bool matches(const ReplayFacts& facts) const;

    struct Term {
        QString field; // empty for a free word
        QString value;
        QString lower; // value in lower case
        // length: and dates, parsed once
        int op = 0; // -2 <, -1 <=, 0 =, 1 >=, 2 >
        qint64 number = 0;
        bool usable = true;
    };

private:
    QVector<Term> m_terms;
    QVector<Term> m_players; // the player: terms, for vs:
};

// The indices of rows that match text, in row order; with hideDuplicates only the longest copy of a
// game saved by several players is kept.
QVector<int> search(const QVector<ReplayFacts>& rows, const QString& text, bool hideDuplicates);

// Of rows (indices into facts), keeps one per duplicate key: the longest, then the first.
QVector<int> withoutDuplicates(const QVector<ReplayFacts>& facts, const QVector<int>& rows);

} // namespace library
