#include "Wc3Info.h"

#include "ActionTable.h"
#include "ByteReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/stat.h>
#include <zlib.h>

using replay::ActionSpec;
using replay::ByteReader;

namespace {

constexpr char kSignature[] = "Warcraft III recorded game\x1A"; // followed by its zero: 28 bytes
constexpr size_t kSignatureSize = 28;
constexpr uint16_t kFirstAcceptedBuild = 6018;
constexpr uint16_t kFirstModernActionBuild = 6040; // 1.14b
constexpr uint16_t kFirstLobby24Build = 6060;      // 1.29
constexpr uint32_t kFirstReforged2Version = 10100; // 2.0
// zlib cannot expand data by more than about 1032:1; a block that claims more is damaged.
constexpr uint64_t kMaxInflateRatio = 1032;
// Player records hold at most this many bytes of a Battle.net tag.
constexpr size_t kCutNameLength = 15;
// How far into a wrapped (GRBN) file the replay is searched for.
constexpr size_t kWrapperSearchLimit = 1 << 20;

bool hasSignatureAt(const uint8_t* file, size_t size, size_t offset) {
    return offset <= size && size - offset >= kSignatureSize &&
           std::memcmp(file + offset, kSignature, kSignatureSize) == 0;
}

// Where the replay starts inside the file: 0 for a plain replay; inside a NetEase GRBN container at
// the offset its header gives (or, failing that, at the first signature within the search limit).
size_t replayStart(const uint8_t* file, size_t size) {
    if (size < 4 || std::memcmp(file, "GRBN", 4) != 0) {
        return 0;
    }
    if (size >= 0x18) {
        const uint64_t offset = 0x80 + uint64_t{ByteReader::load32(file + 0x0C)} +
                                uint64_t{ByteReader::load32(file + 0x10)} * ByteReader::load32(file + 0x14);
        if (offset < size && hasSignatureAt(file, size, static_cast<size_t>(offset))) {
            return static_cast<size_t>(offset);
        }
    }
    const std::string_view hay(reinterpret_cast<const char*>(file), std::min(size, kWrapperSearchLimit));
    const size_t found = hay.find(std::string_view(kSignature, kSignatureSize));
    return found == std::string_view::npos ? 0 : found;
}

const uint8_t kRaceIds[4][4] = {
    {'a', 'e', 'p', 'h'}, {'o', 'e', 'p', 'o'}, {'p', 's', 'w', 'e'}, {'o', 'c', 'a', 'u'}};
const uint8_t kRaceBits[4] = {0x01, 0x02, 0x04, 0x08};

// Hero ids as the bytes stand in the data (the game stores the four letters back to front).
const char kHeroIds[24][5] = {"nrbN", "nitN", "tsbN", "hlpN", "mbpN", "sgnN", "gmaH", "gkmH",
                              "lapH", "mlbH", "rafO", "albO", "hctO", "dhsO", "lrcU", "aedU",
                              "cilU", "erdU", "medE", "eekE", "oomE", "rawE", "claN", "rifN"};

int heroIndex(const uint8_t* id) {
    for (int i = 0; i < 24; ++i) {
        if (std::memcmp(id, kHeroIds[i], 4) == 0) {
            return i;
        }
    }
    return -1;
}

// A minimal reader of the protobuf wire format, for the player tags of the lobby metadata.
struct Proto {
    const uint8_t* p;
    const uint8_t* end;
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            const uint8_t b = *p++;
            v |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80)) {
                return true;
            }
        }
        return false;
    }
    // Reads one field; for wire type 2 `bytes`/`length` describe the payload.
    bool field(uint32_t& number, uint32_t& wireType, uint64_t& value, const uint8_t*& bytes) {
        uint64_t key = 0;
        if (p >= end || !varint(key)) {
            return false;
        }
        number = static_cast<uint32_t>(key >> 3);
        wireType = static_cast<uint32_t>(key & 7);
        switch (wireType) {
        case 0:
            return varint(value);
        case 1:
            if (end - p < 8) {
                return false;
            }
            p += 8;
            return true;
        case 2:
            if (!varint(value) || value > static_cast<uint64_t>(end - p)) {
                return false;
            }
            bytes = p;
            p += value;
            return true;
        case 5:
            if (end - p < 4) {
                return false;
            }
            p += 4;
            return true;
        default:
            return false;
        }
    }
};

