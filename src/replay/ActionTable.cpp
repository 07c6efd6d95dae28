/*
 * Builds, per action id byte, the layout of that action's operand, and measures an operand's
 * length. The classic table gives every id its own byte as id and overlays kClassicRows. The
 * modern table copies classic and overlays kModernRows, so later rows win. The renumbered table
 * copies modern and shifts one id range down by one. Each table is built once on first use, as a
 * function-local static, and operandSize measures an operand on a copy of the caller's reader.
 */
#include "ActionTable.h"

#include "ByteReader.h"

namespace replay {

namespace {

// One id's layout: size is the fixed byte count that the kind places before or after its texts,
// and counted marks ids that count as actions.
struct Row {
    uint8_t id;
    OperandKind kind;
    uint8_t size;
    bool counted;
};

using K = OperandKind;

// Shared by every patch from the first accepted build on.
constexpr Row kClassicRows[] = {
    {0x01, K::Fixed, 0, false},    {0x02, K::Fixed, 0, false},      {0x03, K::Fixed, 1, false},
    {0x04, K::Fixed, 0, false},    {0x05, K::Fixed, 0, false},      {0x06, K::Text, 0, false},
    {0x07, K::Fixed, 4, false},    {0x10, K::Fixed, 14, true},      {0x11, K::Fixed, 22, true},
    {0x12, K::Fixed, 30, true},    {0x13, K::Fixed, 38, true},      {0x14, K::Fixed, 43, true},
    {0x16, K::Selection, 0, true}, {0x17, K::Selection, 0, true},   {0x18, K::Fixed, 2, true},
    {0x19, K::Fixed, 1, false},    {0x1A, K::ClassicSub, 0, false}, {0x1B, K::Fixed, 9, false},
    {0x1C, K::Fixed, 9, true},     {0x1D, K::Fixed, 8, true},       {0x1E, K::Fixed, 5, true},
    {0x20, K::Fixed, 0, false},    {0x21, K::Fixed, 8, false},      {0x27, K::Fixed, 5, false},
    {0x28, K::Fixed, 5, false},    {0x2D, K::Fixed, 5, false},      {0x2E, K::Fixed, 4, false},
    {0x50, K::Fixed, 5, false},    {0x51, K::Fixed, 9, false},      {0x60, K::FixedText, 8, false},
    {0x61, K::Fixed, 0, true},     {0x62, K::Fixed, 12, false},     {0x66, K::Fixed, 0, true},
    {0x67, K::Fixed, 0, true},     {0x68, K::Fixed, 12, false},     {0x69, K::Fixed, 16, false},
    {0x6A, K::Fixed, 16, false},   {0x75, K::Fixed, 1, false},      {0xF0, K::Fixed, 0, false},
};

// Sizes that builds 6040 and later add or change. None of these counts as an action.
constexpr Row kModernRows[] = {
    {0x15, K::Fixed, 51, false},     {0x19, K::Fixed, 12, false},     {0x1A, K::Fixed, 0, false},
    {0x1F, K::Fixed, 5, false},      {0x22, K::Fixed, 0, false},      {0x23, K::Fixed, 0, false},
    {0x24, K::Fixed, 0, false},      {0x25, K::Fixed, 0, false},      {0x26, K::Fixed, 0, false},
    {0x29, K::Fixed, 0, false},      {0x2A, K::Fixed, 0, false},      {0x2B, K::Fixed, 0, false},
    {0x2C, K::Fixed, 0, false},      {0x2F, K::Fixed, 0, false},      {0x30, K::Fixed, 0, false},
    {0x31, K::Fixed, 0, false},      {0x32, K::Fixed, 0, false},      {0x63, K::Fixed, 8, false},
    {0x64, K::Fixed, 8, false},      {0x65, K::Fixed, 8, false},      {0x6B, K::ThreeTexts, 4, false},
    {0x6C, K::ThreeTexts, 4, false}, {0x6D, K::ThreeTexts, 1, false}, {0x70, K::ThreeTexts, 0, false},
    {0x71, K::ThreeTexts, 0, false}, {0x72, K::ThreeTexts, 0, false}, {0x73, K::ThreeTexts, 0, false},
    {0x76, K::Fixed, 10, false},     {0x77, K::LengthAt8, 12, false}, {0x78, K::TwoTexts, 4, false},
    {0x79, K::FixedText, 16, false}, {0x7A, K::Fixed, 20, false},     {0x7B, K::Fixed, 16, false},
    {0x92, K::Fixed, 4, false},      {0x93, K::Fixed, 4, false},      {0x94, K::Fixed, 4, false},
    {0xA0, K::Fixed, 14, false},     {0xA1, K::Fixed, 9, false},
};

// Overwrites each listed id's whole entry; special is set only for the Pause, Resume, Ability and
// Select ids.
template <size_t N> void apply(ActionTable& table, const Row (&rows)[N]) {
    for (const Row& r : rows) {
        const bool special = r.id == +ActionId::Pause || r.id == +ActionId::Resume ||
                             r.id == +ActionId::Ability || r.id == +ActionId::Select;
        table[r.id] = ActionShape{r.kind, r.size, r.counted, special, r.id};
    }
}

// Every entry first gets its own index as id, so an id in no row still reports which byte it was.
ActionTable makeClassic() {
    ActionTable t{};
    for (size_t i = 0; i < t.size(); ++i) {
        t[i].id = static_cast<uint8_t>(i);
    }
    apply(t, kClassicRows);
    return t;
}

// Built on the classic table, so only the differences are listed: for example 0x19 grows from 1 to
// 12 bytes, and 0x1A turns from ClassicSub into Fixed 0.
ActionTable makeModern() {
    ActionTable t = makeClassic();
    apply(t, kModernRows);
    return t;
}

// Moves past one zero-terminated text; false when no zero comes before the end.
bool pastText(ByteReader& in) {
    return in.cstr() != nullptr;
}

} // namespace

const ActionTable& classicActionTable() {
    static const ActionTable table = makeClassic();
    return table;
}

const ActionTable& modernActionTable() {
    static const ActionTable table = makeModern();
    return table;
}

// Each raw id in the range takes modern's whole entry for the id one above, id field included, so
// raw FirstRenumbered reads as modern FirstRenumbered+1.
const ActionTable& renumberedActionTable() {
    static const ActionTable table = [] {
        const ActionTable& modern = modernActionTable();
        ActionTable t = modern;
        for (size_t raw = +ActionId::FirstRenumbered; raw <= +ActionId::LastRenumbered; ++raw) {
            t[raw] = modern[raw + 1];
        }
        // The last id of the older numbering has no raw id of its own any more.
        t[+ActionId::LastRenumbered + 1] = ActionShape{};
        // The cleared entry keeps its own index as id, as makeClassic gives every entry.
        t[+ActionId::LastRenumbered + 1].id = +ActionId::LastRenumbered + 1;
        return t;
    }();
    return table;
}

// Any value other than Classic or Renumbered gets the modern table.
const ActionTable& actionTable(ActionNumbering numbering) {
    switch (numbering) {
    case ActionNumbering::Classic:
        return classicActionTable();
    case ActionNumbering::Renumbered:
        return renumberedActionTable();
    case ActionNumbering::Modern:
        break;
    }
    return modernActionTable();
}

// Reads on a copy, so in is not moved; the result is how far the copy advanced.
long operandSize(const ActionShape& action, const ByteReader& in) {
    ByteReader r = in;
    switch (action.kind) {
    case K::Unknown:
        return -1;
    case K::Fixed:
        r.skip(action.size);
        break;
    case K::Selection: {
        // One byte, a 16-bit count, then 8 bytes per item: a count of 3 gives 1+2+24 = 27.
        r.skip(1);
        const uint16_t count = r.u16();
        r.skip(8 * size_t{count});
        break;
    }
    case K::Text:
        pastText(r);
        break;
    case K::FixedText:
        r.skip(action.size);
        pastText(r);
        break;
    case K::ClassicSub: {
        const uint8_t b = r.u8();
        // The leading byte selects the rest: 1 adds one byte and 0x19 adds twelve (2 and 13 in
        // all), and any other value adds nothing.
        r.skip(b == 1 ? 1 : b == 0x19 ? 12 : 0);
        break;
    }
    case K::ThreeTexts:
    case K::TwoTexts:
        // The texts come first and the fixed tail of action.size bytes follows them.
        for (int i = 0; i < (action.kind == K::ThreeTexts ? 3 : 2); ++i) {
            pastText(r);
        }
        r.skip(action.size);
        break;
    case K::LengthAt8: {
        r.skip(8);
        // Eight bytes, a 32-bit length, then that many bytes: a length of 5 gives 8+4+5 = 17.
        const uint32_t length = r.u32();
        r.skip(length);
        break;
    }
    }
    // -1 when the reader reports it is no longer ok, so a measured size never reaches past what
    // the reader judged valid.
    return r.ok() ? static_cast<long>(r.pos() - in.pos()) : -1;
}

} // namespace replay
