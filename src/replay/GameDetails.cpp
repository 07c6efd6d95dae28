#include "GameDetails.h"

#include <algorithm>
#include <cstdio>

namespace replay {

namespace {

constexpr uint8_t kAbility = 0x10;         // an order without a target: train, research, buy, learn
constexpr uint8_t kAbilityAtPoint = 0x11;  // an order at a point: build
constexpr uint8_t kAbilityOnObject = 0x12; // an order on an object: build on a gold mine
constexpr uint8_t kRemoveFromQueue = 0x1E; // a training or research taken back from a queue

constexpr int kMaxHeroLevel = 10;
constexpr int kUltimate = 3;
constexpr int kMaxSkillLevel = 3;

// The object id of an order, read back to front as the game stores it; false unless all four are
// letters or digits (numeric order ids are not objects).
bool objectId(const uint8_t* stored, char (&id)[5]) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = stored[3 - i];
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) {
            return false;
        }
        id[i] = static_cast<char>(c);
    }
    id[4] = 0;
    return true;
}

// Whether a hero with `points` skill points spent may raise skill `skill` from level `current`: a
// skill has three levels, the ultimate one, and no hero passes level 10. (When the hero earned the
// point is not in the replay, so a learning order is taken as it came.)
bool mayLearn(int points, int skill, int current) {
    if (points >= kMaxHeroLevel) {
        return false;
    }
    return current < (skill == kUltimate ? 1 : kMaxSkillLevel);
}

} // namespace

GameDetails::HeroLog& GameDetails::hero(PlayerLog& log, int index, uint32_t time) {
    for (HeroLog& h : log.heroes) {
        if (h.hero == index) {
            h.firstSeen = std::min(h.firstSeen, time);
            return h;
        }
    }
    log.heroes.push_back(HeroLog{index, time, {}});
    return log.heroes.back();
}

GameDetails::GameDetails(const Wc3Info& replay) {
    if (replay.valid) {
        replay.visitActions(*this);
    }
    finish();
}

void GameDetails::timeSlot(uint32_t) {
    flushSlot();
}

void GameDetails::action(const ActionEvent& e) {
    if (e.player && (e.actionId == kAbility || e.actionId == kAbilityAtPoint ||
                     e.actionId == kAbilityOnObject || e.actionId == kRemoveFromQueue)) {
        m_slot.push_back({e.player->playerId, e.gameTime, e.actionId, e.operands, e.operandSize});
    }
}

void GameDetails::takeBack() {
    m_slot.clear();
}

void GameDetails::flushSlot() {
    for (const Pending& p : m_slot) {
        add(p.playerId, p.time, p.actionId, p.operands, p.size);
    }
    m_slot.clear();
}

void GameDetails::add(int playerId, uint32_t time, uint8_t actionId, const uint8_t* operands, size_t size) {
    if (playerId < 1 || playerId > kMaxPlayers || !operands) {
        return;
    }
    PlayerLog& log = m_logs[playerId - 1];
    PlayerDetails& details = m_players[playerId - 1];
    char id[5];
    if ((actionId == kAbility || actionId == kAbilityAtPoint || actionId == kAbilityOnObject) && size >= 6) {
        if (!objectId(operands + 2, id)) {
            return;
        }
        if (actionId == kAbility) {
            if (const SkillOwner owner = skillOwner(id); owner.hero >= 0) {
                hero(log, owner.hero, time).learns.push_back({time, owner.skill});
                return;
            }
            if (const int h = heroIndexOf(id); h >= 0) {
                hero(log, h, time); // dates the hero; it is listed once it learns a skill
                return;
            }
        }
        if (const GameObject* object = findObject(id)) {
            BuildEntry entry;
            std::copy(std::begin(id), std::end(id), entry.id);
            entry.kind = object->kind;
            entry.name = object->name;
            entry.time = time;
            details.build.push_back(entry);
            if (std::string_view(id) == "tret") {
                log.tomes.push_back(time);
            }
        }
    } else if (actionId == kRemoveFromQueue && size >= 5) {
        if (!objectId(operands + 1, id)) {
            return;
        }
        // The queue gives back the latest order of that kind.
        for (auto it = details.build.rbegin(); it != details.build.rend(); ++it) {
            if (std::string_view(it->id) == id) {
                details.cancelled.push_back(*it);
                details.build.erase(std::next(it).base());
                break;
            }
        }
    }
}