struct Tag {
    uint32_t playerId;
    const uint8_t* bytes;
    size_t size;
};

// A player message {1: id, 2: tag, ...}; true when it holds both.
bool readProtoPlayer(const uint8_t* p, const uint8_t* end, Tag& tag) {
    Proto in{p, end};
    uint32_t number = 0, wire = 0;
    uint64_t value = 0;
    const uint8_t* bytes = nullptr;
    bool haveId = false, haveTag = false;
    while (in.p < in.end && in.field(number, wire, value, bytes)) {
        if (number == 1 && wire == 0) {
            tag.playerId = static_cast<uint32_t>(value);
            haveId = true;
        } else if (number == 2 && wire == 2) {
            tag.bytes = bytes;
            tag.size = static_cast<size_t>(value);
            haveTag = true;
        }
    }
    return haveId && haveTag;
}

// The players of a subtype-3 metadata record: either one message per player, or one message that
// repeats the players as field 1.
void readMetadataPlayers(const uint8_t* p, const uint8_t* end, std::vector<Tag>& tags) {
    Tag tag{};
    Proto in{p, end};
    uint32_t number = 0, wire = 0;
    uint64_t value = 0;
    const uint8_t* bytes = nullptr;
    bool nested = false;
    while (in.p < in.end && in.field(number, wire, value, bytes)) {
        if (number == 1 && wire == 2) {
            nested = true;
            if (readProtoPlayer(bytes, bytes + value, tag)) {
                tags.push_back(tag);
            }
        }
    }
    if (!nested && readProtoPlayer(p, end, tag)) {
        tags.push_back(tag);
    }
}

struct LeaveRecord {
    uint8_t reason;
    uint8_t playerId;
    uint32_t result;
};

// What one time slot changed, so that a slot cut by the end of the data can be taken back whole.
// Players are saved the first time the slot touches them (marked by the slot's stamp).
struct SlotUndo {
    uint32_t stamp = 0;
    uint32_t gameTime = 0, activeTime = 0;
    int32_t paused = 0;
    uint32_t touched[Wc3Info::kMaxPlayers] = {};
    size_t actions[Wc3Info::kMaxPlayers] = {};
    int32_t heroes[Wc3Info::kMaxPlayers][3] = {};
    int32_t heroCount[Wc3Info::kMaxPlayers] = {};
    std::vector<std::pair<uint8_t*, uint8_t>> races;

    void begin(const Wc3Info& info) {
        ++stamp;
        gameTime = info.gameTime;
        activeTime = info.activeTime;
        paused = info.paused;
        races.clear();
    }
    void touch(int index, const PlayerRecord& p) {
        if (touched[index] != stamp) {
            touched[index] = stamp;
            actions[index] = p.actions.size();
            std::copy(std::begin(p.heroes), std::end(p.heroes), heroes[index]);
            heroCount[index] = p.heroCount;
        }
    }
    void undo(Wc3Info& info) {
        info.gameTime = gameTime;
        info.activeTime = activeTime;
        info.paused = paused;
        for (int i = 0; i < Wc3Info::kMaxPlayers; ++i) {
            if (touched[i] == stamp) {
                PlayerRecord& p = info.players[i];
                p.actions.resize(actions[i]);
                std::copy(std::begin(heroes[i]), std::end(heroes[i]), p.heroes);
                p.heroCount = heroCount[i];
            }
        }
        for (auto it = races.rbegin(); it != races.rend(); ++it) {
            *it->first = it->second;
        }
    }
};

enum class Numbering { Classic, Modern, Renumbered };

