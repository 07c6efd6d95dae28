#include "ActionTable.h"

#include <cstring>

namespace replay {

namespace {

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
    {0x19, K::Fixed, 1, false},    {0x1A, K::ClassicSub, 0, false}, {0x1B, K::Fixed, 9, true},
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

template <size_t N> void apply(ActionTable& table, const Row (&rows)[N]) {
    for (const Row& r : rows) {
        const bool special = r.id == 0x01 || r.id == 0x02 || r.id == 0x10 || r.id == 0x16;
        table[r.id] = ActionSpec{r.kind, r.size, r.counted, special, r.id};
    }
}

ActionTable makeClassic() {
    ActionTable t{};
    for (size_t i = 0; i < t.size(); ++i) {
        t[i].id = static_cast<uint8_t>(i);
    }
    apply(t, kClassicRows);
    return t;
}

ActionTable makeModern() {
    ActionTable t = makeClassic();
    apply(t, kModernRows);
    return t;
}

// Moves past one zero-terminated text; null when no zero comes before end.
const uint8_t* pastText(const uint8_t* p, const uint8_t* end) {
    if (p >= end) {
        return nullptr;
    }
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    return zero ? static_cast<const uint8_t*>(zero) + 1 : nullptr;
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

const ActionTable& renumberedActionTable() {
    static const ActionTable table = [] {
        const ActionTable& modern = modernActionTable();
        ActionTable t = modern;
        for (size_t raw = 0x77; raw < t.size(); ++raw) {
            t[raw] = raw + 1 < t.size() ? modern[raw + 1] : ActionSpec{};
        }
        return t;
    }();
    return table;
}

long operandSize(const ActionSpec& action, const uint8_t* p, const uint8_t* end) {
    const long avail = end - p;
    long size = -1;
    switch (action.kind) {
    case K::Unknown:
        return -1;
    case K::Fixed:
        size = action.size;
        break;
    case K::Selection:
        if (avail < 3) {
            return -1;
        }
        size = 3 + 8L * (p[1] | (p[2] << 8));
        break;
    case K::Text: {
        const uint8_t* q = pastText(p, end);
        size = q ? q - p : -1;
        break;
    }
    case K::FixedText: {
        const uint8_t* q = avail >= action.size ? pastText(p + action.size, end) : nullptr;
        size = q ? q - p : -1;
        break;
    }
    case K::ClassicSub:
        if (avail < 1) {
            return -1;
        }
        size = p[0] == 1 ? 2 : p[0] == 0x19 ? 13 : 1;
        break;
    case K::ThreeTexts:
    case K::TwoTexts: {
        const uint8_t* q = p;
        for (int i = 0; i < (action.kind == K::ThreeTexts ? 3 : 2) && q; ++i) {
            q = pastText(q, end);
        }
        size = q ? (q - p) + action.size : -1;
        break;
    }
    case K::LengthAt8:
        if (avail < 12) {
            return -1;
        }
        size =
            12 + static_cast<long>(p[8] | (p[9] << 8) | (p[10] << 16) | (static_cast<uint32_t>(p[11]) << 24));
        break;
    }
    return size >= 0 && size <= avail ? size : -1;
}

} // namespace replay
