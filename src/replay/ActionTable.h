// The actions of a command block: how many operand bytes each id takes and whether it counts
// towards a player's actions. The table depends on the game's patch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace replay {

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

struct ActionSpec {
    OperandKind kind = OperandKind::Unknown;
    uint8_t size = 0;
    bool counted = false;
    bool special = false; // pause, resume, selection and abilities change more than the count
    uint8_t id = 0;       // the action this raw id stands for, in the numbering of 1.14b to 2.0.1
};

using ActionTable = std::array<ActionSpec, 256>;

// The table of the early patches (builds below 6040), exactly as those replays were read.
const ActionTable& classicActionTable();
// Builds 6040 and later (1.14b to 2.0.x): sizes of the later actions, 0x19 with 12 operand bytes,
// 0x1A with none. In the 2.0.2 numbering, raw ids from 0x77 on stand for the id one higher.
const ActionTable& modernActionTable();
// The 2.0.2 numbering: the modern table with raw ids from 0x77 on moved up by one.
const ActionTable& renumberedActionTable();

// Operand bytes of the action at p (the id byte already consumed) under action, or -1 when they run
// past end or the id is unknown.
long operandSize(const ActionSpec& action, const uint8_t* p, const uint8_t* end);

} // namespace replay
