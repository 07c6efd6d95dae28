// kesta-cli search: the replays of the library that a query finds, as text or JSON Lines.
#include "CliText.h"
#include "Command.h"
#include "LibraryOptions.h"
#include "Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Runs a query over the replay catalogue and prints each hit. runSearch collects options and query
// words and, unless told not to, rescans the library folders into the catalogue through
// updateCatalogue. It then hands every catalogue row and the joined query to library::search,
// which returns row indices. Each hit is printed either as a tab-separated line or, with --json,
// as the compact object that toJson builds from its ReplayFacts.
const char* const kHelp =
    "usage: kesta-cli search [--json] [--hide-duplicates] [--no-update] [--folder DIR]... QUERY\n"
    "Brings the replay catalogue up to date (as kesta-cli index does; --no-update skips this)\n"
    "and prints the replays QUERY finds: free words match player names, map, game name,\n"
    "heroes and chat; player:, vs:, race:, map:, hero:, type:, matchup:, version:, after:,\n"
    "before: and length: narrow it (see docs/cli.md). An empty QUERY lists every replay.\n"
    "--json prints one JSON object per replay. --hide-duplicates keeps the longest copy of a\n"
    "game saved by several players.\n";

// Every field of the ReplayFacts becomes one member, so the keys are the same whether the replay
// is valid or not. modified is read as milliseconds since the epoch and written as UTC ISO text
// with milliseconds. An invalid date becomes an empty string, and raceMatchup is computed only for
// valid rows. The integer fields are cast to qint64 so that they are stored as JSON numbers.
QJsonObject toJson(const library::ReplayFacts& f) {
    QJsonObject o;
    o["path"] = f.path;
    o["size"] = f.size;
    o["modified"] = QDateTime::fromMSecsSinceEpoch(f.modified).toUTC().toString(Qt::ISODateWithMs);
    o["hash"] = QString::fromLatin1(f.hash);
    o["valid"] = f.valid;
    o["reason"] = f.reason;
    o["fileTime"] = static_cast<qint64>(f.fileTime);
    o["date"] = f.date().isValid() ? f.date().toString(Qt::ISODate) : QString();
    o["replayLength"] = static_cast<qint64>(f.length);
    o["versionNumber"] = static_cast<qint64>(f.versionNumber);
    o["buildNumber"] = static_cast<qint64>(f.buildNumber);
    o["version"] = f.versionText();
    o["gameName"] = f.gameName;
    o["mapPath"] = f.mapPath;
    o["mapName"] = f.mapName;
    o["gameType"] = f.gameType;
    o["private"] = f.privateGame;
    o["category"] = f.category;
    o["matchup"] = f.matchup;
    o["raceMatchup"] = f.valid ? f.raceMatchup() : QString();
    o["winner"] = f.winnerText();
    QJsonArray players;
    for (const library::PlayerFacts& p : f.players) {
        players.append(QJsonObject{{"name", p.name},
                                   {"race", p.raceShort()},
                                   {"random", p.random},
                                   {"team", p.team},
                                   {"color", p.color},
                                   {"apm", p.apm},
                                   {"heroes", QJsonArray::fromStringList(p.heroes)},
                                   {"result", p.result},
                                   {"observer", p.observer},
                                   {"computer", p.computer}});
    }
    o["players"] = players;
    o["chat"] = QJsonArray::fromStringList(f.chat);
    o["duplicateKey"] = QString::fromLatin1(f.duplicateKey);
    return o;
}

int runSearch(const QStringList& args) {
    QStringList folders;
    QStringList words;
    bool json = false, hideDuplicates = false, update = true, optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString value;
        // Only arguments beginning with "--" are options here, so a single-dash word such as -x
        // becomes part of the query, and after "--" everything does.
        if (optionsEnd || !arg.startsWith(QLatin1String("--"))) {
            words << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (arg == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--hide-duplicates")) {
            hideDuplicates = true;
        } else if (arg == QLatin1String("--no-update")) {
            update = false;
        } else if (arg == QLatin1String("--folder") || arg.startsWith(QLatin1String("--folder="))) {
            // optionValue accepts both --folder DIR and --folder=DIR, and may advance i past a
            // separate value.
            if (!cli::optionValue(args, i, QStringLiteral("--folder"), value)) {
                return cli::usageError("search", QStringLiteral("--folder needs a folder"));
            }
            folders << value;
        } else {
            return cli::usageError("search", QStringLiteral("unknown option ") + arg);
        }
    }
    // An empty string argument still counts as a word, so search "" passes this check and then
    // matches every replay.
    if (words.isEmpty()) {
        return cli::usageError("search", QStringLiteral("missing QUERY (\"\" lists every replay)"));
    }
    library::Catalogue catalogue;
    // When updating, an empty --folder list falls back to the replay folder from the settings.
    // With --no-update the catalogue is used as it stands and only needs to open.
    if (update) {
        folders = cli::libraryFolders(folders);
        if (folders.isEmpty()) {
            return cli::usageError("search", QStringLiteral("no replay folder is set; give --folder DIR"));
        }
        if (!cli::updateCatalogue("search", catalogue, folders)) {
            return cli::kExitFailed;
        }
    } else if (!catalogue.isOpen()) {
        std::fprintf(stderr, "kesta-cli search: cannot open the catalogue: %s\n",
                     catalogue.message().toLocal8Bit().constData());
        return cli::kExitFailed;
    }
    const QVector<library::ReplayFacts> rows = catalogue.all();
    // The words are joined with single spaces into one query. search returns indices into rows,
    // which is why rows stays alive through the loop.
    for (const int r : library::search(rows, words.join(QLatin1Char(' ')), hideDuplicates)) {
        const library::ReplayFacts& f = rows[r];
        if (json) {
            cli::printLine(QString::fromUtf8(QJsonDocument(toJson(f)).toJson(QJsonDocument::Compact)));
        } else if (f.valid) {
            cli::printLine(QStringList{f.path, f.date().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                       f.lengthText(), f.mapName, f.playersText()}
                               .join(QLatin1Char('\t')));
        } else {
            cli::printLine(f.path + QLatin1Char('\t') + f.reason);
        }
    }
    return cli::kExitOk;
}

} // namespace

KESTA_CLI_COMMAND("search", "print the replays of the library that a query finds", runSearch);
