// Writes a few fixture replays into a folder, as seeds for the replay fuzzer.
#include "fixtures/ReplayWriter.h"

#include <string>

using fixtures::Actions;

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
    return 0;
}