// Reads the game start data, the record stream and the action blocks of one replay's data.
class Parser {
public:
    explicit Parser(Wc3Info& info) : m_info(info) {}

    bool run();

private:
    int maxPlayerId() const { return m_info.lobbySize; }
    PlayerRecord* player(int id) {
        return id >= 1 && id <= maxPlayerId() ? &m_info.players[id - 1] : nullptr;
    }

    bool readPlayerRecord(ByteReader& r);
    void decodeSettings(const uint8_t* e);
    bool readStartSection(ByteReader& r);
    void walkRecords(const uint8_t* p);
    // Returns false when the slot runs past the end of the data (and was taken back).
    bool analyseTimeSlot(const uint8_t* body, const uint8_t* end);
    void addAction(PlayerRecord& player, uint8_t id) {
        if (player.actions.capacity() == 0) {
            // About five actions a second for the replay's length saves most of the regrowing.
            player.actions.reserve(std::min<size_t>(m_info.replayLength / 200 + 16, size_t{1} << 20));
        }
        player.actions.push_back(ActionEntry{m_info.gameTime, id});
    }
    void applyResults();
    Numbering decideNumbering(const uint8_t* stream);
    // Whether the actions of one command block close exactly at its end under a numbering.
    bool blockCloses(const uint8_t* p, const uint8_t* end, Numbering numbering) const;

    Wc3Info& m_info;
    const uint8_t* m_dataEnd = nullptr;
    Numbering m_numbering = Numbering::Classic;
    const replay::ActionTable* m_table = nullptr;
    bool m_hasKind38 = false;
    std::vector<Tag> m_tags;
    std::vector<LeaveRecord> m_leaves;
    SlotUndo m_undo;
};

bool Parser::readPlayerRecord(ByteReader& r) {
    const uint8_t recordId = r.u8();
    const uint8_t playerId = r.u8();
    const char* name = r.cstr();
    const uint8_t extra = r.u8();
    r.skip(extra);
    if (!r.ok()) {
        return false;
    }
    if (PlayerRecord* p = player(playerId)) {
        p->recordId = recordId;
        p->playerId = playerId;
        p->name = name;
        p->slot = nullptr;
        p->actions.clear();
        std::fill(std::begin(p->heroes), std::end(p->heroes), -1);
        p->heroCount = 0;
        p->leaveReason = 0;
        p->leaveResult = 0;
    }
    return true;
}

