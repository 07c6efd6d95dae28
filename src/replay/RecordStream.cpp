/*
 * Reads the record stream after the game start data by running the walkRecords template with one
 * of two sinks. StreamSink fills the ReplayState during the parse (clock, paused-aware active
 * time, chat, leave records and the action analysis) and passes each time slot on to an optional
 * visitor. VisitSink walks an already parsed state a second time and gives only its own clock and
 * the actions to a visitor, leaving the state untouched. Winner and loser are settled only after
 * the walk, from all the leave records together. decideNumbering runs on the stream before either
 * walk, trying command blocks under both action tables.
 */
#include "RecordStream.h"

#include "Actions.h"

#include <algorithm>
#include <vector>

namespace replay {

namespace {

// Whether the actions of one command block close exactly at its end under a table.
bool blockCloses(ByteReader block, const ActionTable& table) {
    while (!block.atEnd()) {
        // Each action is its id byte looked up in the table; a negative operand size means the
        // operands cannot be read under this table.
        const long size = operandSize(table[block.u8()], block);
        if (size < 0) {
            return false;
        }
        block.skip(static_cast<size_t>(size));
    }
    // A last skip that ran past the block leaves the reader not ok, so an action reaching beyond
    // the block means the block does not close.
    return block.ok();
}

struct LeaveRecord {
    uint8_t reason;
    uint8_t playerId;
    uint32_t result;
};

// Leave reasons and results that decide the game.
constexpr uint8_t kLeftConnection = 1;
constexpr uint32_t kResultLost = 7;
constexpr uint32_t kResultWon = 9;
constexpr uint8_t kLeftGame = 12;
constexpr uint32_t kResultLeftFirst = 1;
constexpr uint32_t kResultLeftLast = 8;

// The winner and the loser from the leave records.
void applyResults(ReplayState& s, const std::vector<LeaveRecord>& leaves) {
    // The defeat and victory codes of the later patches decide first, over the whole stream.
    for (const LeaveRecord& l : leaves) {
        // The first record that fits wins, because each side is only set while still 0. Reason and
        // result must both carry the same code.
        if (s.winnerId == 0 && l.reason == kResultWon && l.result == kResultWon) {
            s.winnerId = l.playerId;
        }
        if (s.loserId == 0 && l.reason == kResultLost && l.result == kResultLost) {
            s.loserId = l.playerId;
        }
    }
    // The second pass only fills a side the first pass left at 0. For the loser, a lost connection
    // is tried before a left game with the won code.
    for (const LeaveRecord& l : leaves) {
        if (s.winnerId == 0 && l.result == kResultLeftLast && l.reason == kLeftGame) {
            s.winnerId = l.playerId;
        }
        if (s.loserId == 0 && l.reason == kLeftConnection &&
            (l.result == kResultLeftFirst || l.result == kResultLost || l.result == kResultLeftLast)) {
            s.loserId = l.playerId;
        }
        if (s.loserId == 0 && l.reason == kLeftGame && l.result == kResultWon) {
            s.loserId = l.playerId;
        }
    }
    // Two-player fallback: the fields read are the last leave that player recorded. The index is
    // valid because leave() keeps only ids from 1 to lobbySize.
    if (s.playerCount == 2 && s.winnerId == 0 && s.loserId == 0 && !leaves.empty()) {
        const PlayerRecord& last = s.players[leaves.back().playerId - 1];
        if (last.leaveResult == static_cast<int32_t>(kResultLost) && last.leaveReason == kLeftGame) {
            s.loserId = leaves.back().playerId;
        }
    }
}

// Player ids run from 1 to the lobby size, for both the record bounds and the command block ids.
int maxPlayerId(const ReplayState& s) {
    return s.lobbySize;
}

// What the parse takes from the stream.
class StreamSink {
public:
    StreamSink(ReplayState& state, ActionVisitor* visitor)
        : m_state(state), m_visitor(visitor), m_actions(state, visitor) {}

    // A leave with a player id outside the lobby is dropped entirely, from the player and from
    // m_leaves.
    void leave(uint8_t reason, uint8_t playerId, uint32_t result) {
        if (PlayerRecord* p = record(playerId)) {
            p->leaveReason = reason;
            p->leaveResult = static_cast<int32_t>(result);
            m_leaves.push_back({reason, playerId, result});
        }
    }
    void chat(uint8_t playerId, uint32_t mode, const char* text) {
        if (PlayerRecord* p = record(playerId)) {
            m_state.chat.push_back(ChatEntry{mode, p, text, m_state.gameTime});
        }
    }
    void clock(uint16_t increment) {
        m_state.gameTime += increment;
        // Active time grows only while paused is 0.
        m_state.activeTime += m_state.paused == 0 ? increment : 0;
    }
    // The visitor's timeSlot gets the game time after this slot's increment.
    void beginSlot(uint16_t increment) {
        m_actions.beginSlot();
        clock(increment);
        if (m_visitor) {
            m_visitor->timeSlot(m_state.gameTime);
        }
    }
    // walkTimeSlot has already kept id within 1..maxPlayerId. An empty seat gives null, so its
    // block is skipped and never touched.
    PlayerRecord* player(int id) {
        PlayerRecord& p = m_state.players[id - 1];
        if (p.playerId == 0) {
            return nullptr;
        }
        m_actions.touch(id - 1, p);
        return &p;
    }
    void action(PlayerRecord& player, const ActionShape& shape, const ByteReader& operands, long size) {
        m_actions.action(player, shape, operands, size);
    }
    void takeBack() { m_actions.takeBack(); }

