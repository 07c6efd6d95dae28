// Every real replay of the shared corpus is read (under the sanitizers in CI), and what is read
// agrees with a second, independent parser's report of the same file.
#include "Wc3Info.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace {

QString corpus() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QString(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

QStringList corpusReplays() {
    return QDir(corpus() + "/replays").entryList(QDir::Files, QDir::Name);
}

QJsonObject peerReport(const QString& name) {
    QFile f(corpus() + "/peer/" + name + ".json");
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

std::string path(const QString& name) {
    return (corpus() + "/replays/" + name).toStdString();
}

// Files the peer parser reads wrongly, with the reason.
const std::set<QString> kPeerWrong = {
    // Version 10100 with the older metadata records: the peer picks the action numbering by the
    // metadata kind alone and loses its way at the first renumbered action.
    "w3gjs__3766547431_Rici_Kol9ni4_Concealed_Hill.w3g",
};

// Players whose first hero-training action names a hero the peer does not list, because the order was
// cancelled and another hero trained (the peer lists only heroes that learnt skills).
const std::set<std::pair<QString, int>> kFirstHeroCancelled = {
    {"w3gjs__LastReplay.w3g", 2}, // an Archmage ordered, then a Mountain King trained
};

} // namespace

TEST(CorpusReplay, EveryReplayIsReadAndOnlyThe102FileIsRefused) {
    const QStringList files = corpusReplays();
    ASSERT_GE(files.size(), 100) << "corpus not found at " << corpus().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Wc3Info info(path(name));
        if (name == "gowc3__test_102.w3g") {
            EXPECT_FALSE(info.valid); // build 4531, older than the first accepted build
            continue;
        }
        ASSERT_TRUE(info.valid);
        EXPECT_TRUE(info.complete);
        // Every command block of every time slot closes exactly at its length.
        EXPECT_EQ(info.irregularBlocks, 0);
        EXPECT_GT(info.slotCount, 0);
        EXPECT_NE(info.mapPath[0], 0);
    }
}

