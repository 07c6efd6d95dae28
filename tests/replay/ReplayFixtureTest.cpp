// The replay reader on synthetic replays built by the fixture writer: container, start data, record
// stream and action analysis.
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <memory>

using fixtures::Actions;
using fixtures::Bytes;
using fixtures::ReplaySpec;

namespace {

// Parses raw bytes, for files the fixture writer does not build itself, such as wrapped, shifted
// or damaged ones.
std::unique_ptr<Wc3Info> parse(const Bytes& bytes) {
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}
// Builds the whole replay file from the spec, then parses it.
std::unique_ptr<Wc3Info> parse(const ReplaySpec& game) {
    return parse(fixtures::buildReplay(game));
}

} // namespace

TEST(Container, AcceptsBuild6018AndRefuses6017) {
    struct Case {
        uint16_t build;
        bool valid;
    };
    // 6017 is refused while 6018 is accepted; later builds up to 6117 are read too.
    for (const Case c : {Case{6017, false}, Case{6018, true}, Case{6059, true}, Case{6117, true}}) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.build = c.build;
        EXPECT_EQ(parse(game)->valid, c.valid) << c.build;
    }
}

TEST(Container, HeaderVersionsAndIdentifier) {
    ReplaySpec v1 = fixtures::oneVersusOne();
    v1.product = "ABCD";
    auto a = parse(v1);
    EXPECT_STREQ(a->identifier, "ABCD");
    // With the version 1 header, the identifier, the fixture's default version 26 and its replay
    // length of 600000 are read back.
    EXPECT_EQ(a->versionNumber, 26u);
    EXPECT_EQ(a->replayLength, 600000u);

    ReplaySpec v0 = fixtures::oneVersusOne();
    v0.headerVersion = 0;
    v0.version = 7;
    auto b = parse(v0);
    ASSERT_TRUE(b->valid);
    // A version 0 header carries no identifier, so the field stays an empty string.
    EXPECT_STREQ(b->identifier, "");
    EXPECT_EQ(b->versionNumber, 7u); // (0 << 16) | 7

    ReplaySpec v2 = fixtures::oneVersusOne();
    v2.headerVersion = 2;
    // A header version of 2 is refused.
    EXPECT_FALSE(parse(v2)->valid);
}

TEST(Container, SignatureMustHoldWarcraftIII) {
    struct Case {
        std::string signature;
        bool valid;
    };
    // The explicit lengths keep the trailing 0x1A and the leading zero byte inside the strings.
    // The text before the first zero must contain Warcraft III, at any position.
    const Case cases[] = {{std::string("Warcraft III recorded game\x1A", 27), true},
                          {"A Warcraft III file", true},
                          {std::string("\0Warcraft III", 13), false}, // empty signature text
                          {"Warcraft 3 recorded game", false}};
    for (const Case& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.signature = c.signature;
        EXPECT_EQ(parse(game)->valid, c.valid) << c.signature;
    }
}

TEST(Container, BlocksOfDifferentSizesAreLaidBackToBack) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.records.chat(1, 0, "hello").timeSlot(100, {{1, Actions().rightClick()}});
    // The data is built once and then packed again into blocks of each size.
    const Bytes data = fixtures::buildData(game);
    for (size_t blockSize : {size_t{7}, size_t{64}, size_t{100}, size_t{8192}}) {
        game.blockSize = blockSize;
        game.padLastBlock = false;
        auto info = parse(fixtures::buildReplayFromData(game, data));
        ASSERT_TRUE(info->valid) << blockSize;
        // The blocks, decompressed and joined, give back the data byte for byte. At block size 7
        // the message spans block boundaries and is still read.
        EXPECT_TRUE(std::equal(info->data.begin(), info->data.end(), data.begin(), data.end())) << blockSize;
        ASSERT_EQ(info->chat.size(), 1u);
        EXPECT_STREQ(info->chat[0].text, "hello");
    }
}

TEST(Container, WideBlockHeadersAndStreamEndsAreRead) {
    // All four pairs of block header width and stream end marker must give a complete replay with
    // its one action.
    for (bool wide : {false, true}) {
        for (bool streamEnd : {false, true}) {
            ReplaySpec game = fixtures::oneVersusOne();
            game.wideBlockHeaders = wide;
            game.streamEnd = streamEnd;
            game.records.timeSlot(100, {{1, Actions().rightClick()}});
            auto info = parse(game);
            ASSERT_TRUE(info->valid);
            EXPECT_TRUE(info->complete);
            EXPECT_EQ(info->players[0].actions.size(), 1u) << wide << streamEnd;
        }
    }
}

