#include "StartSection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace replay {

namespace {

// Player records hold at most this many bytes of a Battle.net tag.
constexpr size_t kCutNameLength = 15;
// The metadata record subtype that lists the players with their tags.
constexpr uint8_t kMetadataPlayers = 3;
// The slot table: id (1), u16 length, count (1), records; the length counts 7 + the records.
constexpr size_t kSlotTableFixedLength = 7;
constexpr size_t kLongestSlotRecord = sizeof(SlotRecord);
constexpr size_t kShortSlotRecord = 8;
// After the slot table: u32 random seed, u8 select mode, u8 start-spot count.
constexpr size_t kAfterSlotTable = 6;

// Protobuf wire types and the fields of a player message {1: id, 2: tag}.
enum class Wire : uint8_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };
constexpr uint32_t kFieldPlayerId = 1;
constexpr uint32_t kFieldTag = 2;
constexpr uint32_t kFieldPlayer = 1;

// One protobuf field, read through the checked reader. For length-delimited fields `payload` reads
// the bytes.
struct ProtoField {
    uint32_t number = 0;
    Wire wire = Wire::Varint;
    uint64_t value = 0;
    ByteReader payload{nullptr, nullptr};
};

bool readField(ByteReader& in, ProtoField& f) {
    const uint64_t key = in.varint();
    f.number = static_cast<uint32_t>(key >> 3);
    f.wire = static_cast<Wire>(key & 7);
    switch (f.wire) {
    case Wire::Varint:
        f.value = in.varint();
        break;
    case Wire::Fixed64:
        in.skip(8);
        break;
    case Wire::Bytes:
        f.value = in.varint();
        f.payload = f.value <= in.remaining() ? in.sub(static_cast<size_t>(f.value)) : (in.fail(), in);
        break;
    case Wire::Fixed32:
        in.skip(4);
        break;
    default:
        in.fail();
        break;
    }
    return in.ok();
}