// E starts at e; fills mapPath and the decoded settings D[0..3].
void Parser::decodeSettings(const uint8_t* e) {
    const size_t length = std::strlen(reinterpret_cast<const char*>(e)); // E ends at a zero inside data
    for (size_t m = 0; m < 4; ++m) {
        const size_t at = m + m / 7 + 1;
        if (at < length) {
            const uint8_t mask = e[8 * (m / 7)];
            const uint8_t b = e[at];
            m_info.decodedSettings[m] = (mask & (1u << (m % 7 + 1))) ? b : static_cast<uint8_t>(b - 1);
        }
    }
    char* out = m_info.mapPath;
    const size_t capacity = sizeof(m_info.mapPath) - 1;
    size_t i = 0;
    if (length > 15) {
        out[i++] = static_cast<char>(e[15]);
    }
    uint8_t mask = length > 8 ? e[8] : 0;
    for (size_t k = 16; k < length; ++k) {
        const uint8_t b = e[k];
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

bool Parser::readStartSection(ByteReader& r) {
    r.skip(4);
    if (!readPlayerRecord(r)) {
        return false;
    }
    const char* gameName = r.cstr();
    // The private string; its terminating zero is S[0], and the encoded settings follow it.
    const char* privateString = r.cstr();
    if (!r.ok()) {
        return false;
    }
    m_info.gameName = gameName;
    m_info.settings = reinterpret_cast<const uint8_t*>(privateString) + std::strlen(privateString);
    const uint8_t* e = r.pos();
    if (!r.cstr()) {
        return false;
    }
    decodeSettings(e);

    r.skip(4);
    m_info.gameType = r.pos();
    r.skip(4);
    r.skip(4);
    while (r.ok() && r.peek() == 0x16) {
        if (!readPlayerRecord(r)) {
            return false;
        }
        r.skip(4);
    }
    // Lobby metadata of the later clients: kind, subtype, u32 length, protobuf.
    while (r.ok() && (r.peek() == 0x38 || r.peek() == 0x39)) {
        const uint8_t kind = r.u8();
        const uint8_t subtype = r.u8();
        const uint32_t length = r.u32();
        if (!r.has(length)) {
            return false;
        }
        if (kind == 0x38) {
            m_hasKind38 = true;
        }
        if (subtype == 3) {
            readMetadataPlayers(r.pos(), r.pos() + length, m_tags);
        }
        r.skip(length);
    }

    r.skip(1); // the slot table's id
    const uint16_t tableLength = r.u16();
    int count = static_cast<int8_t>(r.u8());
    if (count < 0) {
        count = 0;
    }
    size_t recordSize = sizeof(SlotRecord);
    if (count > 0 && tableLength >= 7 && (tableLength - 7) % count == 0 &&
        static_cast<size_t>(tableLength - 7) / count > recordSize) {
        recordSize = static_cast<size_t>(tableLength - 7) / count;
    }
    if (!r.has(recordSize * static_cast<size_t>(count) + 6)) {
        return false;
    }
    const int observerTeam = m_info.observerTeam();
    int referenceTeam = -1;
    for (int k = 0; k < count; ++k) {
        SlotRecord* slot = reinterpret_cast<SlotRecord*>(const_cast<uint8_t*>(r.pos()));
        if (k < Wc3Info::kMaxSlots && k < m_info.lobbySize) {
            SlotEntry& entry = m_info.slots[k];
            entry.record = slot;
            entry.graphVisible = true;
            if (PlayerRecord* p = player(slot->playerId)) {
                entry.player = p;
                p->slot = slot;
            }
            m_info.slotCount = k + 1;
        }
        if (slot->slotStatus == 2 && slot->team < observerTeam) {
            ++m_info.playerCount;
            if (referenceTeam < 0) {
                referenceTeam = slot->team;
            }
            if (slot->team == referenceTeam) {
                ++m_info.firstTeamSize;
            }
        }
        r.skip(recordSize);
    }
    r.skip(6);

    // A Battle.net tag cut short in its player record is restored from the metadata, for players of
    // the slot table only.
    for (const Tag& tag : m_tags) {
        PlayerRecord* p = player(static_cast<int>(tag.playerId));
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
    return r.ok();
}

bool Parser::blockCloses(const uint8_t* p, const uint8_t* end, Numbering numbering) const {
    const replay::ActionTable& table =
        numbering == Numbering::Renumbered ? replay::renumberedActionTable() : replay::modernActionTable();
    while (p < end) {
        const ActionSpec& action = table[*p];
        ++p;
        const long size = replay::operandSize(action, p, end);
        if (size < 0) {
            return false;
        }
        p += size;
    }
    return p == end;
}

// The 2.0.2 numbering cannot be told from the header alone: the first command block whose actions
// close under one numbering and not under the other decides.
Numbering Parser::decideNumbering(const uint8_t* p) {
    const uint8_t* end = m_dataEnd;
    while (p < end) {
        const uint8_t id = *p;
        size_t length = 0;
        if (id == 0x1E || id == 0x1F) {
            if (end - p < 3) {
                break;
            }
            const uint16_t n = ByteReader::load16(p + 1);
            if (static_cast<size_t>(end - p) < 3u + n) {
                break;
            }
            const uint8_t* q = p + 5;
            const uint8_t* recordEnd = p + 3 + n;
            while (recordEnd - q >= 3) {
                const uint16_t blockLength = ByteReader::load16(q + 1);
                const uint8_t* blockStart = q + 3;
                if (recordEnd - blockStart < blockLength) {
                    break;
                }
                const uint8_t* blockEnd = blockStart + blockLength;
                if (std::any_of(blockStart, blockEnd, [](uint8_t b) { return b >= 0x77; })) {
                    const bool modern = blockCloses(blockStart, blockEnd, Numbering::Modern);
                    const bool renumbered = blockCloses(blockStart, blockEnd, Numbering::Renumbered);
                    if (modern != renumbered) {
                        return renumbered ? Numbering::Renumbered : Numbering::Modern;
                    }
                }
                q = blockEnd;
            }
            length = 3u + n;
        } else if (id == 0x17) {
            length = 14;
        } else if (id == 0x1A || id == 0x1B || id == 0x1C) {
            length = 5;
        } else if (id == 0x20) {
            length = end - p >= 4 ? 4u + ByteReader::load16(p + 2) : 4;
        } else if (id == 0x22) {
            length = end - p >= 2 ? 2u + p[1] : 2;
        } else if (id == 0x23) {
            length = 11;
        } else if (id == 0x2F) {
            length = 9;
        } else {
            break;
        }
        if (static_cast<size_t>(end - p) < length) {
            break;
        }
        p += length;
    }
    return Numbering::Modern;
}

bool Parser::analyseTimeSlot(const uint8_t* body, const uint8_t* recordEnd) {
    Wc3Info& info = m_info;
    m_undo.begin(info);

    const uint16_t increment = ByteReader::load16(body + 2);
    info.gameTime += increment;
    if (info.paused == 0) {
        info.activeTime += increment;
    }
    const uint8_t* p = body + 4;
    int lastSelectionMode = -1;
    while (p < recordEnd) {
        if (recordEnd - p < 3) {
            break; // a block header cut by the end of the slot: nothing more in this slot
        }
        const int q = static_cast<int8_t>(p[0]);
        if (q < 1 || q > maxPlayerId()) {
            break;
        }
        const uint16_t blockLength = ByteReader::load16(p + 1);
        const uint8_t* blockStart = p + 3;
        if (m_dataEnd - blockStart < blockLength) {
            m_undo.undo(info);
            return false;
        }
        const uint8_t* blockEnd = blockStart + blockLength;
        PlayerRecord* pl = &info.players[q - 1];
        if (pl->playerId == 0) {
            p = blockEnd; // commands of a player who has no record count nowhere
            continue;
        }
        m_undo.touch(q - 1, *pl);
        p = blockStart;
        while (p < blockEnd) {
            const ActionSpec& s = (*m_table)[*p++];
            const uint8_t id = s.id;
            long size;
            if (s.kind == replay::OperandKind::Fixed) {
                size = s.size;
                if (m_dataEnd - p < size) {
                    m_undo.undo(info);
                    return false;
                }
            } else if (s.kind == replay::OperandKind::Unknown) {
                break;
            } else if ((size = replay::operandSize(s, p, m_dataEnd)) < 0) {
                m_undo.undo(info);
                return false;
            }
            const uint8_t* operands = p;
            p += size;
            bool counted = s.counted;
            if (!s.special) {
                if (counted) {
                    addAction(*pl, id);
                }
                continue;
            }
            switch (id) {
            case 0x01:
                info.paused = 1;
                break;
            case 0x02:
                info.paused = 0;
                break;
            case 0x16: {
                const int mode = operands[0];
                if (mode == 1 && lastSelectionMode == 2) {
                    counted = false;
                }
                lastSelectionMode = mode;
                break;
            }
            case 0x10: {
                if (size < 6) {
                    break;
                }
                const uint16_t flags = ByteReader::load16(operands);
                const uint8_t* object = operands + 2;
                if ((flags & 0x0002) && pl->slot && (pl->slot->race & 0x3F) == 0x20) {
                    for (int i = 0; i < 4; ++i) {
                        if (std::memcmp(object, kRaceIds[i], 4) == 0) {
                            m_undo.races.emplace_back(&pl->slot->race, pl->slot->race);
                            pl->slot->race |= kRaceBits[i];
                            break;
                        }
                    }
                }
                if (flags & 0x0004) {
                    const int hero = heroIndex(object);
                    if (hero >= 0 && pl->heroCount < 3 &&
                        std::find(pl->heroes, pl->heroes + pl->heroCount, hero) ==
                            pl->heroes + pl->heroCount) {
                        pl->heroes[pl->heroCount++] = hero;
                    }
                }
                break;
            }
            default:
                break;
            }
            if (counted) {
                addAction(*pl, id);
            }
        }
        if (p != blockEnd) {
            ++info.irregularBlocks;
        }
        p = blockEnd;
    }
    return true;
}

void Parser::walkRecords(const uint8_t* p) {
    const uint8_t* end = m_dataEnd;
    while (p < end) {
        const size_t left = static_cast<size_t>(end - p);
        switch (*p) {
        case 0x17: {
            if (left < 14) {
                return;
            }
            const uint8_t playerId = p[5];
            if (PlayerRecord* pl = player(playerId)) {
                const uint8_t reason = p[1];
                const uint32_t result = ByteReader::load32(p + 6);
                pl->leaveReason = reason;
                pl->leaveResult = static_cast<int32_t>(result);
                m_leaves.push_back({reason, playerId, result});
            }
            p += 14;
            break;
        }
        case 0x1A:
        case 0x1B:
        case 0x1C:
            if (left < 5) {
                return;
            }
            p += 5;
            break;
        case 0x1E:
        case 0x1F: {
            if (left < 3) {
                return;
            }
            const size_t length = 3u + ByteReader::load16(p + 1);
            if (left < length) {
                return;
            }
            if (length == 5) {
                // Most time slots carry no command: only the clock moves.
                const uint16_t increment = ByteReader::load16(p + 3);
                m_info.gameTime += increment;
                m_info.activeTime += m_info.paused == 0 ? increment : 0;
            } else if (length > 5 && !analyseTimeSlot(p + 1, p + length)) {
                return;
            }
            p += length;
            break;
        }
        case 0x20: {
            if (left < 4) {
                return;
            }
            const size_t length = 4u + ByteReader::load16(p + 2);
            if (left < length) {
                return;
            }
            PlayerRecord* pl = player(p[1]);
            if (pl && length > 9) {
                const uint8_t* text = p + 9;
                if (std::memchr(text, 0, length - 9)) {
                    m_info.chat.push_back(
                        ChatEntry{ByteReader::load32(p + 5), pl, reinterpret_cast<const char*>(text)});
                }
            }
            p += length;
            break;
        }
        case 0x22: {
            if (left < 2 || left < 2u + p[1]) {
                return;
            }
            p += 2u + p[1];
            break;
        }
        case 0x23:
            if (left < 11) {
                return;
            }
            p += 11;
            break;
        case 0x2F:
            if (left < 9) {
                return;
            }
            p += 9;
            break;
        default:
            return;
        }
    }
}

void Parser::applyResults() {
    Wc3Info& info = m_info;
    // The defeat and victory codes of the later patches decide first, over the whole stream.
    for (const LeaveRecord& l : m_leaves) {
        if (info.winnerId == 0 && l.reason == 9 && l.result == 9) {
            info.winnerId = l.playerId;
        }
        if (info.loserId == 0 && l.reason == 7 && l.result == 7) {
            info.loserId = l.playerId;
        }
    }
    for (const LeaveRecord& l : m_leaves) {
        if (info.winnerId == 0 && l.result == 8 && l.reason == 12) {
            info.winnerId = l.playerId;
        }
        if (info.loserId == 0 && l.reason == 1 && (l.result == 1 || l.result == 7 || l.result == 8)) {
            info.loserId = l.playerId;
        }
        if (info.loserId == 0 && l.reason == 12 && l.result == 9) {
            info.loserId = l.playerId;
        }
    }
    if (info.playerCount == 2 && info.winnerId == 0 && info.loserId == 0 && !m_leaves.empty()) {
        const PlayerRecord& last = info.players[m_leaves.back().playerId - 1];
        if (last.leaveResult == 7 && last.leaveReason == 12) {
            info.loserId = m_leaves.back().playerId;
        }
    }
}

bool Parser::run() {
    Wc3Info& info = m_info;
    m_dataEnd = info.data.data() + info.data.size();
    info.lobbySize = info.buildNumber >= kFirstLobby24Build ? 24 : 12;
    ByteReader r(info.data.data(), m_dataEnd);
    if (!readStartSection(r)) {
        return false;
    }
    const uint8_t* stream = r.pos();
    if (info.buildNumber < kFirstModernActionBuild) {
        m_numbering = Numbering::Classic;
    } else if (info.versionNumber < kFirstReforged2Version) {
        m_numbering = Numbering::Modern;
    } else if (m_hasKind38) {
        m_numbering = Numbering::Renumbered;
    } else {
        m_numbering = decideNumbering(stream);
    }
    m_table = m_numbering == Numbering::Classic      ? &replay::classicActionTable()
              : m_numbering == Numbering::Renumbered ? &replay::renumberedActionTable()
                                                     : &replay::modernActionTable();
    walkRecords(stream);
    applyResults();
    return true;
}

} // namespace

Wc3Info::Wc3Info(const std::string& path) {
    if (path.empty() || path == "0") {
        return;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return;
    }
    std::vector<uint8_t> image;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        image.resize(static_cast<size_t>(st.st_size));
        image.resize(std::fread(image.data(), 1, image.size(), f));
    }
    std::fclose(f);
    parse(image.data(), image.size());
    if (valid) {
        fileTime = ReadFileTime(path);
    }
}

Wc3Info::Wc3Info(const uint8_t* bytes, size_t size) {
    parse(bytes, size);
}

void Wc3Info::parse(const uint8_t* file, size_t fileSize) {
    if (!file || fileSize == 0) {
        return;
    }
    const size_t start = replayStart(file, fileSize);
    const uint8_t* image = file + start;
    size_t size = fileSize - start;

    const uint32_t headerVersion = size >= 0x28 ? ByteReader::load32(image + 0x24) : 0xFFFFFFFF;
    if (headerVersion == 0) {
        if (size < 0x3C) {
            return;
        }
        versionNumber = (uint32_t{ByteReader::load16(image + 0x30)} << 16) | ByteReader::load16(image + 0x32);
        buildNumber = ByteReader::load16(image + 0x34);
        replayLength = ByteReader::load32(image + 0x38);
        identifier[0] = 0;
    } else if (headerVersion == 1) {
        if (size < 0x40) {
            return;
        }
        identifier[0] = static_cast<char>(image[0x33]);
        identifier[1] = static_cast<char>(image[0x32]);
        identifier[2] = static_cast<char>(image[0x31]);
        identifier[3] = static_cast<char>(image[0x30]);
        identifier[4] = 0;
        versionNumber = ByteReader::load32(image + 0x34);
        buildNumber = ByteReader::load16(image + 0x38);
        replayLength = ByteReader::load32(image + 0x3C);
    } else {
        return;
    }

    // The signature text: the bytes before the first zero must hold "Warcraft III".
    const void* zero = std::memchr(image, 0, size);
    const std::string_view signature(reinterpret_cast<const char*>(image),
                                     zero ? static_cast<const uint8_t*>(zero) - image : size);
    if (signature.find("Warcraft III") == std::string_view::npos || buildNumber < kFirstAcceptedBuild) {
        refuse();
        return;
    }
    // A wrapper may follow the replay: read exactly the length the header gives when it is sane.
    const uint32_t ownLength = ByteReader::load32(image + 0x20);
    if (ownLength >= 0x40 && ownLength < size) {
        size = ownLength;
    }

    // Block headers are 8 bytes (u16 sizes) up to 1.31 and 12 bytes (u32 sizes) from 1.32 on. The
    // first block header tells which: in the wide form the high half of the compressed size is 0 where
    // the narrow form holds its decompressed size.
    const uint32_t firstBlock = ByteReader::load32(image + 0x1C);
    const uint32_t blockCount = ByteReader::load32(image + 0x2C);
    bool wide = false;
    if (firstBlock <= size && size - firstBlock >= 8) {
        const uint8_t* h = image + firstBlock;
        wide = ByteReader::load16(h + 2) == 0 && ByteReader::load32(h + 4) != 0;
    }
    const size_t headerSize = wide ? 12 : 8;

    struct Block {
        const uint8_t* z;
        uint32_t c, d;
    };
    std::vector<Block> blocks;
    uint64_t total = 0;
    size_t at = firstBlock;
    for (uint32_t i = 0; i < blockCount; ++i) {
        if (at > size || size - at < headerSize) {
            break;
        }
        const uint8_t* h = image + at;
        const uint32_t c = wide ? ByteReader::load32(h) : ByteReader::load16(h);
        const uint32_t d = wide ? ByteReader::load32(h + 4) : ByteReader::load16(h + 2);
        if (size - at - headerSize < c || d > uint64_t{c} * kMaxInflateRatio + 64) {
            break;
        }
        blocks.push_back({h + headerSize, c, d});
        total += d;
        at += headerSize + c;
    }

    data.resize(static_cast<size_t>(total));
    bool allInflated = true;
    size_t out = 0;
    for (const Block& b : blocks) {
        if (b.d == 0) {
            continue;
        }
        z_stream z{};
        if (inflateInit(&z) != Z_OK) {
            refuse();
            return;
        }
        z.next_in = const_cast<Bytef*>(b.z);
        z.avail_in = b.c;
        z.next_out = data.data() + out;
        z.avail_out = b.d;
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            refuse(); // a damaged block
            return;
        }
        if (produced < b.d) {
            std::memset(data.data() + out + produced, 0, b.d - produced); // what the block did not give
            allInflated = false;
        }
        out += b.d;
    }
    complete = blocks.size() == blockCount && allInflated;

    valid = true;
    if (!Parser(*this).run()) {
        refuse(); // the game start data runs past the end of the data
    }
}