TEST(Container, NetEaseWrapperIsFoundAndTrailingDataIgnored) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.records.chat(2, 0, "wrapped");
    const Bytes replay = fixtures::buildReplay(game);
    // A 128-byte wrapper header starting with GRBN, then the metadata its 0x0C field announces,
    // then the replay.
    Bytes wrapped(0x80, 0);
    std::copy_n("GRBN", 4, wrapped.begin());
    wrapped[0x04] = 2;
    wrapped[0x08] = 11;
    wrapped[0x0C] = 0x10; // 16 bytes of metadata follow the 128-byte header
    wrapped.insert(wrapped.end(), 16, 0x55);
    wrapped.insert(wrapped.end(), replay.begin(), replay.end());
    // Bytes after the replay that start like a zlib stream must not be read as another block.
    wrapped.insert(wrapped.end(), {0x00, 0x78, 0x9C, 0x01, 0x02}); // a trailer after the replay
    auto info = parse(wrapped);
    ASSERT_TRUE(info->valid);
    ASSERT_EQ(info->chat.size(), 1u);
    EXPECT_STREQ(info->chat[0].text, "wrapped");

    // A wrapper of zeros with no replay inside is refused.
    Bytes noReplay(0x200, 0);
    std::copy_n("GRBN", 4, noReplay.begin());
    EXPECT_FALSE(parse(noReplay)->valid);
}

TEST(StartSection, PlayersGameNameMapPathAndCounts) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.gameName = "My Game";
    game.mapPath = "Maps\\X\\(4)Name.w3x";
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    EXPECT_STREQ(info->gameName, "My Game");
    EXPECT_STREQ(info->mapPath, "Maps\\X\\(4)Name.w3x");
    EXPECT_STREQ(info->players[0].name, "Bob");
    EXPECT_EQ(info->players[0].recordId, 0);
    EXPECT_STREQ(info->players[1].name, "Alice");
    EXPECT_EQ(info->players[1].recordId, 0x16);
    EXPECT_EQ(info->playerCount, 2);
    // One player on each side gives a first team of one.
    EXPECT_EQ(info->firstTeamSize, 1);
    // Slots point to the player of their id and players point back to their slot record, so both
    // directions of the link are checked.
    EXPECT_EQ(info->slots[0].player, &info->players[0]);
    EXPECT_EQ(info->players[1].slot, info->slots[1].record);
    EXPECT_EQ(info->gameType[0], 0x09);
}

TEST(StartSection, ExtraDataIsAsLongAsItsSizeByte) {
    // More start data follows each extra field, so a wrong skip would garble the game name or the
    // second player's name.
    for (size_t extra : {size_t{0}, size_t{1}, size_t{2}, size_t{8}}) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.host.extra = Bytes(extra, 0x33);
        game.others[0].extra = Bytes(extra, 0x44);
        auto info = parse(game);
        ASSERT_TRUE(info->valid) << extra;
        EXPECT_STREQ(info->gameName, "Fixture Game") << extra;
        EXPECT_STREQ(info->players[1].name, "Alice") << extra;
        EXPECT_EQ(info->playerCount, 2) << extra;
    }
}

TEST(StartSection, CountsAcrossTeamsObserversAndComputers) {
    using S = fixtures::SlotSpec;
    struct Case {
        std::vector<S> slots;
        int playerCount, firstTeamSize;
    };
    // Observers on team 12 are not counted and a computer counts as a player. Empty and closed
    // slots count as nothing, which leaves one player in the last case.
    const Case cases[] = {
        {{{1, 2, 0, 0}, {2, 2, 0, 1}, {3, 2, 0, 12}, {4, 2, 0, 12}}, 2, 1}, // two observers
        {{{1, 2, 0, 0}, {2, 2, 0, 0}, {3, 2, 0, 1}, {4, 2, 0, 1}}, 4, 2},   // 2v2
        {{{1, 2, 0, 0}, {0, 2, 1, 1}}, 2, 1},                               // a computer
        {{{1, 2, 0, 0}, {2, 0, 0, 1}, {0, 1, 0, 1}}, 1, 1},                 // empty and closed slots
    };
    for (const Case& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        // Four named players are offered in each case; the slot table of the case decides which of
        // them take part.
        game.others = {{2, "Alice", {0}}, {3, "Carol", {0}}, {4, "Dave", {0}}};
        game.slots = c.slots;
        auto info = parse(game);
        ASSERT_TRUE(info->valid);
        EXPECT_EQ(info->playerCount, c.playerCount);
        EXPECT_EQ(info->firstTeamSize, c.firstTeamSize);
    }
}

