// Damaged and hostile replays: nothing may crash or read outside the file or the data (the sanitizers
// of the test build watch every read).
#include "SummaryRows.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <gtest/gtest.h>
#include <memory>

using fixtures::Actions;
using fixtures::Bytes;
using fixtures::ReplaySpec;

namespace {

// One game with small blocks, a chat line, actions from both players, ten more right clicks and
// two leaves, so that cuts and damage land inside chat, action and leave records.
ReplaySpec richGame() {
    ReplaySpec game = fixtures::oneVersusOne();
    game.blockSize = 64; // many small blocks
    game.records.chat(1, 0, "hi")
        .timeSlot(100, {{1, Actions().rightClick().select(1, 3)}, {2, Actions().ability(4, "Obla")}});
    for (int i = 0; i < 10; ++i) {
        game.records.timeSlot(250, {{1, Actions().rightClick()}});
    }
    game.records.leave(1, 2, 7).leave(12, 1, 9);
    return game;
}

} // namespace

TEST(HostileReplay, TruncatedAtEveryOffsetNeverReadsOutside) {
    const Bytes full = fixtures::buildReplay(richGame());
    // Every prefix from empty up to one byte short of the whole file is tried, and none of them
    // may be reported complete.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // The cast gives the iterator offset a signed type.
        Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
        Wc3Info info(part.data(), part.size());
        EXPECT_FALSE(info.complete) << cut;
        (void)view::mainViewRows(info);
        (void)view::playerViewRows(info);
    }
}

TEST(HostileReplay, CutDataKeepsWhatCameBeforeTheCut) {
    ReplaySpec game = richGame();
    // The uncompressed data is cut, not the container, so each prefix is packed into a well-formed
    // container and only the record stream ends early.
    const Bytes data = fixtures::buildData(game);
    const Bytes start = fixtures::buildData(fixtures::oneVersusOne());
    size_t previousActions = 0;
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        game.padLastBlock = false;
        Bytes part(data.begin(), data.begin() + static_cast<long>(cut));
        auto info = std::make_unique<Wc3Info>(fixtures::buildReplayFromData(game, part).data(),
                                              fixtures::buildReplayFromData(game, part).size());
        // Prefixes shorter than the start data of a bare one-versus-one cannot hold the start
        // section and are refused.
        if (cut < start.size()) {
            EXPECT_FALSE(info->valid) << cut; // the start data runs past the end
            continue;
        }
        ASSERT_TRUE(info->valid) << cut;
        const size_t actions = info->players[0].actions.size();
        EXPECT_GE(actions, previousActions) << cut; // a cut record is never half applied
        previousActions = actions;
    }
    // The whole data gives 12 counted actions for player 1: the right click and the selection of
    // the first slot, then ten right clicks.
    EXPECT_EQ(previousActions, 12u);
}

TEST(HostileReplay, DamagedZlibBlockRefusesTheFile) {
    Bytes bytes = fixtures::buildReplay(richGame());
    // Damage the first block's zlib header (its first two bytes after the 8-byte block header).
    bytes[0x44 + 8] = 0xFF;
    bytes[0x44 + 9] = 0xFF;
    Wc3Info info(bytes.data(), bytes.size());
    // A refusal from a damaged block leaves no data, chat or players behind.
    EXPECT_FALSE(info.valid);
    EXPECT_TRUE(info.data.empty());
    EXPECT_TRUE(info.chat.empty());
    EXPECT_EQ(info.playerCount, 0);
}

