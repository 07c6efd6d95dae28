// The record stream after the game start data: the record ids and their lengths (one table), the
// walk over the records and the command blocks of the time slots, the choice of the action
// numbering, and the results from the leave records. Internal to the replay reader.
#pragma once

#include "ActionTable.h"
#include "ByteReader.h"
#include "Wc3Info.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace replay {

enum class RecordId : uint8_t {
    LeaveGame = 0x17,      // reason (4), player id (1), result (4), unknown (4)
    StartBlockA = 0x1A,    // 4 bytes
    StartBlockB = 0x1B,    // 4 bytes
    StartBlockC = 0x1C,    // 4 bytes
    TimeSlotOld = 0x1E,    // u16 length, u16 increment, command blocks
    TimeSlot = 0x1F,       // the same
    Chat = 0x20,           // player id (1), u16 length, flags (1), u32 mode, text and its zero
    Checksum = 0x22,       // u8 length, that many bytes
    ForcedGameEnd = 0x23,  // 10 bytes
    SyncCheckpoint = 0x2F, // 8 bytes
};

constexpr uint8_t operator+(RecordId id) {
    return static_cast<uint8_t>(id);
}

// How a record's length is found: a fixed length, or a length field of the record plus the bytes
// before the counted part.
enum class LengthField : uint8_t { None, U8At1, U16At1, U16At2 };

struct RecordSpec {
    LengthField field = LengthField::None;
    uint8_t size = 0; // the whole record (None), or the bytes not counted by the field; 0: unknown id
};

constexpr std::array<RecordSpec, 256> makeRecordTable() {
    std::array<RecordSpec, 256> t{};
    t[+RecordId::LeaveGame] = {LengthField::None, 14};
    t[+RecordId::StartBlockA] = {LengthField::None, 5};
    t[+RecordId::StartBlockB] = {LengthField::None, 5};
    t[+RecordId::StartBlockC] = {LengthField::None, 5};
    t[+RecordId::TimeSlotOld] = {LengthField::U16At1, 3};
    t[+RecordId::TimeSlot] = {LengthField::U16At1, 3};
    t[+RecordId::Chat] = {LengthField::U16At2, 4};
    t[+RecordId::Checksum] = {LengthField::U8At1, 2};
    t[+RecordId::ForcedGameEnd] = {LengthField::None, 11};
    t[+RecordId::SyncCheckpoint] = {LengthField::None, 9};
    return t;
}

inline constexpr std::array<RecordSpec, 256> kRecords = makeRecordTable();

// The whole length of the record at in's position (its id included), or 0 when the id is unknown or
// the record runs past in's end. in does not move.
inline size_t recordLength(const ByteReader& in) {
    ByteReader r = in;
    const RecordSpec& shape = kRecords[r.u8()];
    if (shape.size == 0) {
        return 0; // an unknown id, or nothing left
    }
    size_t length = shape.size;
    if (shape.field == LengthField::U16At1) {
        length += r.u16(); // the time slots: most records
    } else if (shape.field == LengthField::U16At2) {
        r.skip(1);
        length += r.u16();
    } else if (shape.field == LengthField::U8At1) {
        length += r.u8();
    }
    return in.has(length) && r.ok() ? length : 0;
}

// A command block inside a time slot: player id (1), u16 length, the actions.
constexpr size_t kCommandBlockHeader = 3;
// A time slot's own bytes after its id: u16 length, u16 increment.
constexpr size_t kTimeSlotHeader = 5;

// Decides the 2.0.2 numbering from the data: the first command block whose actions close under
// one numbering and not under the other. Modern when none does.
ActionNumbering decideNumbering(ByteReader stream);

// Reads the record stream into state: the clock, the actions (see Actions.h), the chat, the leave
// records and the winner and loser they give. visitor (may be null) sees every action.
void readRecordStream(ReplayState& state, ByteReader stream, ActionNumbering numbering,
                      ActionVisitor* visitor);
// Walks the record stream of a parsed replay again, for visitor alone.
void visitRecordStream(const ReplayState& state, ActionVisitor& visitor);