TEST(StartSection, LobbyOf24FromBuild6060) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.build = 6060;
    game.version = 29;
    game.others = {{2, "Alice", {0}}, {20, "Tom", {0}}};
    game.slots = {{1, 2, 0, 0, 0}, {2, 2, 0, 13, 13}, {20, 2, 0, 24, 24}};
    // The remaining slots up to 24 are empty, so the table has its full 24 entries.
    for (int i = 3; i < 24; ++i) {
        game.slots.push_back({0, 0, 0, 0, static_cast<uint8_t>(i)});
    }
    game.records.leave(12, 20, 9).chat(20, 2, "obs");
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    EXPECT_EQ(info->lobbySize, 24);
    EXPECT_EQ(info->slotCount, 24);
    EXPECT_EQ(info->playerCount, 2); // team 13 counts, team 24 is an observer
    // Players are indexed by id minus one, so id 20 is players[19].
    EXPECT_STREQ(info->players[19].name, "Tom");
    EXPECT_EQ(info->players[19].slot, info->slots[2].record);
    ASSERT_EQ(info->chat.size(), 1u);
    // The leave of id 20 is recorded, since ids up to 24 are players in this lobby.
    EXPECT_EQ(info->players[19].leaveReason, 12);

    // Before 1.29 only 12 slots are stored and ids above 12 are not players.
    game.build = 6059;
    // The same spec under build 6059 keeps only 12 slots, so id 20 is not a player and its chat is
    // dropped.
    auto classic = parse(game);
    ASSERT_TRUE(classic->valid);
    EXPECT_EQ(classic->slotCount, 12);
    EXPECT_TRUE(classic->chat.empty());
}

TEST(StartSection, SettingsBitsAreDecodedWithTheirMasks) {
    ReplaySpec game = fixtures::oneVersusOne();
    // The four bytes must come back unchanged through the writer's encoding and the reader's
    // masks.
    game.decodedSettings[0] = 0x03;
    game.decodedSettings[1] = 0x3F;
    game.decodedSettings[2] = 0x01;
    game.decodedSettings[3] = 0x46;
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    EXPECT_EQ(info->decodedSettings[0], 0x03);
    EXPECT_EQ(info->decodedSettings[1], 0x3F);
    EXPECT_EQ(info->decodedSettings[2], 0x01);
    EXPECT_EQ(info->decodedSettings[3], 0x46);
}

TEST(StartSection, LongMapPathIsCutAndEndsWithZero) {
    ReplaySpec game = fixtures::oneVersusOne();
    // A path of 5 + 300 + 4 characters, far longer than the 128-byte field.
    game.mapPath = "Maps\\" + std::string(300, 'x') + ".w3x";
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    // The field's last byte holds the terminating zero after the first 127 characters kept.
    EXPECT_EQ(info->mapPath[127], 0);
    EXPECT_EQ(std::string(info->mapPath).size(), 127u);
}

TEST(StartSection, PrivateStringAndMetadataRecordsAreSteppedOver) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.privateString = "secret7";
    game.others[0].name = "LongNameCut#123"; // cut at 15 bytes in the player record
    Bytes players = fixtures::protobufField(1, fixtures::protobufPlayer(1, "Bob#1111"));
    const Bytes second = fixtures::protobufField(1, fixtures::protobufPlayer(2, "LongNameCut#12345"));
    players.insert(players.end(), second.begin(), second.end());
    // A third metadata player, id 9, who sits in no slot.
    const Bytes ghost = fixtures::protobufField(1, fixtures::protobufPlayer(9, "Ghost#1"));
    players.insert(players.end(), ghost.begin(), ghost.end());
    game.metadata = fixtures::metadataRecord(0x39, 3, players);
    // An empty record of another kind after the players, which must be stepped over too.
    const Bytes skins = fixtures::metadataRecord(0x39, 4, {});
    game.metadata.insert(game.metadata.end(), skins.begin(), skins.end());
    game.slotRecordSize = 11; // a longer slot record, told by the table's length
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    // The map path after the private string and the metadata is read in full, so both were skipped
    // by their lengths.
    EXPECT_STREQ(info->mapPath, "Maps\\FrozenThrone\\(2)EchoIsles.w3x");
    EXPECT_STREQ(info->players[0].name, "Bob"); // not cut: the record's own name stays
    // The second player takes the longer metadata name over the 15-byte name cut in its record.
    EXPECT_STREQ(info->players[1].name, "LongNameCut#12345");
    EXPECT_EQ(info->players[8].playerId, 0); // a metadata player who is in no slot is ignored
    // With 11-byte slot records the second slot's team still reads as 1, so the stride follows the
    // table's length.
    EXPECT_EQ(info->slots[1].record->team, 1);
    EXPECT_EQ(info->playerCount, 2);
}

