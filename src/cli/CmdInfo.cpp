// kesta-cli info: the facts of each replay, as readable text or as one JSON object per line.
#include "CliText.h"
#include "Command.h"
#include "GameDetails.h"
#include "Naming.h"
#include "ReplayText.h"
#include "SummaryRows.h"
#include "Wc3Info.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>

namespace {

// Gives the index in info.slots whose record is the player's own slot record, compared by pointer.
// Returns -1 for a player without a slot record or with one outside the first slotCount slots.
int slotIndexOf(const Wc3Info& info, const PlayerRecord& p) {
    for (int k = 0; k < info.slotCount; ++k) {
        if (p.slot && info.slots[k].record == p.slot) {
            return k;
        }
    }
    return -1;
}

// Each entry becomes an object with its id as Latin-1, its name as UTF-8 and its time under the
// key "ms".
QJsonArray buildList(const std::vector<replay::BuildEntry>& entries) {
    QJsonArray list;
    for (const replay::BuildEntry& e : entries) {
        list.append(QJsonObject{{"id", QString::fromLatin1(e.id)},
                                {"name", QString::fromUtf8(e.name)},
                                {"ms", static_cast<qint64>(e.time)}});
    }
    return list;
}

// The skills of a hero in learning order, each once with its level.
QJsonArray skillList(const replay::HeroDetail& hero) {
    QJsonArray skills;
    // Marks skills already listed, so learned {0, 1, 0, 2} gives skills 0, 1, 2 in that order,
    // each with its level from skillLevels. Each learned value must lie in 0 to 3, because it
    // indexes both this array and table.skills.
    bool listed[4] = {};
    const replay::HeroSkills& table = replay::heroSkills(hero.hero);
    for (const int s : hero.learned) {
        if (!listed[s]) {
            listed[s] = true;
            skills.append(QJsonObject{{"id", QString::fromLatin1(table.skills[s].id)},
                                      {"name", QString::fromUtf8(table.skills[s].name)},
                                      {"level", hero.skillLevels[s]}});
        }
    }
    return skills;
}

// Adds "heroDetails" and "build" to a player's object. "build" holds the counts keyed by id, plus
// the build order and the cancelled builds, both as buildList arrays.
void addDetails(QJsonObject& j, const replay::PlayerDetails& details) {
    QJsonArray heroes;
    for (const replay::HeroDetail& hero : details.heroes) {
        heroes.append(QJsonObject{{"id", QString::fromLatin1(replay::heroId(hero.hero))},
                                  {"name", QString::fromUtf8(replay::heroName(hero.hero))},
                                  {"level", hero.level},
                                  {"skills", skillList(hero)},
                                  {"retrainings", hero.retrainings}});
    }
    j["heroDetails"] = heroes;
    QJsonObject counts;
    for (const auto& [id, count] : details.counts) {
        counts[QString::fromLatin1(id.c_str())] = count;
    }
    j["build"] = QJsonObject{
        {"counts", counts}, {"order", buildList(details.build)}, {"cancelled", buildList(details.cancelled)}};
}

// Builds the object that "info --json" prints for one replay: header facts, players, slots, chat
// and the rows of the main and player views. Replay texts go through naming::replayText.
QJsonObject toJson(const QString& path, const Wc3Info& info, bool withActions, bool withDetails) {
    // Computed only when asked for: a second walk over the actions.
    const std::unique_ptr<replay::GameDetails> details =
        withDetails ? std::make_unique<replay::GameDetails>(info) : nullptr;
    QJsonObject o;
    o["path"] = path;
    o["valid"] = info.valid;
    o["reason"] = QString::fromStdString(info.refusalText());
    o["identifier"] = naming::replayText(info.identifier);
    o["versionNumber"] = static_cast<qint64>(info.versionNumber);
    o["buildNumber"] = info.buildNumber;
    o["replayLength"] = static_cast<qint64>(info.replayLength);
    o["gameTime"] = static_cast<qint64>(info.gameTime);
    o["activeTime"] = static_cast<qint64>(info.activeTime);
    o["fileTime"] = static_cast<qint64>(info.fileTime);
    o["gameName"] = naming::replayText(info.gameName);
    // strnlen bounds mapPath by its array size, so a name that fills the array without a
    // terminating NUL still ends inside it.
    o["mapPath"] = naming::replayText(info.mapPath, strnlen(info.mapPath, sizeof info.mapPath));
    o["mapName"] = naming::replayText(replay::mapName(info));
    QJsonArray gameType;
    for (int i = 0; i < 4; ++i) {
        // A null gameType gives four zeros, so the array always has four entries.
        gameType.append(info.gameType ? info.gameType[i] : 0);
    }
    o["gameType"] = gameType;
    o["playerCount"] = info.playerCount;
    o["firstTeamSize"] = info.firstTeamSize;
    o["winnerId"] = info.winnerId;
    o["loserId"] = info.loserId;

    QJsonArray players;
    for (const PlayerRecord& p : info.players) {
        // Records with playerId 0 are left out of "players", while "slots" below lists every one
        // of the first slotCount slots.
        if (p.playerId == 0) {
            continue;
        }
        QJsonObject j;
        j["playerId"] = p.playerId;
        j["recordId"] = p.recordId;
        j["name"] = naming::replayText(p.name);
        j["leaveReason"] = p.leaveReason;
        j["leaveResult"] = p.leaveResult;
        j["actionCount"] = static_cast<qint64>(p.actions.size());
        j["heroes"] = QJsonArray{p.heroes[0], p.heroes[1], p.heroes[2]};
        j["heroCount"] = p.heroCount;
        const int slot = slotIndexOf(info, p);
        // A player with no slot index gets a JSON null.
        j["slotIndex"] = slot < 0 ? QJsonValue() : QJsonValue(slot);
        if (withActions) {
            QJsonArray list;
            for (const ActionEntry& a : p.actions) {
                // Each action is a two-element array, [time, actionId], rather than an object.
                list.append(QJsonArray{static_cast<qint64>(a.time), a.actionId});
            }
            j["actionList"] = list;
        }
        if (details) {
            // details is non-null only when withDetails was given; each player's details are
            // looked up by playerId.
            addDetails(j, details->player(p.playerId));
        }
        players.append(j);
    }
    o["players"] = players;

    QJsonArray slotList;
    for (int k = 0; k < info.slotCount; ++k) {
        // Each of the first slotCount slot records is dereferenced, so every one of them must be
        // non-null.
        const SlotRecord& r = *info.slots[k].record;
        slotList.append(QJsonObject{{"playerId", r.playerId},
                                    {"slotStatus", r.slotStatus},
                                    {"computer", r.computer},
                                    {"team", r.team},
                                    {"color", r.color},
                                    {"race", r.race},
                                    {"aiLevel", r.aiLevel},
                                    {"handicap", r.handicap}});
    }
    o["slots"] = slotList;

    QJsonArray chat;
    for (const ChatEntry& c : info.chat) {
        // Every chat entry must have a non-null player, because its playerId is read here.
        chat.append(QJsonObject{{"mode", static_cast<qint64>(c.mode)},
                                {"playerId", c.player->playerId},
                                {"text", naming::replayText(c.text)},
                                {"time", static_cast<qint64>(c.time)}});
    }
    o["chat"] = chat;

    QJsonArray mainView;
    for (const view::InfoRow& r : view::mainViewRows(info)) {
        mainView.append(QJsonArray{naming::replayText(r.key), naming::replayText(r.value)});
    }
    o["mainView"] = mainView;

    QJsonArray playerView;
    for (const view::PlayerRow& r : view::playerViewRows(info)) {
        playerView.append(QJsonObject{
            {"colorImage", r.colorImage < 0 ? QString() : QString::number(r.colorImage)},
            {"name", naming::replayText(r.name)},
            {"race", naming::replayText(r.race)},
            {"raceImage", r.raceImage < 0 ? QJsonValue() : QJsonValue(QString::number(r.raceImage))},
            {"team", naming::replayText(r.team)},
            {"hcap", naming::replayText(r.hcap)},
            {"type", naming::replayText(r.type)},
            {"result", naming::replayText(r.result)},
        });
    }
    o["playerView"] = playerView;
    return o;
}

// One line of the text output, with the control characters of replay texts escaped.
void printEscaped(const QString& line) {
    // Every line of text output passes through here, so control characters in paths, names and
    // chat cannot split lines.
    cli::printLine(cli::escapeControls(line));
}

// "    Archmage 5: Water Elemental 3, Brilliance Aura 2" and "    0:32 Peasant, 1:05 Barracks, ...".
void printDetails(const replay::PlayerDetails& details) {
    // Skills are listed in table order 0 to 3, and only those with a level above 0, unlike the
    // learning order of the JSON output.
    for (const replay::HeroDetail& hero : details.heroes) {
        QStringList skills;
        const replay::HeroSkills& table = replay::heroSkills(hero.hero);
        for (int s = 0; s < 4; ++s) {
            if (hero.skillLevels[s] > 0) {
                skills << QStringLiteral("%1 %2")
                              .arg(QString::fromUtf8(table.skills[s].name))
                              .arg(hero.skillLevels[s]);
            }
        }
        printEscaped(QStringLiteral("    %1 level %2: %3")
                         .arg(QString::fromUtf8(replay::heroName(hero.hero)))
                         .arg(hero.level)
                         .arg(skills.join(QStringLiteral(", "))));
    }
    QStringList order;
    for (const replay::BuildEntry& e : details.build) {
        order << QStringLiteral("%1 %2").arg(QString::fromStdString(replay::clockText(e.time)),
                                             QString::fromUtf8(e.name));
    }
    // A player without builds gets no build line.
    if (!order.isEmpty()) {
        printEscaped(QStringLiteral("    build: ") + order.join(QStringLiteral(", ")));
    }
}

void printText(const QString& path, const Wc3Info& info, bool withActions, bool withDetails) {
    // An invalid replay gives a single line, its path plus the refusal text, and nothing more.
    printEscaped(path + (info.valid ? QString()
                                    : QStringLiteral(": not a replay this program can read (%1)")
                                          .arg(QString::fromStdString(info.refusalText()))));
    if (!info.valid) {
        return;
    }
    // Built after the validity check, so an invalid replay never costs the second walk over the
    // actions.
    const std::unique_ptr<replay::GameDetails> details =
        withDetails ? std::make_unique<replay::GameDetails>(info) : nullptr;
    for (const view::InfoRow& r : view::mainViewRows(info)) {
        // leftJustified(16) pads each key to 16 characters; a longer key is kept whole and pushes
        // its value right.
        printEscaped(QStringLiteral("  %1%2").arg(naming::replayText(r.key).leftJustified(16),
                                                  naming::replayText(r.value)));
    }
    // A negative field width in QString::arg pads on the right, so "Colour" fills 11 characters,
    // matching the widths of the rows below.
    printEscaped(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                     .arg(QStringLiteral("Colour"), -11)
                     .arg(QStringLiteral("Name"), -24)
                     .arg(QStringLiteral("Race"), -6)
                     .arg(QStringLiteral("Team"), -4)
                     .arg(QStringLiteral("HCap"), -4)
                     .arg(QStringLiteral("Type"), -9)
                     .arg(QStringLiteral("Result")));
    for (const view::PlayerRow& r : view::playerViewRows(info)) {
        const SlotRecord& slot = *r.entry->record;
        printEscaped(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                         .arg(naming::replayText(replay::colorName(slot.color, info.lobbySize)), -11)
                         .arg(naming::replayText(r.name), -24)
                         .arg(naming::replayText(r.race), -6)
                         .arg(naming::replayText(r.team), -4)
                         .arg(naming::replayText(r.hcap), -4)
                         .arg(naming::replayText(r.type), -9)
                         .arg(naming::replayText(r.result)));
        // Rows whose entry has no player get neither an actions line nor details.
        if (withActions && r.entry->player) {
            printEscaped(QStringLiteral("    %1 actions").arg(r.entry->player->actions.size()));
        }
        if (details && r.entry->player) {
            printDetails(details->player(r.entry->player->playerId));
        }
    }
    for (const ChatEntry& c : info.chat) {
        // Mode 0 prints "[All] ", mode 1 prints "[Allies] ", and any other mode prints no prefix.
        const QString prefix = c.mode == 0   ? QStringLiteral("[All] ")
                               : c.mode == 1 ? QStringLiteral("[Allies] ")
                                             : QString();
        printEscaped(QStringLiteral("  %1 %2%3: %4")
                         .arg(QString::fromStdString(replay::clockText(c.time)), prefix,
                              naming::replayText(c.player->name), naming::replayText(c.text)));
    }
}

// Options may appear anywhere among the files. Any other argument starting with "--" is a usage
// error, while one starting with a single '-' is taken as a file name.
int runInfo(const QStringList& args) {
    bool json = false, actions = false, details = false;
    QStringList files;
    for (const QString& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("usage: kesta-cli info [--json] [--actions] [--details] FILE...\n"
                        "Prints the facts of each replay: the game's settings, the players and the chat.\n"
                        "  --json     one JSON object per file, one per line\n"
                        "  --actions  add each player's actions\n"
                        "  --details  add each player's heroes (levels, skills) and build\n");
            return cli::kExitOk;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--actions") {
            actions = true;
        } else if (a == "--details") {
            details = true;
        } else if (a.startsWith("--")) {
            return cli::usageError("info", QStringLiteral("unknown option %1").arg(a));
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        return cli::usageError("info", QStringLiteral("no replay file given"));
    }
    int status = cli::kExitOk;
    for (const QString& file : files) {
        // The path is handed to Wc3Info in the local 8-bit encoding.
        const auto info = std::make_unique<Wc3Info>(file.toLocal8Bit().toStdString());
        // Only a file that cannot be opened sets the failed status; replays refused for other
        // reasons are still printed with their reason and leave the status unchanged.
        if (info->refusal == Refusal::CannotOpen) {
            std::fprintf(stderr, "kesta-cli info: cannot open %s\n", file.toLocal8Bit().constData());
            status = cli::kExitFailed;
            continue;
        }
        if (json) {
            // Compact JSON keeps each file's object on one line.
            printEscaped(QString::fromUtf8(
                QJsonDocument(toJson(file, *info, actions, details)).toJson(QJsonDocument::Compact)));
        } else {
            printText(file, *info, actions, details);
        }
    }
    return status;
}

} // namespace

KESTA_CLI_COMMAND("info", "print the facts of replays (settings, players, chat), as text or JSON", runInfo);
