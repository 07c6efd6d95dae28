// The rows of the main window's two lists and where their pictures sit in the image list.
#include "SummaryRows.h"
#include "ImageIndex.h"
#include "ReplayText.h"
#include "fixtures/ReplayWriter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace replay;
using namespace view;
using fixtures::ReplaySpec;

namespace {
// Builds the replay's bytes from the spec and parses them into a Wc3Info on the heap, so a test
// can keep it beyond one expression.
std::unique_ptr<Wc3Info> parse(const ReplaySpec& game) {
    const auto bytes = fixtures::buildReplay(game);
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}
} // namespace

TEST(ImageIndex, RaceMarksAndColourSquares) {
    // Pins the image list's layout: race marks sit from 13 on, and with a count of 24 colour 12
    // lands at 18 and colour 23 at 29.
    EXPECT_EQ(raceImageIndex(0x01), 13);
    EXPECT_EQ(raceImageIndex(0x28), 16);
    EXPECT_EQ(raceImageIndex(0x20), 17);
    EXPECT_EQ(colorImageIndex(12), 12);
    EXPECT_EQ(colorImageIndex(12, 24), 18);
    EXPECT_EQ(colorImageIndex(23, 24), 29);
    // A colour equal to the count is outside the list; without a count, 12 keeps index 12 and 13
    // has no square.
    EXPECT_EQ(colorImageIndex(24, 24), -1);
    EXPECT_EQ(colorImageIndex(13), -1);
}

// The settings and game type bytes are set so that each row of the main view shows a value; rows
// are compared in order and keys keep their trailing space.
TEST(SummaryRows, MainViewRowsOfAGame) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.mapPath = "Maps\\X\\Arena.w3m";
    game.decodedSettings[0] = 0x03;
    game.decodedSettings[1] = 0x1F;
    game.decodedSettings[3] = 0x06;
    game.gameType[0] = 0x1D;
    game.gameType[1] = 0x08;
    auto info = parse(game);
    const std::vector<InfoRow> rows = mainViewRows(*info);
    std::vector<std::pair<std::string, std::string>> got;
    got.reserve(rows.size());
    for (const auto& r : rows) {
        got.emplace_back(r.key, r.value);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Identifier ", "W3XP"},        {"Version ", "1.26"},       {"Build ", "6059"},
        {"Game Name ", "Fixture Game"}, {"Map ", "Maps\\X\\Arena"}, {"Privacy ", "Private BNET"},
        {"Map Speed ", "Fast"},         {"Visibility ", "Default"}, {"Observers ", "Additional Players"},
        {"Other ", "Random Hero"},      {"Other ", "Random Races"}, {"Replay Length ", "0h10m0s"},
    };
    // "Other " appears twice, once for each flag, and the map row keeps the map's folders but
    // drops its extension.
    EXPECT_EQ(got, expected);
}

TEST(SummaryRows, ObserversAndMapNames) {
    struct Case {
        uint8_t d1, d3;
        const char* observers;
    };
    // Only the Observers row is checked, once for each pair of settings bytes.
    for (const Case c : {Case{0x30, 0, "Full"}, Case{0x20, 0, "On Defeat"}, Case{0x00, 0x40, "Referees"},
                         Case{0x00, 0x00, "None"}}) {
        ReplaySpec game = fixtures::oneVersusOne();
        game.decodedSettings[1] = c.d1;
        game.decodedSettings[3] = c.d3;
        auto info = parse(game);
        for (const auto& r : mainViewRows(*info)) {
            if (r.key == "Observers ") {
                EXPECT_EQ(r.value, c.observers);
            }
        }
    }
    ReplaySpec game = fixtures::oneVersusOne();
    // mapName drops the folders, the "(4)" part and the extension; a path without an extension
    // gives an empty name.
    game.mapPath = "Maps\\X\\(4)Name.w3x";
    EXPECT_EQ(mapName(*parse(game)), "Name");
    game.mapPath = "Maps\\NoDot";
    EXPECT_EQ(mapName(*parse(game)), "");
}

TEST(SummaryRows, PlayerRows) {
    ReplaySpec game = fixtures::oneVersusOne();
    game.others = {{2, "Alice", {0}}, {3, "Watcher", {0}}};
    game.slots = {{1, 2, 0, 0, 0, 0x01, 1, 100},
                  {2, 2, 0, 1, 1, 0x20, 1, 90},
                  {3, 2, 0, 12, 12, 0x20, 1, 100},
                  {0, 2, 1, 1, 3, 0x04, 2, 100},
                  {0, 0, 0, 0, 4, 0x01, 1, 100}};
    game.records.timeSlot(100, {{2, fixtures::Actions().ability(2, "opeo")}}).leave(1, 2, 7);
    auto info = parse(game);
    const auto rows = playerViewRows(*info);
    // Five slots give four rows.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "Bob");
    EXPECT_EQ(rows[0].race, "HU");
    EXPECT_EQ(rows[0].raceImage, 13);
    EXPECT_EQ(rows[0].team, "1");
    EXPECT_EQ(rows[0].type, "player");
    EXPECT_EQ(rows[0].result, ""); // three counted players: no results
    EXPECT_EQ(rows[1].race, "RN~OR");
    EXPECT_EQ(rows[1].raceImage, 14);
    EXPECT_EQ(rows[1].hcap, "90");
    EXPECT_EQ(rows[2].name, "Watcher");
    EXPECT_EQ(rows[2].type, "observer");
    EXPECT_EQ(rows[2].race, "");
    EXPECT_EQ(rows[2].raceImage, -1);
    EXPECT_EQ(rows[2].colorImage, 12);
    EXPECT_EQ(rows[3].name, "Computer [insane]");
    EXPECT_EQ(rows[3].type, "computer");
    EXPECT_EQ(rows[3].race, "NE");
    // The row points into info->slots itself, so the row is only valid while info lives.
    EXPECT_EQ(rows[3].entry, &info->slots[3]);

    ReplaySpec duel = fixtures::oneVersusOne();
    // With two players, one leave record is enough for the rows to show a win and a loss.
    duel.records.leave(1, 2, 7);
    auto d = parse(duel);
    const auto duelRows = playerViewRows(*d);
    EXPECT_EQ(duelRows[0].result, "win");
    EXPECT_EQ(duelRows[1].result, "loss");
}

TEST(SummaryRows, RefusedReplayHasNoRows) {
    // A Wc3Info made from the text "0" is refused, and both row builders then give nothing.
    Wc3Info info(std::string("0"));
    EXPECT_TRUE(mainViewRows(info).empty());
    EXPECT_TRUE(playerViewRows(info).empty());
}