TEST(RecordStream, LeaveRulesDecideWinnerAndLoser) {
    // One leave record: its reason code, the leaving player's id and its result code.
    struct Leave {
        uint32_t reason;
        uint8_t id;
        uint32_t result;
    };
    struct Case {
        const char* what;
        std::vector<Leave> leaves;
        int players;
        int winner, loser;
    };
    const Case cases[] = {
        {"loser by 1/8, then 12/9 is not a win", {{1, 2, 8}, {12, 1, 9}}, 2, 0, 2},
        {"12/8 wins", {{12, 1, 8}}, 2, 1, 0},
        {"final two-player rule", {{1, 2, 11}, {12, 1, 7}}, 2, 0, 1},
        {"final rule needs two players", {{1, 2, 11}, {12, 1, 7}}, 3, 0, 0},
        {"victory and defeat codes decide first", {{1, 1, 1}, {7, 2, 7}, {9, 1, 9}}, 2, 1, 2},
        {"an observer's early 1/1 does not beat 7/7", {{1, 3, 1}, {7, 2, 7}, {9, 1, 9}}, 2, 1, 2},
        {"ids outside the lobby are stepped over", {{12, 13, 8}, {12, 1, 9}}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.others = {{2, "Alice", {0}}, {3, "Carol", {0}}};
        // With three players the third slot plays on team 2; otherwise team 12 makes it an
        // observer, which leaves two players.
        game.slots = {{1, 2, 0, 0}, {2, 2, 0, 1}, {3, 2, 0, static_cast<uint8_t>(c.players == 3 ? 2 : 12)}};
        for (const Leave& l : c.leaves) {
            game.records.leave(l.reason, l.id, l.result);
        }
        auto info = parse(game);
        ASSERT_TRUE(info->valid) << c.what;
        EXPECT_EQ(info->playerCount, c.players) << c.what;
        EXPECT_EQ(info->winnerId, c.winner) << c.what;
        EXPECT_EQ(info->loserId, c.loser) << c.what;
    }
}

TEST(RecordStream, ChatIsSteppedByItsLengthField) {
    ReplaySpec game = fixtures::oneVersusOne();
    // An empty message, one padded by an extra byte beyond its text, a third message and then a
    // leave. The walk must follow each length field to reach them all.
    game.records.chat(1, 0, "").chat(2, 1, "padded", 1).chat(1, 3, "after").leave(1, 2, 7);
    auto info = parse(game);
    ASSERT_EQ(info->chat.size(), 3u);
    EXPECT_STREQ(info->chat[0].text, "");
    EXPECT_EQ(info->chat[1].mode, 1u);
    EXPECT_EQ(info->chat[1].player, &info->players[1]);
    EXPECT_STREQ(info->chat[2].text, "after");
    EXPECT_EQ(info->loserId, 2); // the walk went on past the padded message
}

TEST(RecordStream, ChecksumRecordsOfAnyLengthAndUnknownIds) {
    ReplaySpec game = fixtures::oneVersusOne();
    // Checksum records of 4, 24 and 152 bytes are each skipped, and the chat after them is
    // reached.
    game.records.checksum(4).checksum(24).checksum(152).chat(1, 0, "reached");
    EXPECT_EQ(parse(game)->chat.size(), 1u);

    ReplaySpec unknown = fixtures::oneVersusOne();
    // 0x55 is no known record id, so the walk stops there and the chat behind it is never read.
    unknown.records.raw({0x55}).chat(1, 0, "never");
    auto info = parse(unknown);
    ASSERT_TRUE(info->valid);
    EXPECT_TRUE(info->chat.empty());
    EXPECT_STREQ(info->players[1].name, "Alice"); // the start data stays
}

TEST(Actions, ClockPauseAndCounting) {
    ReplaySpec game = fixtures::oneVersusOne();
    // Slots of 2, 100, 100 and 50 ms give a game time of 252.
    game.records
        .timeSlot(2) // no command blocks: only the clock
        .timeSlot(100, {{1, Actions().rightClick().pause()}})
        .timeSlot(100, {{1, Actions().rightClick()}}) // paused: counted, not active
        .timeSlot(50, {{1, Actions().resume().id(0x61, 0)}});
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    EXPECT_EQ(info->gameTime, 252u);
    // Active time is 2 + 100 = 102: the slot that pauses still counts, but the paused slot and the
    // slot that resumes do not.
    EXPECT_EQ(info->activeTime, 102u);
    // The two right clicks and 0x61 are listed; the pause and resume actions are not.
    ASSERT_EQ(info->players[0].actions.size(), 3u);
    // An action takes the clock after its slot's time is added: 2 + 100 = 102.
    EXPECT_EQ(info->players[0].actions[0].time, 102u);
    EXPECT_EQ(info->players[0].actions[2].actionId, 0x61);
}

TEST(Actions, SelectionRule) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.records
        .timeSlot(100, {{1, Actions().select(2, 1)}, {2, Actions().select(1, 1)}}) // second not counted
        .timeSlot(100, {{2, Actions().select(1, 2)}}); // first of its record: counted
    auto info = parse(game);
    // Player 1's selection counts, player 2's first-slot selection does not and its second-slot
    // selection does, so each player has one action.
    EXPECT_EQ(info->players[0].actions.size(), 1u);
    EXPECT_EQ(info->players[1].actions.size(), 1u);
}

