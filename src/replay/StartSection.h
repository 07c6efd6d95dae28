// The game start data at the beginning of the decompressed data: the host's and the other players'
// records, the game name and the encoded settings with the map path, the lobby metadata records of
// the later clients (protobuf), and the slot table. Internal to the replay reader.
#pragma once

#include "ByteReader.h"
#include "Wc3Info.h"

namespace replay {

enum class StartRecordId : uint8_t {
    Host = 0x00,
    Player = 0x16,
    SlotTable = 0x19,
    Metadata = 0x38,  // lobby metadata of the 2.0.2 clients (and its numbering)
    MetadataB = 0x39, // lobby metadata of the earlier Reforged clients
};

constexpr uint8_t operator+(StartRecordId id) {
    return static_cast<uint8_t>(id);
}

struct StartFacts {
    bool hasMetadata38 = false; // a 0x38 record: the replay uses the 2.0.2 action numbering
};

// Reads the start data from in's position into state (in stops after it). False when it runs past
// the end of the data.
bool readStartSection(ByteReader& in, ReplayState& state, StartFacts& facts);

} // namespace replay