    const std::vector<LeaveRecord>& leaves() const { return m_leaves; }

private:
    PlayerRecord* record(int id) {
        return id >= 1 && id <= maxPlayerId(m_state) ? &m_state.players[id - 1] : nullptr;
    }

    ReplayState& m_state;
    ActionVisitor* m_visitor;
    ActionAnalysis m_actions;
    std::vector<LeaveRecord> m_leaves;
};

// A second walk over a parsed replay: the clock and the actions, for a visitor only.
class VisitSink {
public:
    VisitSink(const ReplayState& state, ActionVisitor& visitor) : m_state(state), m_visitor(visitor) {}

    void leave(uint8_t, uint8_t, uint32_t) {}
    void chat(uint8_t, uint32_t, const char*) {}
    // VisitSink keeps its own clock from 0 and never reads state.gameTime.
    void clock(uint16_t increment) { m_gameTime += increment; }
    void beginSlot(uint16_t increment) {
        m_gameTime += increment;
        m_rule.beginSlot();
        m_visitor.timeSlot(m_gameTime);
    }
    const PlayerRecord* player(int id) {
        const PlayerRecord& p = m_state.players[id - 1];
        return p.playerId == 0 ? nullptr : &p;
    }
    void action(const PlayerRecord& player, const ActionShape& shape, const ByteReader& operands, long size) {
        // Special shapes are counted by the CountRule, whose per-slot state beginSlot resets.
        const bool counted = shape.special ? m_rule.counts(shape, operands) : shape.counted;
        m_visitor.action(
            ActionEvent{&player, m_gameTime, shape.id, operands.pos(), static_cast<size_t>(size), counted});
    }
    // Forwarding lets the visitor drop whatever it held back from the slot taken back.
    void takeBack() { m_visitor.takeBack(); }

private:
    const ReplayState& m_state;
    ActionVisitor& m_visitor;
    CountRule m_rule;
    uint32_t m_gameTime = 0;
};

} // namespace

void readRecordStream(ReplayState& state, ByteReader stream, ActionNumbering numbering,
                      ActionVisitor* visitor) {
    StreamSink sink(state, visitor);
    walkRecords(stream, actionTable(numbering), maxPlayerId(state), sink, state.irregularBlocks);
    applyResults(state, sink.leaves());
}

void visitRecordStream(const ReplayState& state, ActionVisitor& visitor) {
    // Without this check the skip below could go past the data.
    if (!state.valid || state.streamOffset > state.data.size()) {
        return;
    }
    VisitSink sink(state, visitor);
    // The second walk's irregular block count is thrown away, so the parsed state keeps the first
    // walk's count.
    int32_t irregular = 0;
    ByteReader stream(state.data.data(), state.data.data() + state.data.size());
    stream.skip(state.streamOffset);
    walkRecords(stream, actionTable(static_cast<ActionNumbering>(state.numbering)), maxPlayerId(state), sink,
                irregular);
}

ActionNumbering decideNumbering(ByteReader stream) {
    const ActionTable& modern = modernActionTable();
    const ActionTable& renumbered = renumberedActionTable();
    while (!stream.atEnd()) {
        const size_t length = recordLength(stream);
        // An unknown record, or one cut by the end, stops the scan.
        if (length == 0) {
            break;
        }
        ByteReader record = stream.sub(length);
        const uint8_t id = record.u8();
        if (id != +RecordId::TimeSlot && id != +RecordId::TimeSlotOld) {
            continue;
        }
        // The id is already read, so this skips the remaining four header bytes.
        record.skip(kTimeSlotHeader - 1);
        while (record.has(kCommandBlockHeader)) {
            // The command block's player id byte.
            record.skip(1);
            const uint16_t blockLength = record.u16();
            ByteReader block = record.sub(blockLength);
            if (!block.ok()) {
                break;
            }
            // A block with no byte at or above FirstRenumbered is not tried.
            if (std::any_of(block.pos(), block.end(),
                            [](uint8_t b) { return b >= +ActionId::FirstRenumbered; })) {
                const bool underModern = blockCloses(block, modern);
                const bool underRenumbered = blockCloses(block, renumbered);
                // A block that closes under both tables or under neither decides nothing, and the
                // scan goes on.
                if (underModern != underRenumbered) {
                    return underRenumbered ? ActionNumbering::Renumbered : ActionNumbering::Modern;
                }
            }
        }
    }
    return ActionNumbering::Modern;
}

} // namespace replay