TEST(Actions, RaceDetectionAndHeroes) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.slots[0].race = 0x20;
    game.slots[1].race = 0x60;
    game.records.timeSlot(100, {{1, Actions().ability(0x0002, "opeo").ability(0x0002, "hpea")},
                                {2, Actions().ability(0x0042, "ewsp")},
                                {1, Actions()
                                        .ability(0x0004, "Hamg")
                                        .ability(0x0004, "Hamg")
                                        .ability(0x0004, "Obla")
                                        .ability(0x0004, "Nfir")
                                        .ability(0x0004, "Edem")}});
    auto info = parse(game);
    // The race found from the orders is merged into the slot's race byte: 0x20 becomes 0x22 and
    // 0x60 becomes 0x64.
    EXPECT_EQ(info->slots[0].record->race, 0x22);
    EXPECT_EQ(info->slots[1].record->race, 0x64);
    // The second Hamg adds no entry, and the heroes are listed in the order they were first
    // ordered.
    EXPECT_EQ(info->players[0].heroCount, 3);
    EXPECT_EQ(info->players[0].heroes[0], 6);  // Archmage
    EXPECT_EQ(info->players[0].heroes[1], 11); // Blademaster
    EXPECT_EQ(info->players[0].heroes[2], 23); // Firelord
}

TEST(Actions, ClassicTableOfTheEarlyPatches) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.build = 6030;
    game.records.timeSlot(100, {{1, Actions().raw({0x1A, 0x19}).raw(Bytes(12, 0)).rightClick()},
                                {1, Actions().raw({0x1A, 0x01, 0x00}).rightClick()},
                                {1, Actions().raw({0x99}).rightClick()}, // unknown: rest of block skipped
                                {2, Actions().rightClick()}});
    // Under build 6030 the first two command blocks give their right clicks. The unknown 0x99 in
    // the third ends that block early and counts as one irregular block, while player 2's block is
    // read normally.
    auto info = parse(game);
    EXPECT_EQ(info->players[0].actions.size(), 2u);
    EXPECT_EQ(info->players[1].actions.size(), 1u);
    EXPECT_EQ(info->irregularBlocks, 1);
}

TEST(Actions, LaterPatchesSizeTheirNewActions) {
    ReplaySpec game = fixtures::oneVersusOne();
    // Build 6105 with version 10032 and wide block headers, so the sizes of the newer action ids
    // apply.
    game.build = 6105;
    game.version = 10032;
    game.wideBlockHeaders = true;
    Actions a;
    a.raw({0x1A, 0x19}).raw(Bytes(12, 0));             // 0x1A carries nothing, 0x19 twelve bytes
    a.raw({0x7B}).raw(Bytes(16, 0)).rightClick();      // an order handle before a counted order
    a.raw({0x6B, 'f', 0, 'm', 0, 'k', 0, 1, 2, 3, 4}); // a cache value
    a.raw({0x76}).raw(Bytes(10, 0)).rightClick();
    game.records.timeSlot(100, {{1, a}, {7, Actions().rightClick()}}); // player 7 has no record
    auto info = parse(game);
    // Both right clicks count and every other action is stepped over by its size, so no block ends
    // irregularly.
    EXPECT_EQ(info->players[0].actions.size(), 2u);
    EXPECT_EQ(info->irregularBlocks, 0);
}

TEST(Actions, TheRenumberingOf202IsChosenByMetadataOrData) {
    // In the 2.0.2 numbering the raw id 0x77 is a sync string (two texts and 4 bytes).
    const Bytes syncString = {0x77, 'a', 0, 'b', 0, 1, 2, 3, 4};
    // Either the 0x38 metadata record or, without it, the data itself at build 6117 must lead to
    // the 2.0.2 numbering for the sync string.
    for (bool kind38 : {true, false}) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.build = 6117;
        game.version = 10100;
        game.wideBlockHeaders = true;
        if (kind38) {
            game.metadata = fixtures::metadataRecord(0x38, 4, {});
        }
        game.records.timeSlot(100, {{1, Actions().raw(syncString).rightClick()}});
        auto info = parse(game);
        EXPECT_EQ(info->players[0].actions.size(), 1u) << kind38;
        EXPECT_EQ(info->irregularBlocks, 0) << kind38;
    }
    // Without 0x38 records, a block that closes only in the older numbering keeps it.
    ReplaySpec older = fixtures::oneVersusOne();
    // Build 6115 with version 10100: 0x7B followed by 16 bytes closes the block only in the older
    // numbering, which is kept.
    older.build = 6115;
    older.version = 10100;
    older.records.timeSlot(100, {{1, Actions().raw({0x7B}).raw(Bytes(16, 0)).rightClick()}});
    auto info = parse(older);
    EXPECT_EQ(info->players[0].actions.size(), 1u);
    EXPECT_EQ(info->irregularBlocks, 0);
}