TEST(CorpusReplay, SlotsNamesChatAndHeroesAgreeWithThePeerParser) {
    int compared = 0;
    for (const QString& name : corpusReplays()) {
        const QJsonObject peer = peerReport(name);
        if (peer.isEmpty() || !peer.value("ok").toBool() || kPeerWrong.count(name)) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        Wc3Info info(path(name));
        ASSERT_TRUE(info.valid);
        ++compared;

        // Slots, in file order.
        const QJsonArray slotList = peer.value("slots").toArray();
        ASSERT_EQ(info.slotCount, slotList.size());
        for (int k = 0; k < slotList.size(); ++k) {
            const QJsonObject s = slotList[k].toObject();
            const SlotRecord& r = *info.slots[k].record;
            SCOPED_TRACE(k);
            // The peer lists computer slots as player 0.
            if (r.computer == 0) {
                EXPECT_EQ(r.playerId, s.value("playerId").toInt());
            }
            EXPECT_EQ(r.team, s.value("team").toInt());
            EXPECT_EQ(r.color, s.value("color").toInt());
            EXPECT_EQ(r.computer, s.value("computer").toInt());
            EXPECT_EQ(r.aiLevel, s.value("aiStrength").toInt());
            EXPECT_EQ(r.handicap, s.value("handicap").toInt());
            // The stored race, plus at most the one race bit the action analysis found for a random slot.
            const int stored = s.value("raceFlag").toString().toInt(nullptr, 16);
            if ((stored & 0x20) && (stored & 0x0F) == 0) {
                EXPECT_EQ(r.race & 0xF0, stored & 0xF0);
                const int detected = r.race & 0x0F;
                EXPECT_TRUE(detected == 0 || (detected & (detected - 1)) == 0);
            } else {
                EXPECT_EQ(r.race, stored);
            }
        }

        // Player names (the metadata's full tags where the peer has them).
        std::map<int, QString> tags;
        for (const auto& v : peer.value("reforgedPlayers").toArray()) {
            tags[v.toObject().value("id").toInt()] = v.toObject().value("name").toString();
        }
        for (const auto& v : peer.value("playerRecords").toArray()) {
            const QJsonObject p = v.toObject();
            const int id = p.value("id").toInt();
            ASSERT_GE(id, 1);
            ASSERT_LE(id, info.lobbySize);
            const QString ours = QString::fromUtf8(info.players[id - 1].name);
            const QString theirs = p.value("name").toString();
            // A tag cut in its player record is restored here from the lobby metadata; the peer shows
            // the cut name (ending in a broken character).
            QString cut = theirs;
            cut.remove(QChar(0xFFFD));
            const bool restored = ours.size() > cut.size() && ours.startsWith(cut) && ours.contains('#');
            EXPECT_TRUE(ours == theirs || restored)
                << id << " " << ours.toStdString() << " / " << theirs.toStdString();
        }

        // Chat, in file order.
        const QJsonArray chat = peer.value("chat").toArray();
        ASSERT_EQ(static_cast<qsizetype>(info.chat.size()), chat.size());
        for (int i = 0; i < chat.size(); ++i) {
            const QJsonObject c = chat[i].toObject();
            EXPECT_EQ(info.chat[i].player->playerId, c.value("playerId").toInt());
            // A message may start with a byte order mark, which the JSON reader drops.
            const QChar bom(0xFEFF);
            EXPECT_EQ(QString::fromUtf8(info.chat[i].text).remove(bom),
                      c.value("message").toString().remove(bom))
                << i;
        }

        // Heroes come only from hero-training actions here, while the peer infers them from the skills
        // learnt (so a hero ordered and cancelled, or one of a custom map, may be listed here only). The
        // first hero a player trains in a melee game is always among the peer's heroes.
        for (const auto& v : peer.value("players").toArray()) {
            const QJsonObject p = v.toObject();
            const int id = p.value("id").toInt();
            if (id < 1 || id > info.lobbySize) {
                continue;
            }
            static const char* const ids[] = {"Nbrn", "Ntin", "Nbst", "Nplh", "Npbm", "Nngs", "Hamg", "Hmkg",
                                              "Hpal", "Hblm", "Ofar", "Obla", "Otch", "Oshd", "Ucrl", "Udea",
                                              "Ulic", "Udre", "Edem", "Ekee", "Emoo", "Ewar", "Nalc", "Nfir"};
            std::set<QString> theirs;
            bool melee = true;
            for (const auto& h : p.value("heroes").toArray()) {
                const QString hero = h.toObject().value("id").toString();
                theirs.insert(hero);
                melee = melee &&
                        std::any_of(std::begin(ids), std::end(ids), [&](const char* m) { return hero == m; });
            }
            const PlayerRecord& ours = info.players[id - 1];
            if (theirs.empty() || !melee || kFirstHeroCancelled.count({name, id})) {
                continue;
            }
            for (int h = 0; h < std::min(ours.heroCount, 1); ++h) {
                EXPECT_TRUE(theirs.count(ids[ours.heroes[h]]))
                    << "player " << id << " hero " << ids[ours.heroes[h]];
            }
        }
    }
    EXPECT_GE(compared, 90);
}

// Each player's counted actions agree with the peer's actions per minute summed over the game (the
// peer counts a player's commands the same way: selection events the game writes by itself and the
// completion of a selection are not commands).
TEST(CorpusReplay, CountedActionsAgreeWithThePeersActionsPerMinute) {
    int compared = 0;
    for (const QString& name : corpusReplays()) {
        const QJsonObject peer = peerReport(name);
        if (peer.isEmpty() || !peer.value("ok").toBool()) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const auto info = std::make_unique<Wc3Info>(path(name));
        ASSERT_TRUE(info->valid);
        for (const auto& v : peer.value("players").toArray()) {
            const QJsonObject p = v.toObject();
            const int id = p.value("id").toInt();
            if (id == 0) {
                continue; // a computer slot: it has no player record and no commands in either report
            }
            ASSERT_TRUE(id >= 1 && id <= Wc3Info::kMaxPlayers);
            double theirs = 0;
            for (const auto& minute : p.value("actionsPerMinuteTimeline").toArray()) {
                theirs += minute.toDouble();
            }
            const double ours = static_cast<double>(info->players[id - 1].actions.size());
            EXPECT_LE(std::abs(ours - theirs), 0.05 * theirs)
                << "player " << id << ": " << ours << " vs " << theirs;
            ++compared;
        }
    }
    EXPECT_GE(compared, 300);
}
