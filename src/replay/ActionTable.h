// The actions of a command block: how many operand bytes each id takes and whether it counts
// towards a player's actions. The table depends on the game's patch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace replay {

class ByteReader;

// The action ids the reader acts on by name (in the numbering of 1.14b to 2.0.1). Every id and its
// operand size is listed once, in the tables of ActionTable.cpp.
enum class ActionId : uint8_t {
    Pause = 0x01,
    Resume = 0x02,
    Ability = 0x10,         // unit ability with no target: flags (2), object id (4), ...
    Select = 0x16,          // change selection: mode (1), count (2), entries
    SubgroupClassic = 0x1A, // the early patches' 0x1A with its sub-forms
    SelectEvent = 0x1B,     // "select unit" that the game writes by itself: read, never counted
    FirstRenumbered = 0x77, // from here the 2.0.2 numbering moves ids down by one
    LastRenumbered = 0x7A,  // ... up to here (the raw ids 0x77 to 0x7A)
};

constexpr uint8_t operator+(ActionId id) {
    return static_cast<uint8_t>(id);
}

enum class OperandKind : uint8_t {
    Unknown,    // not in the table: the rest of the command block is skipped
    Fixed,      // `size` bytes
    Selection,  // mode (1), count k (2), k entries of 8 bytes
    Text,       // one zero-terminated text
    FixedText,  // `size` bytes, then a zero-terminated text
    ClassicSub, // 0x1A of the early patches: b; one more byte when b is 1; 12 more when b is 0x19
    ThreeTexts, // three zero-terminated texts, then `size` bytes
    TwoTexts,   // two zero-terminated texts, then `size` bytes
    LengthAt8,  // 12 bytes whose u32 at offset 8 counts further bytes
};

struct ActionShape {
    OperandKind kind = OperandKind::Unknown;
    uint8_t size = 0;
    bool counted = false;
    bool special = false; // pause, resume, selection and abilities change more than the count
    uint8_t id = 0;       // the action this raw id stands for, in the numbering of 1.14b to 2.0.1
};

using ActionTable = std::array<ActionShape, 256>;

// The table of the early patches (builds below 6040), exactly as those replays were read.
const ActionTable& classicActionTable();
// Builds 6040 and later (1.14b to 2.0.x): sizes of the later actions, 0x19 with 12 operand bytes,
// 0x1A with none.
const ActionTable& modernActionTable();
// The 2.0.2 numbering: the modern table, with the raw ids 0x77 to 0x7A standing for the id one
// higher (0x78 to 0x7B); the ids above keep their own sizes (0x92 to 0x94, 0xA0, 0xA1, 0xF0).
const ActionTable& renumberedActionTable();

// The numberings a replay's actions are read in, and their tables.
enum class ActionNumbering : uint8_t { Classic, Modern, Renumbered };
const ActionTable& actionTable(ActionNumbering numbering);

// Operand bytes of the action whose operands start at in's position (the id byte already read)
// under action, or -1 when they run past in's end or the id is unknown. in does not move.
long operandSize(const ActionShape& action, const ByteReader& in);

} // namespace replay