TEST(ReadFileTimeTest, MissingFileGivesZeroAndAFileGivesItsDosTime) {
    namespace fs = std::filesystem;
    // A missing file and an empty path both give 0.
    EXPECT_EQ(ReadFileTime("/nonexistent/file.w3g"), 0u);
    EXPECT_EQ(ReadFileTime(""), 0u);
    const fs::path file =
        fs::temp_directory_path() / ("kesta-filetime-" + std::to_string(std::random_device{}()) + ".w3g");
    ASSERT_TRUE(fixtures::writeFile(file.string(), Bytes{1, 2, 3}));
    // Sets the file's last change to the moment t (seconds since 1970, UTC).
    const auto changedAt = [&](std::time_t t) {
        std::error_code error;
        fs::last_write_time(
            file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)), error);
        return !error;
    };
    std::tm local{};
    // 13:45:31 local time on 15 July 2004. tm_mon counts from 0, and tm_isdst -1 lets mktime
    // decide on daylight saving.
    local.tm_year = 2004 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    ASSERT_TRUE(changedAt(std::mktime(&local)));
    // The high half holds the DOS date, (2004 - 1980 = 24) << 9 | month 7 << 5 | day 15. The low
    // half holds the time, 13 << 11 | 45 << 5 | 31 / 2 = 15. So the file time is read back in
    // local time.
    const uint32_t expected = ((24u << 9 | 7u << 5 | 15u) << 16) | (13u << 11 | 45u << 5 | 15u);
    EXPECT_EQ(ReadFileTime(file.string()), expected);
    ASSERT_TRUE(changedAt(0)); // 1970: before DOS time begins
    EXPECT_EQ(ReadFileTime(file.string()), 0u);
    fs::remove(file);
}

