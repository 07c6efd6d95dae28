/*
 * Carries out the special actions and the saving and taking back of a time slot. beginSlot
 * snapshots game time, active time and pause flag and clears the race log. special sets pause, a
 * random player's race bits and the hero list. takeBack restores the snapshot, every player that
 * touch saved during the slot, and the logged race bytes. beginSlot must come before a slot's
 * touch and action calls.
 */
#include "Actions.h"

#include <algorithm>
#include <cstring>

namespace replay {

namespace {

// The first units of each race, as the bytes stand in the data, and the race bit each one tells.
const uint8_t kRaceUnits[4][4] = {
    {'a', 'e', 'p', 'h'}, {'o', 'e', 'p', 'o'}, {'p', 's', 'w', 'e'}, {'o', 'c', 'a', 'u'}};
const uint8_t kRaceBits[4] = {0x01, 0x02, 0x04, 0x08};
constexpr uint8_t kRandomRace = 0x20;
// A race counts as random only while its low six bits equal kRandomRace exactly: 0x20 | 0x01 gives
// 0x21, which no longer matches, so only the first recognised unit sets a bit.
constexpr uint8_t kRaceMask = 0x3F;

const char kHeroIds[24][5] = {"nrbN", "nitN", "tsbN", "hlpN", "mbpN", "sgnN", "gmaH", "gkmH",
                              "lapH", "mlbH", "rafO", "albO", "hctO", "dhsO", "lrcU", "aedU",
                              "cilU", "erdU", "medE", "eekE", "oomE", "rawE", "claN", "rifN"};

// Flags of the ability action.
constexpr uint16_t kQueuedTrainOrBuild = 0x0002;
constexpr uint16_t kTrainHero = 0x0004;

} // namespace

// Compares the first four bytes at id with each list entry in turn; -1 when none matches.
int heroIndex(const uint8_t* id) {
    for (int i = 0; i < 24; ++i) {
        if (std::memcmp(id, kHeroIds[i], 4) == 0) {
            return i;
        }
    }
    return -1;
}

void ActionAnalysis::beginSlot() {
    // A new stamp makes every earlier touch mark stale without clearing m_touched.
    ++m_stamp;
    m_gameTime = m_state.gameTime;
    m_activeTime = m_state.activeTime;
    m_paused = m_state.paused;
    m_races.clear();
    m_rule.beginSlot();
}

void ActionAnalysis::takeBack() {
    m_state.gameTime = m_gameTime;
    m_state.activeTime = m_activeTime;
    m_state.paused = m_paused;
    for (int i = 0; i < ReplayState::kMaxPlayers; ++i) {
        if (m_touched[i] == m_stamp) {
            PlayerRecord& p = m_state.players[i];
            p.actions.resize(m_saved[i].actions);
            std::copy(std::begin(m_saved[i].heroes), std::end(m_saved[i].heroes), p.heroes);
            p.heroCount = m_saved[i].heroCount;
        }
    }
    // Restored newest first, so when one race byte was logged twice, its oldest value is written
    // last.
    std::for_each(m_races.rbegin(), m_races.rend(), [](const auto& saved) { *saved.first = saved.second; });
    if (m_visitor) {
        m_visitor->takeBack();
    }
}

void ActionAnalysis::special(PlayerRecord& player, const ActionShape& shape, ByteReader operands) {
    switch (static_cast<ActionId>(shape.id)) {
    case ActionId::Pause:
        m_state.paused = 1;
        break;
    case ActionId::Resume:
        m_state.paused = 0;
        break;
    case ActionId::Ability: {
        const uint16_t flags = operands.u16();
        const uint8_t* object = operands.bytes(4);
        // Null also when u16 already failed, since a failed reader stands at its end.
        if (!object) {
            break;
        }
        SlotRecord* slot = player.slot;
        if ((flags & kQueuedTrainOrBuild) && slot && (slot->race & kRaceMask) == kRandomRace) {
            for (int i = 0; i < 4; ++i) {
                if (std::memcmp(object, kRaceUnits[i], 4) == 0) {
                    m_races.emplace_back(&slot->race, slot->race);
                    slot->race |= kRaceBits[i];
                    break;
                }
            }
        }
        if (flags & kTrainHero) {
            const int hero = heroIndex(object);
            // At most three distinct heroes are kept; a repeat or a fourth hero is ignored.
            if (hero >= 0 && player.heroCount < 3 &&
                std::find(player.heroes, player.heroes + player.heroCount, hero) ==
                    player.heroes + player.heroCount) {
                player.heroes[player.heroCount++] = hero;
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace replay