void Wc3Info::refuse() {
    versionNumber = 0;
    buildNumber = 0;
    gameTime = 0;
    replayLength = 0;
    activeTime = 0;
    paused = 0;
    for (auto& p : players) {
        p = PlayerRecord{};
    }
    for (auto& s : slots) {
        s = SlotEntry{};
    }
    loserId = 0;
    winnerId = 0;
    gameName = "";
    settings = nullptr;
    std::memset(mapPath, 0, sizeof(mapPath));
    gameType = nullptr;
    playerCount = 0;
    firstTeamSize = 0;
    data.clear();
    data.shrink_to_fit();
    fileTime = 0;
    valid = false;
    std::memset(identifier, 0, sizeof(identifier));
    chat.clear();
    lobbySize = 12;
    slotCount = 0;
    complete = false;
    irregularBlocks = 0;
    std::memset(decodedSettings, 0, sizeof(decodedSettings));
}

uint32_t ReadFileTime(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return 0;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return 0;
    }
    const bool statOk = fstat(fileno(f), &st) == 0;
    std::fclose(f);
    if (!statOk) {
        return 0;
    }
    std::tm local{};
    const time_t t = st.st_mtime;
    if (!localtime_r(&t, &local)) {
        return 0;
    }
    const int years = local.tm_year + 1900 - 1980;
    if (years < 0 || years > 127) {
        return 0;
    }
    const uint32_t date = (static_cast<uint32_t>(years) << 9) |
                          (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(local.tm_mday);
    const uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                          (static_cast<uint32_t>(local.tm_min) << 5) |
                          static_cast<uint32_t>(local.tm_sec / 2);
    return (date << 16) | time;
}