// Walks the record stream and hands each fact to sink, which is a class with:
//   void leave(uint8_t reason, uint8_t playerId, uint32_t result);
//   void chat(uint8_t playerId, uint32_t mode, const char* text);
//   void clock(uint16_t increment);          // a time slot without commands
//   void beginSlot(uint16_t increment);      // a time slot with commands
//   PlayerT* player(int playerId);           // null: the player's block counts nowhere
//   void action(PlayerT&, const ActionShape&, const ByteReader& operands, long size);
//   void takeBack();                         // the slot begun last ran past the end of the data
// The walk stops at an unknown record, at a record cut by the end, and after a take-back. Each
// time slot's command blocks are read up to the slot's end; their actions up to the block's end.
// An action whose operands would run past the data takes the whole slot back.
// The actions of one command block (see walkRecords). False when an action's operands run past the
// end of the data (dataEnd).
template <typename Sink, typename Player>
bool walkCommandBlock(ByteReader block, const uint8_t* dataEnd, const ActionTable& table, Player& player,
                      Sink& sink, int32_t& irregularBlocks) {
    while (!block.atEnd()) {
        const ActionShape& shape = table[block.u8()];
        if (shape.kind == OperandKind::Unknown) {
            irregularBlocks += block.atEnd() ? 0 : 1; // the rest of the block cannot be read
            return true;
        }
        // Operands may run past the block (an irregular block) but not past the data.
        const long size = shape.kind == OperandKind::Fixed
                              ? shape.size
                              : operandSize(shape, ByteReader(block.pos(), dataEnd));
        if (size < 0) {
            return false;
        }
        if (!block.has(static_cast<size_t>(size))) {
            if (dataEnd - block.pos() < size) {
                return false;
            }
            sink.action(player, shape, ByteReader(block.pos(), block.pos() + size), size);
            ++irregularBlocks; // the action ran past its block: the block ends here
            return true;
        }
        sink.action(player, shape, block.sub(static_cast<size_t>(size)), size);
    }
    return true;
}

// The command blocks of one time slot, from `blocks` up to slotEnd (see walkRecords). False when
// the slot was taken back.
template <typename Sink>
bool walkTimeSlot(ByteReader blocks, const uint8_t* slotEnd, const ActionTable& table, int maxPlayerId,
                  Sink& sink, int32_t& irregularBlocks) {
    while (slotEnd - blocks.pos() >= static_cast<long>(kCommandBlockHeader)) {
        const int q = blocks.u8(); // a player id; any other byte ends the slot
        if (q < 1 || q > maxPlayerId) {
            break;
        }
        const uint16_t blockLength = blocks.u16();
        const ByteReader block = blocks.sub(blockLength);
        if (!block.ok()) {
            sink.takeBack();
            return false;
        }
        auto* player = sink.player(q);
        if (!player) {
            continue; // commands of a player who has no record count nowhere
        }
        if (!walkCommandBlock(block, blocks.end(), table, *player, sink, irregularBlocks)) {
            sink.takeBack();
            return false;
        }
    }
    return true;
}

template <typename Sink>
void walkRecords(ByteReader stream, const ActionTable& table, int maxPlayerId, Sink& sink,
                 int32_t& irregularBlocks) {
    while (!stream.atEnd()) {
        // Most records are a time slot without commands or a checksum after a slot: read in place.
        if (const uint8_t* h = stream.look(kTimeSlotHeader)) {
            if ((h[0] == +RecordId::TimeSlot || h[0] == +RecordId::TimeSlotOld) && h[1] == 2 && h[2] == 0) {
                sink.clock(static_cast<uint16_t>(h[3] | h[4] << 8));
                stream.skip(kTimeSlotHeader);
                continue;
            }
            if (h[0] == +RecordId::Checksum && stream.has(2 + size_t{h[1]})) {
                stream.skip(2 + size_t{h[1]});
                continue;
            }
        }
        const size_t length = recordLength(stream);
        if (length == 0) {
            return;
        }
        ByteReader record = stream.sub(length);
        const uint8_t id = record.u8();
        if (id == +RecordId::TimeSlot || id == +RecordId::TimeSlotOld) {
            record.skip(2);
            const uint16_t increment = record.u16();
            if (!record.ok()) {
                continue; // too short for a time slot
            }
            if (length == kTimeSlotHeader) {
                sink.clock(increment); // most time slots carry no command
                continue;
            }
            sink.beginSlot(increment);
            // The blocks may reach past their slot; their actions are bounded by the data's end.
            if (!walkTimeSlot(ByteReader(record.pos(), stream.end()), stream.pos(), table, maxPlayerId, sink,
                              irregularBlocks)) {
                return;
            }
        } else if (id == +RecordId::LeaveGame) {
            const uint32_t reason = record.u32();
            const uint8_t playerId = record.u8();
            const uint32_t result = record.u32();
            sink.leave(static_cast<uint8_t>(reason), playerId, result);
        } else if (id == +RecordId::Chat) {
            const uint8_t playerId = record.u8();
            const uint16_t size = record.u16();
            ByteReader body = record.sub(size);
            body.skip(1); // flags
            const uint32_t mode = body.u32();
            if (body.ok() && body.remaining() > 0) {
                if (const char* text = body.cstr()) {
                    sink.chat(playerId, mode, text);
                }
            }
        }
    }
}

} // namespace replay