TEST(Refusal, EachRefusedFileSaysWhy) {
    const Bytes good = fixtures::buildReplay(fixtures::oneVersusOne());
    ReplaySpec old = fixtures::oneVersusOne();
    old.build = 6017;
    ReplaySpec twoBlocks = fixtures::oneVersusOne();
    twoBlocks.blockSize = 64;
    Bytes damaged = fixtures::buildReplay(twoBlocks);
    // The second block starts after the first block's 8-byte header and its compressed bytes.
    const size_t second = 0x44 + 8 + (damaged[0x44] | damaged[0x45] << 8);
    // Overwriting the second block's zlib header must refuse the file and name block 2.
    damaged[second + 8] = damaged[second + 9] = 0xFF;
    const Bytes start = fixtures::buildData(fixtures::oneVersusOne());
    ReplaySpec unpadded = fixtures::oneVersusOne();
    unpadded.padLastBlock = false;
    struct Case {
        const char* what;
        Bytes bytes;
        Refusal refusal;
        std::string text;
    };
    // Each case gives the refusal and its text: a header cut at 0x30 bytes and start data missing
    // its last 20 bytes are both cut short.
    const Case cases[] = {
        {"valid", good, Refusal::None, ""},
        {"no signature", Bytes(4000, 'x'), Refusal::NotAReplay, "not a replay"},
        {"empty", Bytes(), Refusal::NotAReplay, "not a replay"},
        {"old patch", fixtures::buildReplay(old), Refusal::OldPatch, "unsupported old patch (build 6017)"},
        {"damaged block", damaged, Refusal::DamagedBlock, "damaged block 2"},
        {"header cut", Bytes(good.begin(), good.begin() + 0x30), Refusal::CutShort, "cut short"},
        {"start data cut", fixtures::buildReplayFromData(unpadded, Bytes(start.begin(), start.end() - 20)),
         Refusal::CutShort, "cut short"},
    };
    for (const Case& c : cases) {
        Wc3Info info(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(info.valid, c.refusal == Refusal::None) << c.what;
        EXPECT_EQ(info.refusal, c.refusal) << c.what;
        EXPECT_EQ(info.refusalText(), c.text) << c.what;
        if (!info.valid) {
            // A refused replay keeps nothing of what it read before the refusal.
            EXPECT_EQ(info.versionNumber, 0u) << c.what;
            EXPECT_EQ(info.buildNumber, 0u) << c.what;
            EXPECT_TRUE(info.data.empty()) << c.what;
            EXPECT_EQ(info.players[0].playerId, 0) << c.what;
            EXPECT_EQ(info.slots[0].record, nullptr) << c.what;
        }
    }
    // The path constructor reports a file it cannot open with its own text, while an empty path
    // asks for nothing and is not refused.
    EXPECT_EQ(Wc3Info("/nonexistent/game.w3g").refusalText(), "cannot be opened");
    EXPECT_EQ(Wc3Info("").refusal, Refusal::None); // nothing asked for
}

namespace {

// Records what the walk passes to a visitor.
struct Seen : ActionVisitor {
    // One action as the visitor received it, with the operands copied out so that they can be
    // compared after the walk.
    struct Event {
        int playerId;
        uint32_t time;
        uint8_t actionId;
        Bytes operands;
        bool counted;
        // Defaulted equality lets the event lists of two walks be compared whole.
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    std::vector<uint32_t> slots;
    int takenBack = 0;
    void timeSlot(uint32_t gameTime) override { slots.push_back(gameTime); }
    void action(const ActionEvent& e) override {
        events.push_back({e.player->playerId, e.gameTime, e.actionId,
                          Bytes(e.operands, e.operands + e.operandSize), e.counted});
    }
    // Counts how often the walk takes back actions it has already passed on.
    void takeBack() override { ++takenBack; }
};

} // namespace

TEST(ActionHook, AVisitorSeesEveryActionOfTheWalkDuringTheParseAndAfterIt) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.records.timeSlot(2)
        .timeSlot(100,
                  {{1, Actions().rightClick().select(2, 1)}, {2, Actions().select(1, 1).ability(4, "Hamg")}})
        .chat(1, 0, "between")
        .timeSlot(50, {{1, Actions().id(0x61, 0).id(0x1B, 9)}});
    const Bytes bytes = fixtures::buildReplay(game);
    Seen during;
    const auto info = std::make_unique<Wc3Info>(bytes.data(), bytes.size(), &during);
    ASSERT_TRUE(info->valid);
    // The 2 ms slot without command blocks is not passed on, so only 102 and 152 arrive.
    EXPECT_EQ(during.slots, (std::vector<uint32_t>{102, 152}));
    // Six actions: player 1's right click and selection and player 2's selection and ability at
    // 102, then 0x61 and 0x1B at 152. The chat in between is not an action.
    ASSERT_EQ(during.events.size(), 6u);
    EXPECT_EQ(during.events[0].actionId, 0x12);
    EXPECT_EQ(during.events[0].operands.size(), 30u);
    EXPECT_EQ(during.events[0].time, 102u);
    EXPECT_FALSE(during.events[2].counted); // mode 1 right after mode 2: the selection rule
    EXPECT_EQ(during.events[2].playerId, 2);
    EXPECT_EQ(during.events[3].actionId, 0x10);
    EXPECT_EQ(Bytes(during.events[3].operands.begin() + 2, during.events[3].operands.begin() + 6),
              (Bytes{'g', 'm', 'a', 'H'})); // the hero id as it stands in the data
    EXPECT_EQ(during.events[5].time, 152u);
    // The counted ones are exactly the players' action lists.
    for (int id : {1, 2}) {
        std::vector<uint8_t> counted;
        for (const Seen::Event& e : during.events) {
            if (e.playerId == id && e.counted) {
                counted.push_back(e.actionId);
            }
        }
        std::vector<uint8_t> listed;
        for (const ActionEntry& a : info->players[id - 1].actions) {
            listed.push_back(a.actionId);
        }
        EXPECT_EQ(counted, listed) << id;
    }
    // A second walk over the parsed replay gives the same, and changes nothing.
    const size_t listed = info->players[0].actions.size();
    Seen after;
    info->visitActions(after);
    EXPECT_EQ(after.events, during.events);
    EXPECT_EQ(after.slots, during.slots);
    // Walking again adds nothing to the action lists.
    EXPECT_EQ(info->players[0].actions.size(), listed);
}

TEST(ActionHook, ASlotCutByTheEndOfTheDataIsTakenBack) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.padLastBlock = false;
    // The second slot's right click is complete, but the selection after it claims 65535 entries
    // and runs past the end of the data.
    game.records.timeSlot(100, {{1, Actions().rightClick()}})
        .timeSlot(100, {{1, Actions().rightClick().raw({0x16, 0x01, 0xFF, 0xFF})}});
    const Bytes bytes = fixtures::buildReplay(game);
    Seen seen;
    Wc3Info info(bytes.data(), bytes.size(), &seen);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(seen.slots.size(), 2u);
    EXPECT_EQ(seen.events.size(), 2u); // the second slot's right click was passed ...
    EXPECT_EQ(seen.takenBack, 1);      // ... and then taken back
    // After the take-back only the first slot's right click stays listed.
    EXPECT_EQ(info.players[0].actions.size(), 1u);
}

TEST(SlotFacts, AccessorsDecodeTheRawCodes) {
    ReplaySpec game = fixtures::oneVersusOne();
    // A human, a computer, an observer on team 12 and an unused slot.
    game.slots = {{1, 2, 0, 0}, {0, 2, 1, 1}, {2, 2, 0, 12}, {0, 0, 0, 2}};
    auto info = parse(game);
    ASSERT_EQ(info->slotCount, 4);
    EXPECT_TRUE(info->slots[0].isPlaying(info->lobbySize));
    EXPECT_TRUE(info->slots[0].isHuman());
    EXPECT_TRUE(info->slots[1].isComputer());
    EXPECT_TRUE(info->slots[2].isObserver(info->lobbySize));
    EXPECT_FALSE(info->slots[2].isPlaying(info->lobbySize));
    EXPECT_FALSE(info->slots[3].isUsed());
    EXPECT_FALSE(info->slots[5].isUsed()); // past the table: no record
    EXPECT_TRUE(info->isCustomGame());
}