struct Tag {
    uint32_t playerId = 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// A player message {1: id, 2: tag, ...}; true when it holds both.
bool readProtoPlayer(ByteReader in, Tag& tag) {
    bool haveId = false, haveTag = false;
    ProtoField f;
    while (!in.atEnd() && readField(in, f)) {
        if (f.number == kFieldPlayerId && f.wire == Wire::Varint) {
            tag.playerId = static_cast<uint32_t>(f.value);
            haveId = true;
        } else if (f.number == kFieldTag && f.wire == Wire::Bytes) {
            tag.bytes = f.payload.pos();
            tag.size = f.payload.size();
            haveTag = true;
        }
    }
    return haveId && haveTag;
}

// The players of a players metadata record: either one message per player, or one message that
// repeats the players as field 1.
void readMetadataPlayers(ByteReader in, std::vector<Tag>& tags) {
    const ByteReader whole = in;
    Tag tag;
    bool nested = false;
    ProtoField f;
    while (!in.atEnd() && readField(in, f)) {
        if (f.number == kFieldPlayer && f.wire == Wire::Bytes) {
            nested = true;
            if (readProtoPlayer(f.payload, tag)) {
                tags.push_back(tag);
            }
        }
    }
    if (!nested && readProtoPlayer(whole, tag)) {
        tags.push_back(tag);
    }
}

PlayerRecord* playerById(ReplayState& s, int id) {
    return id >= 1 && id <= s.lobbySize ? &s.players[id - 1] : nullptr;
}

bool readPlayerRecord(ByteReader& r, ReplayState& s) {
    const uint8_t recordId = r.u8();
    const uint8_t playerId = r.u8();
    const char* name = r.cstr();
    const uint8_t extra = r.u8();
    r.skip(extra);
    if (!r.ok()) {
        return false;
    }
    if (PlayerRecord* p = playerById(s, playerId)) {
        *p = PlayerRecord{};
        p->recordId = recordId;
        p->playerId = playerId;
        p->name = name;
    }
    return true;
}

// The encoded settings string E (up to its zero): fills mapPath and the decoded settings D[0..3].
// Every eighth byte of E is a mask whose bits say which of the next seven bytes were stored plus one.
void decodeSettings(ByteReader e, ReplayState& s) {
    const uint8_t* bytes = e.pos();
    const size_t length = e.size();
    const auto at = [&](size_t k) { return k < length ? bytes[k] : uint8_t{0}; };
    for (size_t m = 0; m < 4; ++m) {
        const size_t k = m + m / 7 + 1;
        if (k < length) {
            const uint8_t mask = at(8 * (m / 7));
            const uint8_t b = at(k);
            s.decodedSettings[m] = (mask & (1u << (m % 7 + 1))) ? b : static_cast<uint8_t>(b - 1);
        }
    }
    // The map path starts at decoded byte 13, stored at E[15].
    char* out = s.mapPath;
    const size_t capacity = sizeof(s.mapPath) - 1;
    size_t i = 0;
    if (length > 15) {
        out[i++] = static_cast<char>(at(15));
    }
    uint8_t mask = at(8);
    for (size_t k = 16; k < length; ++k) {
        const uint8_t b = at(k);
        if (k % 8 == 0) {
            mask = b;
            continue;
        }
        if (i < capacity) {
            out[i++] = static_cast<char>((mask & (1u << (k % 8))) ? b : b - 1);
        }
    }
    out[capacity] = 0;
}

// One slot record of recordSize bytes (7 to 9; the fields it does not hold read 0).
SlotRecord decodeSlot(ByteReader r, size_t recordSize) {
    uint8_t field[sizeof(SlotRecord)] = {};
    for (size_t i = 0; i < std::min(recordSize, sizeof(field)); ++i) {
        field[i] = r.u8();
    }
    return SlotRecord{field[0], field[1], field[2], field[3], field[4],
                      field[5], field[6], field[7], field[8]};
}

// The size of each slot record: the table's length holds 7 + count records of 9 bytes, or of 8
// (the early patches, without the handicap), or of more (the rest is stepped over).
size_t slotRecordSize(uint16_t tableLength, int count) {
    if (count > 0 && tableLength >= kSlotTableFixedLength) {
        const size_t records = tableLength - kSlotTableFixedLength;
        const size_t size = records / static_cast<size_t>(count);
        if (records % static_cast<size_t>(count) == 0 &&
            (size == kShortSlotRecord || size > kLongestSlotRecord)) {
            return size;
        }
    }
    return kLongestSlotRecord;
}

bool readSlotTable(ByteReader& r, ReplayState& s) {
    r.skip(1); // the slot table's id
    const uint16_t tableLength = r.u16();
    const int count = std::max(0, static_cast<int>(static_cast<int8_t>(r.u8())));
    const size_t recordSize = slotRecordSize(tableLength, count);
    if (!r.has(recordSize * static_cast<size_t>(count) + kAfterSlotTable)) {
        return false;
    }
    int referenceTeam = -1;
    for (int k = 0; k < count; ++k) {
        const SlotRecord slot = decodeSlot(r.sub(recordSize), recordSize);
        if (k < ReplayState::kMaxSlots && k < s.lobbySize) {
            s.slotRecords[k] = slot;
            SlotEntry& entry = s.slots[k];
            entry.record = &s.slotRecords[k];
            entry.graphVisible = true;
            if (PlayerRecord* p = playerById(s, slot.playerId)) {
                entry.player = p;
                p->slot = entry.record;
            }
            s.slotCount = k + 1;
        }
        if (slot.isPlaying(s.lobbySize)) {
            ++s.playerCount;
            if (referenceTeam < 0) {
                referenceTeam = slot.team;
            }
            if (slot.team == referenceTeam) {
                ++s.firstTeamSize;
            }
        }
    }
    s.randomSeed = r.u32();
    r.skip(kAfterSlotTable - sizeof(uint32_t));
    return r.ok();
}

// A Battle.net tag cut short in its player record is restored from the metadata, for players of the
// slot table only.
void restoreTags(ReplayState& s, const std::vector<Tag>& tags) {
    for (const Tag& tag : tags) {
        PlayerRecord* p = playerById(s, static_cast<int>(tag.playerId));
        if (!p || !p->slot || p->playerId == 0) {
            continue;
        }
        const size_t nameLength = std::strlen(p->name);
        if (nameLength >= kCutNameLength && tag.size > nameLength &&
            std::memcmp(tag.bytes, p->name, nameLength) == 0 &&
            std::memchr(tag.bytes, 0, tag.size) == nullptr) {
            p->fullName.assign(reinterpret_cast<const char*>(tag.bytes), tag.size);
            p->name = p->fullName.c_str();
        }
    }
}

} // namespace

bool readStartSection(ByteReader& r, ReplayState& s, StartFacts& facts) {
    r.skip(4);
    if (!readPlayerRecord(r, s)) {
        return false;
    }
    const char* gameName = r.cstr();
    // The private string; its terminating zero is S[0], and the encoded settings follow it.
    const char* privateString = r.cstr();
    if (!r.ok()) {
        return false;
    }
    s.gameName = gameName;
    s.settings = r.pos() - 1;
    const uint8_t* e = r.pos();
    if (!r.cstr()) {
        return false;
    }
    (void)privateString;
    decodeSettings(ByteReader(e, r.pos() - 1), s);

    r.skip(4); // the lobby's slot count
    s.gameType = r.bytes(4);
    r.skip(4); // language
    while (r.ok() && r.peek() == +StartRecordId::Player) {
        if (!readPlayerRecord(r, s)) {
            return false;
        }
        r.skip(4);
    }
    // Lobby metadata of the later clients: kind, subtype, u32 length, protobuf.
    std::vector<Tag> tags;
    while (r.ok() && (r.peek() == +StartRecordId::Metadata || r.peek() == +StartRecordId::MetadataB)) {
        const uint8_t kind = r.u8();
        const uint8_t subtype = r.u8();
        const uint32_t length = r.u32();
        ByteReader body = r.sub(length);
        if (!body.ok()) {
            return false;
        }
        if (kind == +StartRecordId::Metadata) {
            facts.hasMetadata38 = true;
        }
        if (subtype == kMetadataPlayers) {
            readMetadataPlayers(body, tags);
        }
    }
    if (!readSlotTable(r, s)) {
        return false;
    }
    restoreTags(s, tags);
    return true;
}

} // namespace replay
