// The text forms of replay facts and the rows of the main window's two lists.
#include "ReplayText.h"
#include "SummaryRows.h"
#include "fixtures/ReplayWriter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace replay;
using fixtures::ReplaySpec;

namespace {
std::unique_ptr<Wc3Info> parse(const ReplaySpec& game) {
    const auto bytes = fixtures::buildReplay(game);
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}
} // namespace

TEST(ReplayText, RaceText) {
    struct Case {
        uint8_t race;
        bool long_, actualOnly;
        const char* text;
    };
    const Case cases[] = {
        {0x00, false, false, ""},    {0x00, true, true, ""},          {0x01, false, false, "HU"},
        {0x01, false, true, ""},     {0x20, false, false, "RN"},      {0x20, false, true, "RN"},
        {0x22, false, false, "RN"},  {0x22, false, true, "OR"},       {0x21, true, false, "random"},
        {0x21, true, true, "human"}, {0x0C, true, false, "nightelf"}, {0x48, false, false, "UD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raceText(c.race, c.long_, c.actualOnly), c.text) << int(c.race) << c.long_ << c.actualOnly;
    }
    EXPECT_EQ(raceImageIndex(0x01), 13);
    EXPECT_EQ(raceImageIndex(0x28), 16);
    EXPECT_EQ(raceImageIndex(0x20), 17);
}

TEST(ReplayText, ColoursOfBothLobbies) {
    EXPECT_EQ(colorName(0), "red");
    EXPECT_EQ(colorName(12), "white");
    EXPECT_EQ(colorName(13), "0");
    EXPECT_EQ(colorValue(13), (Rgb{0, 0, 0}));
    EXPECT_EQ(colorValue(9), (Rgb{51, 153, 255}));
    EXPECT_EQ(colorName(12, 24), "maroon");
    EXPECT_EQ(colorName(23, 24), "peanut");
    EXPECT_EQ(colorName(24, 24), "0");
    EXPECT_EQ(colorImageIndex(12), 12);
    EXPECT_EQ(colorImageIndex(12, 24), 18);
    EXPECT_EQ(colorImageIndex(24, 24), -1);
}

TEST(ReplayText, LengthAndVersion) {
    EXPECT_EQ(lengthText(0), "0h0m0s");
    EXPECT_EQ(lengthText(3600000), "1h0m0s");
    EXPECT_EQ(lengthText(3723000), "1h2m3s");
    EXPECT_EQ(lengthText(59999), "0h0m59s");
    EXPECT_EQ(versionText(13), "1.13");
    EXPECT_EQ(versionText(10030), "1.30");
    EXPECT_EQ(versionText(10036), "1.36");
    EXPECT_EQ(versionText(10100), "2.0");
}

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
    for (const auto& r : rows) {
        got.emplace_back(r.key, r.value);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Identifier ", "W3XP"},        {"Version ", "1.26"},       {"Build ", "6059"},
        {"Game Name ", "Fixture Game"}, {"Map ", "Maps\\X\\Arena"}, {"Privacy ", "Private BNET"},
        {"Map Speed ", "Fast"},         {"Visibility ", "Default"}, {"Observers ", "Additional Players"},
        {"Other ", "Random Hero"},      {"Other ", "Random Races"}, {"Replay Length ", "0h10m0s"},
    };
    EXPECT_EQ(got, expected);
}

TEST(SummaryRows, ObserversAndMapNames) {
    struct Case {
        uint8_t d1, d3;
        const char* observers;
    };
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
    EXPECT_EQ(rows[3].entry, &info->slots[3]);

    ReplaySpec duel = fixtures::oneVersusOne();
    duel.records.leave(1, 2, 7);
    auto d = parse(duel);
    const auto duelRows = playerViewRows(*d);
    EXPECT_EQ(duelRows[0].result, "win");
    EXPECT_EQ(duelRows[1].result, "loss");
}

TEST(SummaryRows, RefusedReplayHasNoRows) {
    Wc3Info info(std::string("0"));
    EXPECT_TRUE(mainViewRows(info).empty());
    EXPECT_TRUE(playerViewRows(info).empty());
}
