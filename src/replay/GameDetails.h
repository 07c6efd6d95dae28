// What happened in a game beyond the counts: each player's heroes with their levels and skills, and
// each player's build (units trained, buildings started, upgrades researched, items bought).
//
// Computed when asked for, by walking a parsed replay's actions again (GameDetails(replay)), so the
// plain parse pays nothing for it. As an ActionVisitor it can also be handed to the parse; then
// finish() settles what needs the whole game (which hero a Tome of Retraining reset) before the results
// are read.
#pragma once

#include "GameData.h"
#include "Wc3Info.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace replay {

struct HeroDetail {
    int hero = -1;            // hero index (heroId/heroName)
    uint32_t firstSeen = 0;   // ms: its training order or its first skill, whichever came first
    int level = 0;            // skill points spent (one a level); the most before or after a retraining
    int skillLevels[4] = {};  // the level of each of its four skills (after its last retraining)
    std::vector<int> learned; // skill indices (0..3) in learning order, since the last retraining
    int retrainings = 0;      // Tomes of Retraining that reset it
};

struct BuildEntry {
    char id[5] = {}; // four letters as they read ("hfoo") and a zero
    ObjectKind kind = ObjectKind::Unit;
    const char* name = "";
    uint32_t time = 0; // ms
};

struct PlayerDetails {
    std::vector<HeroDetail> heroes;    // in order of first appearance
    std::vector<BuildEntry> build;     // in order, without the orders taken back from a queue
    std::map<std::string, int> counts; // id to how many of `build` carry it
    std::vector<BuildEntry> cancelled; // orders taken back from a queue, as they were given
};

class GameDetails : public ActionVisitor {
public:
    // Player ids 1..24.
    static constexpr int kMaxPlayers = 24;

    GameDetails() = default;
    // The details of a parsed replay (nothing for a refused one), finished.
    explicit GameDetails(const Wc3Info& replay);

    // The visitor: a time slot's actions are kept back until the next slot begins, so that a slot
    // the reader takes back leaves nothing behind.
    void timeSlot(uint32_t gameTime) override;
    void action(const ActionEvent& event) override;
    void takeBack() override;
    // Settles retraining, skill levels and counts. Call once after the walk.
    void finish();

    const PlayerDetails& player(int id) const;

    // A Tome of Retraining resets the hero that relearns at least this many skills within
    // kRetrainBurstMs, starting no later than kRetrainWindowMs after the tome was bought.
    static constexpr int kRetrainBurst = 3;
    static constexpr uint32_t kRetrainBurstMs = 20000;
    static constexpr uint32_t kRetrainWindowMs = 180000;

private:
    struct Learn {
        uint32_t time;
        int skill;
    };
    struct HeroLog {
        int hero = -1;
        uint32_t firstSeen = 0;
        std::vector<Learn> learns;
    };
    struct PlayerLog {
        std::vector<HeroLog> heroes;
        std::vector<uint32_t> tomes; // times a Tome of Retraining was bought
    };
    HeroLog& hero(PlayerLog& log, int index, uint32_t time);
    void add(int playerId, uint32_t time, uint8_t actionId, const uint8_t* operands, size_t size);
    void flushSlot();

    struct Pending {
        int playerId;
        uint32_t time;
        uint8_t actionId;
        const uint8_t* operands;
        size_t size;
    };
    std::vector<Pending> m_slot; // the current time slot's actions that matter here

    std::array<PlayerLog, kMaxPlayers> m_logs;
    std::array<PlayerDetails, kMaxPlayers> m_players;
};

// "m:ss" of a game time in ms (minutes are not wrapped into hours).
std::string clockText(uint32_t ms);

} // namespace replay