TEST(HostileReplay, HugeCountsAndSizes) {
    ReplaySpec game = richGame();
    Bytes bytes = fixtures::buildReplay(game);
    bytes[0x2C] = bytes[0x2D] = bytes[0x2E] = bytes[0x2F] = 0xFF; // 4 billion blocks
    Wc3Info many(bytes.data(), bytes.size());
    // The block count is only an upper bound: reading stops when the blocks run out, so the file
    // stays valid but is not complete.
    EXPECT_TRUE(many.valid);
    EXPECT_FALSE(many.complete);

    Bytes claim = fixtures::buildReplay(game);
    claim[0x44 + 2] = claim[0x44 + 3] = 0xFF; // a block claiming 65535 bytes from a few
    claim[0x1C] = 0x44;
    // This replay is only checked for getting through the reader and the player view; no outcome
    // is asserted.
    Wc3Info inflated(claim.data(), claim.size());
    (void)view::playerViewRows(inflated);

    Bytes offset = fixtures::buildReplay(game);
    offset[0x1C] = offset[0x1D] = offset[0x1E] = offset[0x1F] = 0xFF; // first block far outside
    Wc3Info outside(offset.data(), offset.size());
    // With the first block outside the file, no data is read at all.
    EXPECT_TRUE(outside.data.empty());
}

TEST(HostileReplay, OddSlotTablesAndPlayerIds) {
    struct Case {
        const char* what;
        std::vector<fixtures::SlotSpec> slots;
        std::vector<fixtures::PlayerSpec> others;
    };
    // 127 slot records, far more than the 12 the reader keeps for this build.
    std::vector<fixtures::SlotSpec> many(127, fixtures::SlotSpec{1, 2, 0, 0});
    const Case cases[] = {
        {"127 slots", many, {{2, "Alice", {0}}}},
        {"player ids out of range",
         {{0, 2, 0, 0}, {200, 2, 0, 1}, {13, 2, 0, 1}},
         {{0, "Zero", {0}}, {255, "Neg", {0}}}},
    };
    for (const Case& c : cases) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.slots = c.slots;
        game.others = c.others;
        // Actions from ids -1 and 13, chat from ids 0 and 200 and leaves naming ids 0 and 255 must
        // all be stepped over without touching a player.
        game.records.timeSlot(100, {{-1, Actions().rightClick()}})
            .timeSlot(100, {{13, Actions().rightClick()}})
            .chat(0, 0, "x")
            .chat(200, 0, "y")
            .leave(1, 0, 1)
            .leave(1, 255, 1);
        auto bytes = fixtures::buildReplay(game);
        Wc3Info info(bytes.data(), bytes.size());
        ASSERT_TRUE(info.valid) << c.what;
        // However many slots the data claims, at most 12 are kept for this build.
        EXPECT_LE(info.slotCount, 12) << c.what;
        EXPECT_TRUE(info.chat.empty()) << c.what;
        // No leave names an id in range, so no loser is set.
        EXPECT_EQ(info.loserId, 0) << c.what;
        (void)view::playerViewRows(info);
    }
}

TEST(HostileReplay, TextsWithoutTheirZeroAndOverlongActions) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.padLastBlock = false;
    // A selection claiming 65535 entries and a cache text with no end, at the very end of the data.
    game.records.timeSlot(100, {{1, Actions().rightClick()}})
        .timeSlot(100, {{1, Actions().raw({0x16, 0x01, 0xFF, 0xFF})}});
    auto a = fixtures::buildReplay(game);
    Wc3Info selection(a.data(), a.size());
    ASSERT_TRUE(selection.valid);
    EXPECT_EQ(selection.players[0].actions.size(), 1u); // the cut record is not applied
    // The clock stops after the first slot, at 100, because the cut second slot is not applied.
    EXPECT_EQ(selection.gameTime, 100u);

    ReplaySpec chat = fixtures::oneVersusOne();
    chat.padLastBlock = false;
    // A chat record whose text runs to the end of the data without a closing zero.
    chat.records.raw({0x20, 0x01, 0x09, 0x00, 0x20, 0, 0, 0, 0, 'a', 'b', 'c', 'd'});
    auto b = fixtures::buildReplay(chat);
    Wc3Info unterminated(b.data(), b.size());
    // The unterminated text is not kept as a message.
    EXPECT_TRUE(unterminated.chat.empty());
}
