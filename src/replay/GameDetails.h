// What happened in a game beyond the counts: each player's heroes with their levels and skills, and
// each player's build (units trained, buildings started, upgrades researched, items bought).
//
// Fed one action at a time by the record walk (ActionEvent), in the order of the stream; finish()
// settles what needs the whole game (retraining, the legal levels), after which the results are read.
#pragma once

#include "GameData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace replay {

// One action of the stream as the analysis sees it.
struct ActionEvent {
    int playerId = 0;                  // 1..24
    uint32_t time = 0;                 // game time (ms) of the time slot that carried it
    uint8_t actionId = 0;              // in the numbering of 1.14b to 2.0.1
    const uint8_t* operands = nullptr; // the bytes after the id
    size_t size = 0;                   // how many
};

struct HeroDetail {
    int hero = -1;            // hero index (heroId/heroName)
    uint32_t firstSeen = 0;   // ms: its training order or its first skill, whichever came first
    int level = 0;            // the highest level its skills show (one skill point a level)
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
    int cancelled = 0;                 // orders taken back from a queue
};

class GameDetails {
public:
    // Player ids 1..24.
    static constexpr int kMaxPlayers = 24;

    void add(const ActionEvent& event);
    // Settles heroes' retraining and levels. Call once after the last add().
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
        bool trained = false;
        std::vector<Learn> learns;
    };
    struct PlayerLog {
        std::vector<HeroLog> heroes;
        std::vector<uint32_t> tomes; // times a Tome of Retraining was bought
    };
    HeroLog& hero(PlayerLog& log, int index, uint32_t time);

    std::array<PlayerLog, kMaxPlayers> m_logs;
    std::array<PlayerDetails, kMaxPlayers> m_players;
};

// "m:ss" of a game time in ms (minutes are not wrapped into hours).
std::string clockText(uint32_t ms);

} // namespace replay
