// Writes a few fixture replays into a folder, as seeds for the replay fuzzer.
#include "fixtures/ReplayWriter.h"

#include <string>

using fixtures::Actions;
using fixtures::Bytes;

namespace {

// A replay whose blocks claim what zlib could at most give for their size (1032 times), each a short
// stream padded with junk, about 256 KiB in all: a reader that trusts the claims allocates and fills
// about 250 MB.
Bytes craftedSize(fixtures::ReplaySpec game) {
    game.wideBlockHeaders = true;
    Bytes bytes = fixtures::buildReplay(game);
    const Bytes small = fixtures::buildReplay(fixtures::oneVersusOne());
    const Bytes stream(small.begin() + 0x44 + 8, small.end()); // a short zlib stream
    const uint32_t c = 1 << 14;
    uint32_t count = 1;
    while (bytes.size() + 12 + c <= (1u << 18)) {
        fixtures::putU32(bytes, c);
        fixtures::putU32(bytes, c * 1032);
        fixtures::putU32(bytes, 0);
        Bytes block(stream.begin(), stream.end());
        block.resize(c, 0x5A);
        bytes.insert(bytes.end(), block.begin(), block.end());
        ++count;
    }
    for (int i = 0; i < 4; ++i) {
        bytes[0x20 + i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
        bytes[0x2C + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string dir = argv[1];
    fixtures::ReplaySpec classic = fixtures::oneVersusOne();
    classic.records.chat(1, 0, "gl hf")
        .timeSlot(100,
                  {{1, Actions().rightClick().select(2, 1)}, {2, Actions().ability(4, "Hamg").select(1, 1)}})
        .leave(1, 2, 7)
        .leave(12, 1, 9);
    fixtures::writeFile(dir + "/classic.w3g", fixtures::buildReplay(classic));

    fixtures::ReplaySpec early = classic;
    early.build = 6030;
    early.records.timeSlot(100, {{1, Actions().raw({0x1A, 0x19}).raw(fixtures::Bytes(12, 0))}});
    fixtures::writeFile(dir + "/early.w3g", fixtures::buildReplay(early));

    fixtures::ReplaySpec reforged = classic;
    reforged.build = 6117;
    reforged.version = 10100;
    reforged.wideBlockHeaders = true;
    reforged.metadata = fixtures::metadataRecord(
        0x38, 3, fixtures::protobufField(1, fixtures::protobufPlayer(2, "Alice#1234")));
    reforged.records.timeSlot(100, {{1, Actions().raw({0x77, 'a', 0, 'b', 0, 1, 2, 3, 4}).rightClick()}});
    fixtures::writeFile(dir + "/reforged.w3g", fixtures::buildReplay(reforged));
    fixtures::writeFile(dir + "/crafted-size.w3g", craftedSize(classic));
    return 0;
}