void GameDetails::finish() {
    flushSlot();
    for (int p = 0; p < kMaxPlayers; ++p) {
        PlayerLog& log = m_logs[p];
        PlayerDetails& details = m_players[p];
        details.counts.clear();
        for (const BuildEntry& entry : details.build) {
            ++details.counts[entry.id];
        }

        // Each tome resets the first hero seen relearning in a burst after it was bought.
        std::vector<std::vector<bool>> resets(log.heroes.size());
        for (size_t h = 0; h < log.heroes.size(); ++h) {
            resets[h].assign(log.heroes[h].learns.size(), false);
        }
        std::vector<size_t> after(log.heroes.size(), 0); // learns before this index are settled
        for (const uint32_t tome : log.tomes) {
            size_t bestHero = 0, bestIndex = 0;
            uint32_t bestTime = UINT32_MAX;
            for (size_t h = 0; h < log.heroes.size(); ++h) {
                const std::vector<Learn>& learns = log.heroes[h].learns;
                for (size_t i = std::max<size_t>(after[h], kRetrainBurst); i < learns.size(); ++i) {
                    const uint32_t t = learns[i].time;
                    if (t < tome) {
                        continue;
                    }
                    if (t - tome > kRetrainWindowMs || t >= bestTime) {
                        break;
                    }
                    size_t burst = 1;
                    while (i + burst < learns.size() && learns[i + burst].time - t <= kRetrainBurstMs) {
                        ++burst;
                    }
                    if (burst >= static_cast<size_t>(kRetrainBurst)) {
                        bestHero = h;
                        bestIndex = i;
                        bestTime = t;
                        break;
                    }
                }
            }
            if (bestTime != UINT32_MAX) {
                resets[bestHero][bestIndex] = true;
                after[bestHero] = bestIndex + 1;
            }
        }

        details.heroes.clear();
        for (size_t h = 0; h < log.heroes.size(); ++h) {
            const HeroLog& source = log.heroes[h];
            if (source.learns.empty()) {
                continue; // an order at the altar that no skill shows came to anything
            }
            HeroDetail hero;
            hero.hero = source.hero;
            hero.firstSeen = source.firstSeen;
            int points = 0, peak = 0;
            for (size_t i = 0; i < source.learns.size(); ++i) {
                if (resets[h][i]) {
                    peak = std::max(peak, points);
                    points = 0;
                    std::fill(std::begin(hero.skillLevels), std::end(hero.skillLevels), 0);
                    hero.learned.clear();
                    ++hero.retrainings;
                }
                const int skill = source.learns[i].skill;
                if (mayLearn(points, skill, hero.skillLevels[skill])) {
                    ++hero.skillLevels[skill];
                    ++points;
                    hero.learned.push_back(skill);
                }
            }
            hero.level = std::max(peak, points);
            details.heroes.push_back(std::move(hero));
        }
        std::stable_sort(details.heroes.begin(), details.heroes.end(),
                         [](const HeroDetail& a, const HeroDetail& b) { return a.firstSeen < b.firstSeen; });
    }
}

const PlayerDetails& GameDetails::player(int id) const {
    static const PlayerDetails kNone;
    return id >= 1 && id <= kMaxPlayers ? m_players[id - 1] : kNone;
}

std::string clockText(uint32_t ms) {
    const uint32_t seconds = ms / 1000;
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

} // namespace replay
