// The analysis of the actions: what counts towards a player's actions (the selection rule), pause
// and resume, the heroes a player trains and the race a random player turns out to play; and the
// taking back of a time slot that the end of the data cut. Internal to the replay reader.
#pragma once

#include "ActionTable.h"
#include "ByteReader.h"
#include "Wc3Info.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace replay {

// Hero ids as the bytes stand in the data (the game stores the four letters back to front); the
// index in this list is the hero's index in PlayerRecord::heroes.
int heroIndex(const uint8_t* id);

// The selection rule: a selection of mode 1 right after one of mode 2 (within a time slot) only
// completes that one and does not count. Every other action counts as its table says.
class CountRule {
public:
    void beginSlot() { m_lastSelectionMode = -1; }
    bool counts(const ActionShape& shape, ByteReader operands) {
        if (shape.id != +ActionId::Select) {
            return shape.counted;
        }
        const int mode = operands.u8();
        const bool counted = !(mode == 1 && m_lastSelectionMode == 2);
        m_lastSelectionMode = mode;
        return counted && shape.counted;
    }

private:
    int m_lastSelectionMode = -1;
};

class ActionAnalysis {
public:
    ActionAnalysis(ReplayState& state, ActionVisitor* visitor) : m_state(state), m_visitor(visitor) {}

    void beginSlot();
    // The player's command block begins (so the slot can take back what it adds).
    void touch(int index, const PlayerRecord& p) {
        if (m_touched[index] != m_stamp) {
            m_touched[index] = m_stamp;
            m_saved[index].actions = p.actions.size();
            std::copy(std::begin(p.heroes), std::end(p.heroes), m_saved[index].heroes);
            m_saved[index].heroCount = p.heroCount;
        }
    }
    void action(PlayerRecord& player, const ActionShape& shape, const ByteReader& operands, long size) {
        bool counted = shape.counted;
        if (shape.special) {
            counted = m_rule.counts(shape, operands);
            special(player, shape, operands);
        }
        if (counted) {
            addAction(player, shape.id);
        }
        if (m_visitor) {
            m_visitor->action(ActionEvent{&player, m_state.gameTime, shape.id, operands.pos(),
                                          static_cast<size_t>(size), counted});
        }
    }
    void takeBack();

private:
    void special(PlayerRecord& player, const ActionShape& shape, ByteReader operands);
    void addAction(PlayerRecord& player, uint8_t id) {
        if (player.actions.capacity() == 0) {
            // About five actions a second for the replay's length saves most of the regrowing.
            player.actions.reserve(std::min<size_t>(m_state.replayLength / 200 + 16, size_t{1} << 20));
        }
        player.actions.push_back(ActionEntry{m_state.gameTime, id});
    }

    struct Saved {
        size_t actions = 0;
        int32_t heroes[3] = {};
        int32_t heroCount = 0;
    };

    ReplayState& m_state;
    ActionVisitor* m_visitor;
    CountRule m_rule;
    // What the current time slot changed: players are saved the first time the slot touches them
    // (marked by the slot's stamp).
    uint32_t m_stamp = 0;
    uint32_t m_gameTime = 0, m_activeTime = 0;
    int32_t m_paused = 0;
    uint32_t m_touched[ReplayState::kMaxPlayers] = {};
    Saved m_saved[ReplayState::kMaxPlayers];
    std::vector<std::pair<uint8_t*, uint8_t>> m_races;
};

} // namespace replay
