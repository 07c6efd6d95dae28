// Wc3Info: one parsed Warcraft III replay (.w3g).
//
// Built in one go by its constructor and read through public fields (the ReplayState). Texts are
// zero-terminated byte strings that point into `data` (or, for a Battle.net tag restored from the lobby
// metadata, into the player record), and stay valid as long as the object lives. The object refers into
// itself and into `data`, so it can be neither copied nor moved: hold it by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An allocator that leaves bytes uninitialised on resize: the replay data is written by the inflater
// right after it is allocated, so zero-filling it first would only cost time.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ReplayBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// A slot record of the lobby's slot table, decoded. Records of 9 bytes hold every field; the 8-byte
// records of the early patches hold no handicap (read as 0). The action analysis writes the detected
// race bit of a random player into `race`. Read the raw codes through the accessors below.
struct SlotRecord {
    uint8_t playerId;   // 0 = no player
    uint8_t download;   // download percentage (not used)
    uint8_t slotStatus; // 0 open, 1 closed, 2 in use
    uint8_t computer;   // 0 human, 1 computer
    uint8_t team;       // 0..11 (0..23 from 1.29 on); observers 12 (24 from 1.29 on)
    uint8_t color;      // colour index
    uint8_t race;       // 0x01 human, 0x02 orc, 0x04 night elf, 0x08 undead, 0x20 random, 0x40 fixed
    uint8_t aiLevel;    // 0 easy, 1 normal, 2 insane
    uint8_t handicap;   // percent

    static constexpr uint8_t kUsed = 2;
    static constexpr uint8_t kHuman = 0;
    static constexpr uint8_t kComputer = 1;

    bool isUsed() const { return slotStatus == kUsed; }
    bool isHuman() const { return computer == kHuman; }
    bool isComputer() const { return computer == kComputer; }
    // Observers (and referees) sit on the team numbered like the lobby's size (12, or 24 from 1.29 on).
    bool isObserver(int lobbySize) const { return team >= lobbySize; }
    // A used slot that plays (not an observer).
    bool isPlaying(int lobbySize) const { return isUsed() && !isObserver(lobbySize); }
};
static_assert(sizeof(SlotRecord) == 9);

struct ActionEntry {
    uint32_t time;    // gameTime (ms) after the increment of the time slot that carried the action
    uint8_t actionId; // the action id as the classic numbering names it
};

struct PlayerRecord {
    uint8_t recordId = 0;       // 0 for the host's record, 0x16 for the others
    uint8_t playerId = 0;       // 1..24; 0 = no record read for this id
    const char* name = "";      // player name
    int32_t leaveReason = 0;    // reason of this player's leave record; 0 until one is read
    int32_t leaveResult = 0;    // result of this player's leave record; 0 until one is read
    SlotRecord* slot = nullptr; // the slot that names this player
    std::vector<ActionEntry> actions;
    int32_t heroes[3] = {-1, -1, -1}; // hero indices in first-seen order; -1 = empty
    int32_t heroCount = 0;
    std::string fullName; // storage for a Battle.net tag cut in the player record (see name)
};

struct SlotEntry {
    SlotRecord* record = nullptr;   // none for entries past the table's end
    PlayerRecord* player = nullptr; // none when the slot's player id is 0
    bool graphVisible = false;      // the actions window toggles it

    bool isUsed() const { return record && record->isUsed(); }
    bool isHuman() const { return record && record->isHuman(); }
    bool isComputer() const { return record && record->isComputer(); }
    bool isObserver(int lobbySize) const { return record && record->isObserver(lobbySize); }
    bool isPlaying(int lobbySize) const { return record && record->isPlaying(lobbySize); }
};

struct ChatEntry {
    uint32_t mode = 0;              // 0 all, 1 allies, 2 observers, 3 + k private to slot k
    PlayerRecord* player = nullptr; // the sender
    const char* text = "";          // the message's bytes as written (a leading UTF-8 mark stays)
    uint32_t time = 0;              // game time (ms) when it was sent
};

// Why a file was refused (Wc3Info::valid false). refusalText gives it in words.
enum class Refusal : uint8_t {
    None,         // read (or nothing was asked for: an empty path)
    CannotOpen,   // the file is missing or cannot be read
    NotRegular,   // a folder, FIFO, socket or device
    FileTooLarge, // larger than any replay (Wc3Info::kMaxFileSize)
    NotAReplay,   // no replay signature, or a header this reader does not know
    OldPatch,     // a patch older than the first one read (build in refusedBuild)
    DamagedBlock, // a data block does not inflate (its number, from 1, in damagedBlock)
    CutShort,     // the file ends inside the header or the game start data
    DataTooLarge, // the data would pass Wc3Info::kMaxDataSize
};

// One action as the record walk meets it, in file order.
struct ActionEvent {
    const PlayerRecord* player; // the player whose command block holds it
    uint32_t gameTime;          // ms, as ActionEntry::time
    uint8_t actionId;           // in the numbering of 1.14b to 2.0.1, as ActionEntry::actionId
    const uint8_t* operands;    // the bytes after the id (inside Wc3Info::data)
    size_t operandSize;
    bool counted; // whether it counts towards the player's actions
};

