// Heroes, skills and builds of the real replays of the shared corpus agree with a second,
// independent parser's report; every difference is listed below with its reason.
#include "GameDetails.h"
#include "Wc3Info.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace {

// Compares each corpus replay's heroes and build counts, as GameDetails derives them, with the
// peer parser's JSON report, and compares chat times with Wc3Info's chat. Each hero or build that
// differs is turned into a key such as "file 2 build" and must appear in kDifferences; each listed
// key must also still be found, so the list can go neither short nor stale. Files without a
// report, with "ok" false or in kPeerWrong are skipped. At least 98% of heroes and of players'
// counts must agree.
QString corpus() {
    // An unset or empty variable falls back to the folder compiled in.
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QString(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

QJsonObject peerReport(const QString& name) {
    QFile f(corpus() + "/peer/" + name + ".json");
    // A missing report gives an empty object, which the tests treat as a file to skip; unparsable
    // JSON also ends as an empty object.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Files the peer reads wrongly as a whole (see CorpusReplayTest).
const std::set<QString> kPeerWrong = {
    "w3gjs__3766547431_Rici_Kol9ni4_Concealed_Hill.w3g",
};

// A hero as compared: its id, level and skill levels keyed by the skill's index.
struct HeroFacts {
    int level = 0;
    // Skill index to level; on the peer's side several abilities landing on one index are added
    // together.
    std::map<int, int> skills;
    // The defaulted equality compares the level and the whole map, so a skill present on one side
    // only makes two heroes differ.
    bool operator==(const HeroFacts&) const = default;
};

// For level 3 with skills 0:2 and 2:1 this gives "level 3 { 0:2 2:1 }", the form shown in a
// failure message.
std::string describe(const HeroFacts& h) {
    std::string s = "level " + std::to_string(h.level) + " {";
    for (const auto& [skill, level] : h.skills) {
        s += " " + std::to_string(skill) + ":" + std::to_string(level);
    }
    return s + " }";
}

struct Difference {
    const char* file;
    int playerId;
    const char* what; // the hero id, or "build"
    const char* reason;
};

// Every hero or build that differs from the peer's, with the reason.
const Difference kDifferences[] = {
    {"w3bigdata__Stackedgame.w3g", 5, "Hamg",
     "a Tome of Retraining bought at 13:54 and the skills relearnt at 14:15: the peer starts the "
     "relearning with a Brilliance Aura learnt at 13:16, before the tome was bought, and so keeps it"},
    {"w3gimpl__616264966_Fish_KraV_LunaStyle_tomrentrag_2687_Dodo_kevinkuranyi_21312_introduction_11659_"
     "CaSpeND_Ekrezems_Maze.w3g",
     2, "build", "Sundering Blades (Rhsb), an upgrade the peer's table does not know"},
    {"w3gjs__retrainingissues.w3g", 2, "build",
     "Sundering Blades (Rhsb), an upgrade the peer's table does not know"},
};

} // namespace

TEST(CorpusDetails, HeroesAndBuildsAgreeWithThePeerParser) {
    const QStringList files = QDir(corpus() + "/replays").entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 100) << "corpus not found at " << corpus().toStdString();
    int heroes = 0, heroesEqual = 0, players = 0, playersEqual = 0, playersWithoutCancel = 0;
    std::set<std::string> found, listed;
    // Listed keys are built in the same "file id what" form as the keys found below, so set
    // lookups match them.
    for (const Difference& d : kDifferences) {
        listed.insert(std::string(d.file) + " " + std::to_string(d.playerId) + " " + d.what);
    }
    for (const QString& name : files) {
        const QJsonObject peer = peerReport(name);
        if (peer.isEmpty() || !peer.value("ok").toBool() || kPeerWrong.count(name)) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        Wc3Info info((corpus() + "/replays/" + name).toStdString());
        // ASSERT ends the whole test at the first file the reader refuses.
        ASSERT_TRUE(info.valid);
        const replay::GameDetails details(info);
        for (const auto& v : peer.value("players").toArray()) {
            const QJsonObject p = v.toObject();
            const int id = p.value("id").toInt();
            // Only ids from 1 to the lobby size are looked up in the details; other ids in the
            // report are not compared.
            if (id < 1 || id > info.lobbySize) {
                continue;
            }
            const replay::PlayerDetails& ours = details.player(id);

            std::map<std::string, HeroFacts> theirHeroes, ourHeroes;
            for (const auto& h : p.value("heroes").toArray()) {
                const QJsonObject hero = h.toObject();
                if (!hero.contains("id")) {
                    // The peer gathers skills of no hero in the table (a custom map's own heroes)
                    // under a hero without id: not a hero of the game.
                    continue;
                }
                HeroFacts facts;
                facts.level = hero.value("level").toInt();
                const QJsonObject abilities = hero.value("abilities").toObject();
                for (auto it = abilities.begin(); it != abilities.end(); ++it) {
                    // Each of the peer's ability keys is mapped to its skill index and the levels
                    // are summed, e.g. two keys on index 1 at levels 1 and 2 give 1:3.
                    const replay::SkillOwner owner = replay::skillOwner(it.key().toStdString());
                    facts.skills[owner.skill] += it.value().toInt();
                }
                theirHeroes[hero.value("id").toString().toStdString()] = facts;
            }
            for (const replay::HeroDetail& hero : ours.heroes) {
                HeroFacts facts;
                facts.level = hero.level;
                // Four skill slots; unlearnt ones (level 0) stay out of the map, because the
                // peer's map only holds abilities it lists.
                for (int s = 0; s < 4; ++s) {
                    if (hero.skillLevels[s] > 0) {
                        facts.skills[s] = hero.skillLevels[s];
                    }
                }
                // Keyed by the hero id that heroSkills gives, so it lines up with the peer's "id"
                // strings.
                ourHeroes[replay::heroSkills(hero.hero).heroId] = facts;
            }
            // The union of both sides' heroes, so a hero present on one side only is counted and
            // reported too.
            std::set<std::string> all;
            for (const auto& [h, f] : theirHeroes) {
                all.insert(h);
            }
            for (const auto& [h, f] : ourHeroes) {
                all.insert(h);
            }
            for (const std::string& h : all) {
                ++heroes;
                const bool both = theirHeroes.count(h) && ourHeroes.count(h);
                if (both && theirHeroes[h] == ourHeroes[h]) {
                    ++heroesEqual;
                } else {
                    const std::string key = name.toStdString() + " " + std::to_string(id) + " " + h;
                    found.insert(key);
                    // An unlisted difference fails with both sides described, "-" standing for a
                    // side that lacks the hero.
                    EXPECT_TRUE(listed.count(key))
                        << key << ": peer " << (theirHeroes.count(h) ? describe(theirHeroes[h]) : "-")
                        << ", ours " << (ourHeroes.count(h) ? describe(ourHeroes[h]) : "-");
                }
            }

            std::map<std::string, int> theirCounts, ourCounts;
            // Units, buildings and upgrades are merged into one map; a key appearing under two
            // kinds is summed.
            for (const char* kind : {"units", "buildings", "upgrades"}) {
                const QJsonObject counts = p.value(kind).toObject();
                for (auto it = counts.begin(); it != counts.end(); ++it) {
                    theirCounts[it.key().toStdString()] += it.value().toInt();
                }
            }
            for (const auto& [object, count] : ours.counts) {
                const replay::GameObject* o = replay::findObject(object);
                // Items are left out, and so is any object findObject does not know.
                if (o && o->kind != replay::ObjectKind::Item) {
                    ourCounts[object] = count;
                }
            }
            // The peer counts the orders given, also those taken back from a queue later.
            std::map<std::string, int> ordersGiven = ourCounts;
            // E.g. 3 footmen trained and 1 cancelled gives 4 orders, matching the peer's count of
            // 4.
            for (const replay::BuildEntry& entry : ours.cancelled) {
                if (entry.kind != replay::ObjectKind::Item) {
                    ++ordersGiven[entry.id];
                }
            }
            ++players;
            // Counts players who match even without the cancelled orders; it only feeds the
            // printed summary.
            playersWithoutCancel += theirCounts == ourCounts;
            if (theirCounts == ordersGiven) {
                ++playersEqual;
            } else {
                const std::string key = name.toStdString() + " " + std::to_string(id) + " build";
                found.insert(key);
                std::string diff;
                // Each peer key whose count differs is shown as peer/ours, e.g. " hfoo 4/3".
                for (const auto& [k, c] : theirCounts) {
                    if (ordersGiven[k] != c) {
                        diff += " " + k + " " + std::to_string(c) + "/" + std::to_string(ordersGiven[k]);
                    }
                }
                // Keys only we have are shown with a peer count of 0.
                for (const auto& [k, c] : ordersGiven) {
                    if (!theirCounts.count(k)) {
                        diff += " " + k + " 0/" + std::to_string(c);
                    }
                }
                EXPECT_TRUE(listed.count(key)) << key << ": peer/ours" << diff;
            }
        }
    }
    std::cout << "heroes equal: " << heroesEqual << " of " << heroes
              << "; players' counts equal: " << playersEqual << " of " << players << " ("
              << playersWithoutCancel << " also without the orders taken back from a queue)\n";
    // Every listed difference still occurs.
    for (const std::string& key : listed) {
        // A listed difference that no longer occurs fails here, so the list is pruned when the
        // reader or the peer changes.
        EXPECT_TRUE(found.count(key)) << "listed but not found: " << key;
    }
    // Integer form of 98%: 490 equal of 500 passes (49000 >= 49000), 489 fails.
    EXPECT_GE(heroesEqual * 100, heroes * 98);
    EXPECT_GE(playersEqual * 100, players * 98);
}

TEST(CorpusDetails, ChatTimesAgreeWithThePeerParser) {
    const QStringList files = QDir(corpus() + "/replays").entryList(QDir::Files, QDir::Name);
    int compared = 0;
    for (const QString& name : files) {
        const QJsonObject peer = peerReport(name);
        if (peer.isEmpty() || !peer.value("ok").toBool() || kPeerWrong.count(name)) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        Wc3Info info((corpus() + "/replays/" + name).toStdString());
        const QJsonArray chat = peer.value("chat").toArray();
        // The counts must match before the per-index comparison, which indexes both lists.
        ASSERT_EQ(static_cast<qsizetype>(info.chat.size()), chat.size());
        for (int i = 0; i < chat.size(); ++i) {
            // The peer's timeMS is compared as unsigned milliseconds against each message's time.
            EXPECT_EQ(info.chat[i].time,
                      static_cast<uint32_t>(chat[i].toObject().value("timeMS").toInteger()))
                << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}