TEST(Container, AReplayAfterOtherDataIsFoundWithinTheFirstMiB) {
    const Bytes replay = fixtures::buildReplay(fixtures::oneVersusOne());
    struct Case {
        size_t before;
        bool valid;
    };
    // 1 MiB - 28: the signature ends exactly at the limit; one byte later it does not fit.
    for (const Case c : {Case{3000, true}, Case{(1u << 20) - 28, true}, Case{(1u << 20) - 27, false}}) {
        // Filler bytes before the replay, so the reader must search for the signature.
        Bytes file(c.before, 0x5A);
        file.insert(file.end(), replay.begin(), replay.end());
        auto info = parse(file);
        EXPECT_EQ(info->valid, c.valid) << c.before;
        if (c.valid) {
            EXPECT_STREQ(info->players[1].name, "Alice") << c.before;
        } else {
            EXPECT_EQ(info->refusal, Refusal::NotAReplay) << c.before;
        }
    }
}

TEST(StartSection, SlotRecordsOf8BytesHaveNoHandicap) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.build = 6018;
    // The 8-byte slot records of build 6018 have no handicap byte, so handicap reads 0 while team,
    // race and AI level still come through.
    game.slotRecordSize = 8;
    game.slots[1].aiLevel = 2;
    game.records.chat(2, 0, "after the table");
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    ASSERT_EQ(info->slotCount, 2);
    EXPECT_EQ(info->playerCount, 2);
    EXPECT_EQ(info->slots[1].player, &info->players[1]);
    EXPECT_EQ(info->slots[1].record->team, 1);
    EXPECT_EQ(info->slots[1].record->race, 0x02);
    EXPECT_EQ(info->slots[1].record->aiLevel, 2);
    EXPECT_EQ(info->slots[1].record->handicap, 0);
    // The chat after the table is reached only if the 8-byte stride is used.
    EXPECT_EQ(info->chat.size(), 1u);
}

TEST(Actions, SelectEventIsReadButNeverCounted) {
    for (uint16_t build : {6030, 6059, 6117}) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.build = build;
        // Two 0x1B actions of 9 operand bytes between two right clicks: both are read, and neither
        // is counted.
        game.records.timeSlot(100, {{1, Actions().rightClick().id(0x1B, 9).id(0x1B, 9).rightClick()}});
        auto info = parse(game);
        ASSERT_EQ(info->players[0].actions.size(), 2u) << build;
        // The second listed action is the second right click, 0x12.
        EXPECT_EQ(info->players[0].actions[1].actionId, 0x12) << build;
        EXPECT_EQ(info->irregularBlocks, 0) << build;
    }
}

TEST(Actions, EverySizeOfTheLaterPatchesIsSteppedOver) {
    struct Case {
        uint32_t version;
        uint16_t build;
        bool kind38; // the 2.0.2 numbering
        uint8_t id;
        size_t size;
    };
    const Case cases[] = {
        {26, 6059, false, 0x15, 51},   {26, 6059, false, 0x1F, 5},     {26, 6059, false, 0x63, 8},
        {26, 6059, false, 0x64, 8},    {26, 6059, false, 0x65, 8},     {26, 6059, false, 0xA0, 14},
        {26, 6059, false, 0xA1, 9},    {10032, 6105, false, 0xA0, 14}, {10032, 6105, false, 0x92, 4},
        {10100, 6117, true, 0x92, 4},  {10100, 6117, true, 0x93, 4},   {10100, 6117, true, 0x94, 4},
        {10100, 6117, true, 0xA0, 14}, {10100, 6117, true, 0xA1, 9},   {10100, 6117, true, 0xF0, 0},
        {10100, 6117, true, 0x7A, 16}, {10100, 6117, true, 0x79, 20},
    };
    for (const Case& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.version = c.version;
        game.build = c.build;
        // Builds from 6091 on are written with wide block headers.
        game.wideBlockHeaders = c.build >= 6091;
        if (c.kind38) {
            game.metadata = fixtures::metadataRecord(0x38, 4, {});
        }
        // Each action id with its size is followed by a right click, which is counted only if the
        // size was stepped over exactly.
        game.records.timeSlot(100, {{1, Actions().id(c.id, c.size).rightClick()}});
        auto info = parse(game);
        EXPECT_EQ(info->players[0].actions.size(), 1u)
            << std::hex << int(c.id) << " in " << std::dec << c.version;
        EXPECT_EQ(info->irregularBlocks, 0) << std::hex << int(c.id) << " in " << std::dec << c.version;
    }
}

TEST(RecordStream, ChatKeepsALeadingByteOrderMark) {
    ReplaySpec game = fixtures::oneVersusOne();
    // The UTF-8 byte order mark leads the message and must not be stripped.
    game.records.chat(1, 0, "\xEF\xBB\xBFgl hf");
    auto info = parse(game);
    ASSERT_EQ(info->chat.size(), 1u);
    EXPECT_STREQ(info->chat[0].text, "\xEF\xBB\xBFgl hf");
}