// A hook into the record walk, for analyses beyond the counting, heroes and race that Wc3Info keeps
// (skills, build orders, ...). Pass it to the constructor to see every action during the parse, or
// to Wc3Info::visitActions to walk a parsed replay again. Actions come in file order, with the
// operands as the action table sizes them; unknown ids end their command block and are not passed.
// A time slot that runs past the end of the data is taken back by the reader: then takeBack() is
// the last call, and the actions passed since the last timeSlot() call are to be forgotten.
class ActionVisitor {
public:
    virtual ~ActionVisitor() = default;
    // A time slot holding commands begins; gameTime includes its increment.
    virtual void timeSlot(uint32_t gameTime) { (void)gameTime; }
    virtual void action(const ActionEvent& event) = 0;
    virtual void takeBack() {}
};

// Everything a parse produces, grouped so that a refused replay is reset by assigning a fresh one.
struct ReplayState {
    // Player ids run from 1 to kMaxPlayers, and at most kMaxSlots slots are stored. Replays before
    // 1.29 have a lobby of 12 (see lobbySize).
    static constexpr int kMaxPlayers = 24;
    static constexpr int kMaxSlots = 24;

    uint32_t versionNumber = 0; // game version number (minor part; shown as "1.%d")
    uint16_t buildNumber = 0;
    uint32_t gameTime = 0;     // ms, sum of all time-slot increments
    uint32_t replayLength = 0; // ms, from the header
    uint32_t activeTime = 0;   // ms, sum of the increments while not paused
    int32_t paused = 0;
    PlayerRecord players[kMaxPlayers];      // players[id-1] belongs to player id `id`
    SlotEntry slots[kMaxSlots];             // the slot table in file order
    SlotRecord slotRecords[kMaxSlots] = {}; // the decoded records the slots point to
    int32_t loserId = 0;
    int32_t winnerId = 0;
    const char* gameName = "";
    const uint8_t* settings = nullptr; // S[0]: the byte after the private string's zero
    char mapPath[128] = {};            // decoded map path and its zero, then the rest of the string
    const uint8_t* gameType = nullptr; // T[0..3]
    int32_t playerCount = 0;           // used slots whose team is below the lobby's observer team
    int32_t firstTeamSize = 0;
    ReplayBytes data;      // the whole decompressed replay data
    uint32_t fileTime = 0; // last write time, local, DOS packed
    bool valid = false;
    char identifier[5] = {}; // product id ("W3XP"), empty for a version-0 header
    std::vector<ChatEntry> chat;

    // Lobby facts that the later patches added: 12 before 1.29 (observers on team 12 and above),
    // 24 from 1.29 on (observers and referees on team 24).
    int lobbySize = 12;
    int slotCount = 0; // slots stored in `slots`
    // The game's random seed, written after the slot table: the same for every copy of one game.
    uint32_t randomSeed = 0;

    // Whether every block the header counts was present and inflated to its full size.
    bool complete = false;

    // Command blocks whose actions did not end exactly at the block's length (an action the reader
    // does not know, or operands running past the block).
    int32_t irregularBlocks = 0;

    // The decoded settings bytes D[0..3] (zero when not valid).
    uint8_t decodedSettings[4] = {};

    // Why the replay was refused (None when valid), with the build of an old patch or the number
    // (from 1) of a damaged block.
    Refusal refusal = Refusal::None;
    uint16_t refusedBuild = 0;
    uint32_t damagedBlock = 0;

    // Where the record stream starts in `data`, and the action numbering it is read with (an
    // ActionNumbering value); kept so that visitActions can walk it again.
    size_t streamOffset = 0;
    uint8_t numbering = 0;
};

class Wc3Info : public ReplayState {
public:
    // Files larger than this are refused unread; no real replay comes near it.
    static constexpr uint64_t kMaxFileSize = uint64_t{256} << 20;
    // The decompressed data may not grow past this: the largest real replays hold about 10 MiB.
    static constexpr uint64_t kMaxDataSize = uint64_t{128} << 20;

    // Reads the file at path. An empty path or "0" gives a refused object (reason None); the file is
    // opened without blocking and must be a regular file.
    explicit Wc3Info(const std::string& path, ActionVisitor* visitor = nullptr);
    // Reads a replay held in memory (same behaviour as reading it from a file; fileTime stays 0).
    Wc3Info(const uint8_t* bytes, size_t size, ActionVisitor* visitor = nullptr);

    Wc3Info(const Wc3Info&) = delete;
    Wc3Info& operator=(const Wc3Info&) = delete;

    // The team number from which a slot is an observer (12, or 24 from 1.29 on).
    int observerTeam() const { return lobbySize; }
    // A custom game (game type byte T[0] = 9).
    bool isCustomGame() const { return gameType && gameType[0] == 9; }

    // Why the file was refused, in words ("not a replay", "damaged block 3", ...); empty when valid.
    std::string refusalText() const;

    // Walks the record stream of a valid replay again and passes every action to visitor (the same
    // walk, order and times as during the parse). Changes nothing in this object.
    void visitActions(ActionVisitor& visitor) const;

private:
    void parse(const uint8_t* file, size_t size, ActionVisitor* visitor);
    void refuse(Refusal why);
};

// The last-write time of the file at path in local time, DOS packed (date << 16 | time); 0 when the
// file is missing, cannot be opened, or its time cannot be held in the DOS form.
uint32_t ReadFileTime(const std::string& path);
