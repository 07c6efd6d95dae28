// Template expansion: category, matchup and file name of synthetic replays.
#include "NamingTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::PlayerSpec;
using fixtures::ReplaySpec;
using fixtures::SlotSpec;
using namingtest::bobBeatsAlice;
using namingtest::defaultTemplates;

namespace {

// Expands applies the three hooks in order: first to the synthetic replay, then to the settings,
// then to the parsed result. The three strings are the expected outputs, and label also names the
// test.
struct NameCase {
    const char* label;
    std::function<void(ReplaySpec&)> replay;
    std::function<void(Settings&)> settings;
    std::function<void(Wc3Info&)> parsed; // changes made to the parsed replay, if any
    const char* category;
    const char* matchup;
    const char* fileName;
};

void noReplay(ReplaySpec&) {}
void noSettings(Settings&) {}
void noChange(Wc3Info&) {}

// Four players; slots[i] names player i+1 on the given team.
ReplaySpec fourPlayers(std::vector<uint8_t> teams) {
    // The one-versus-one fixture is the base. Its players are replaced by four, and its slots are
    // rebuilt with one slot per entry of teams, so the slot count follows the vector and can be
    // smaller than four.
    ReplaySpec game = fixtures::oneVersusOne();
    game.host = PlayerSpec{1, "A", {0}};
    game.others = {{2, "B", {0}}, {3, "C", {0}}, {4, "D", {0}}};
    game.slots.clear();
    for (size_t i = 0; i < teams.size(); ++i) {
        const auto slot = static_cast<uint8_t>(i);
        game.slots.push_back(SlotSpec{static_cast<uint8_t>(slot + 1), 2, 0, teams[i], slot, 0x01, 1, 100});
    }
    return game;
}

// Keeps only the name in each player's part, so the expected names show just the order and the
// separators.
void nameOnly(Settings& s) {
    s.playerTemplate = "$Name";
}

// The default names begin with the date part, taken from the file time that Expands fixes. A
// random player shows as RN followed by its detected race after the separator. The case with a
// file time before 2000 expects -1 where the year goes.
const NameCase kCases[] = {
    {"default templates", noReplay, noSettings, noChange, "custom", "1v1",
     "[04-05-12]Bob(HU) vs Alice(RN~NE)"},
    {"teamOrder LF puts the winner last", noReplay, [](Settings& s) { s.teamOrder = "LF"; }, noChange,
     "custom", "1v1", "[04-05-12]Alice(RN~NE) vs Bob(HU)"},
    {"teamOrder is case-sensitive", noReplay, [](Settings& s) { s.teamOrder = "wf"; }, noChange, "custom",
     "1v1", "[04-05-12]Alice(RN~NE) vs Bob(HU)"},
    {"undetected random", [](ReplaySpec& r) { r.records = fixtures::Records().leave(12, 1, 8); }, noSettings,
     noChange, "custom", "1v1", "[04-05-12]Bob(HU) vs Alice(RN~RN)"},
    {"loser known, WF puts the loser last",
     [](ReplaySpec& r) {
         // With a loser known, WF puts the winner first and the loser last.
         r.records = fixtures::Records().leave(1, 1, 8); // Bob leaves and loses
     },
     nameOnly, noChange, "custom", "1v1", "[04-05-12]Alice vs Bob"},
    {"loser known, other order puts the loser first",
     [](ReplaySpec& r) { r.records = fixtures::Records().leave(1, 1, 8); },
     [](Settings& s) {
         s.playerTemplate = "$Name";
         s.teamOrder = "LF";
     },
     noChange, "custom", "1v1", "[04-05-12]Bob vs Alice"},
    {"every player variable", noReplay,
     [](Settings& s) {
         // Only the random player fills the A-variables (separator ~, detected short and long
         // race). For a player of fixed race they expand to nothing, which leaves the empty fields
         // between the slashes.
         s.playerTemplate =
             "$RaceLong/$RaceShort/$ASeperator/$ARaceShort/$ARaceLong/$Color/$Handicap/$Actions";
         s.globalTemplate = "$Teams";
     },
     noChange, "custom", "1v1", "human/HU////red/100/0 vs random/RN/~/NE/nightelf/blue/100/1"},
    {"variables in any letter case", noReplay,
     [](Settings& s) {
         // Variable names match in any letter case, but date letters do not: lower-case y stays as
         // it is, while Y gives the two-digit year.
         s.playerTemplate = "$NAME-$name-$rAcEsHoRt";
         s.globalTemplate = "$teams $DATE";
         s.dateFormat = "y-Y";
     },
     noChange, "custom", "1v1", "Bob-Bob-HU vs Alice-Alice-RN y-04"},
    {"all date letters", noReplay,
     [](Settings& s) {
         // Each date letter gives two digits with a leading zero, so the seconds value 8 becomes
         // 08.
         s.dateFormat = "D.M.Y h-m-s";
         s.globalTemplate = "$Date";
     },
     noChange, "custom", "1v1", "12.05.04 13-45-08"},
    {"date letters inside words", noReplay,
     [](Settings& s) {
         // Every D is replaced, even inside a word, while a, t and e are not date letters and stay
         // as they are.
         s.dateFormat = "Date D";
         s.globalTemplate = "$Date";
     },
     noChange, "custom", "1v1", "12ate 12"},
    {"a year before 2000", noReplay, [](Settings& s) { s.globalTemplate = "$Date"; },
     [](Wc3Info& i) { i.fileTime = namingtest::dosTime(1999, 12, 31, 23, 59, 58); }, "custom", "1v1",
     "-1-12-31"},
    {"computer player",
     [](ReplaySpec& r) {
         r.others.clear();
         // The computer's slot replaces the second player's. Its 90 shows as $Handicap, and with
         // no actions its APM is 0.00.
         r.slots[1] = SlotSpec{0, 2, 1, 1, 1, 0x08, 2, 90};
         // One right-click by player 1 in a single time slot gives the host its single action.
         r.records = fixtures::Records().timeSlot(250, {{1, fixtures::Actions().rightClick()}});
     },
     [](Settings& s) {
         s.playerTemplate = "$Name:$Actions:$APMs:$Handicap";
         s.globalTemplate = "$Teams";
     },
     noChange, "custom", "1v1", "Bob:1:0.10:100 vs Computer:0:0.00:90"},
    {"2v2 without a result",
     [](ReplaySpec& r) {
         // Two teams of two give a first team size of 2 and the 2v2 matchup.
         r = fourPlayers({0, 0, 1, 1});
     },
     nameOnly, noChange, "custom", "2v2", "[04-05-12]A,B vs C,D"},
    {"2v1, first slot on the pair",
     [](ReplaySpec& r) {
         // Three players, with two of them on the first team, still give 2v2, because the matchup
         // follows the first team's size.
         r = fourPlayers({0, 0, 1});
     },
     nameOnly, noChange, "custom", "2v2", "[04-05-12]A,B vs C"},
    {"2v1, first slot alone",
     [](ReplaySpec& r) {
         // A first team of one among three players maps to FFA. Teams are listed by team number,
         // so A, on team 1, comes last.
         r = fourPlayers({1, 0, 0});
     },
     nameOnly, noChange, "custom", "FFA", "[04-05-12]B,C vs A"},
    {"four players alone",
     [](ReplaySpec& r) {
         // Each player is on a team of their own. Team 0 is listed first, so D leads.
         r = fourPlayers({3, 2, 1, 0});
     },
     nameOnly, noChange, "custom", "FFA", "[04-05-12]D vs C vs B vs A"},
    {"observers are not placed",
     [](ReplaySpec& r) {
         // Slots on team 12 are left out, so only A and B remain, which gives 1v1.
         r = fourPlayers({0, 1, 12, 12});
     },
     nameOnly, noChange, "custom", "1v1", "[04-05-12]A vs B"},
    {"version, length, type and map",
     [](ReplaySpec& r) {
         // Version 7 shows as 1.7, and 3723000 ms is 3723 s, which is 1 h 2 min 3 s.
         r.version = 7;
         r.build = 6031;
         r.lengthMs = 3723000;
         r.product = "WAR3";
     },
     [](Settings& s) { s.globalTemplate = "$Version|$Length|$Type|$Map"; }, noChange, "custom", "1v1",
     "1.7|1h2m3s|WAR3|EchoIsles"},
    {"version-0 header has no type",
     [](ReplaySpec& r) {
         // A version-0 header carries no product, so $Type expands to nothing between the
         // brackets.
         r.headerVersion = 0;
         r.version = 10;
         r.build = 6018;
     },
     [](Settings& s) { s.globalTemplate = "<$Type>$Version"; }, noChange, "custom", "1v1", "<>1.10"},
    {"variables of the other template stay", noReplay,
     [](Settings& s) {
         // Each template expands only its own variables, and expanded text is not scanned again,
         // so $Teams in the player parts and $Name in the global template stay as literal text.
         // The next case differs because it stays inside one template: $Color in a name is
         // replaced because $Name is substituted first.
         s.playerTemplate = "$Name$Teams";
         s.globalTemplate = "$Name|$Teams";
     },
     noChange, "custom", "1v1", "$Name|Bob$Teams vs Alice$Teams"},
    {"a name holding $Color", [](ReplaySpec& r) { r.host.name = "x$Colorx"; }, nameOnly, noChange, "custom",
     "1v1", "[04-05-12]xredx vs Alice"},
    {"a map path without brackets keeps its folders",
     [](ReplaySpec& r) { r.mapPath = "Maps\\Download\\Foo.w3x"; },
     [](Settings& s) { s.globalTemplate = "$Map"; }, noChange, "custom", "1v1", "Maps\\Download\\Foo"},
    {"a Battle.net game", [](ReplaySpec& r) { r.gameType[0] = 0x01; }, nameOnly, noChange, "bnet", "1v1",
     "[04-05-12]Bob vs Alice"},
    {"nothing in a name is replaced", [](ReplaySpec& r) { r.host.name = "a:b*c?"; },
     [](Settings& s) {
         // Characters that some file systems refuse stay in the name, and a custom team separator
         // is used exactly as given.
         s.playerTemplate = "$Name";
         s.teamSeperator = " / ";
     },
     noChange, "custom", "1v1", "[04-05-12]a:b*c? / Alice"},
    {"a 24-slot lobby places teams past 11", noReplay, nameOnly,
     [](Wc3Info& i) {
         // A 24-slot lobby accepts team 14, so the second player stays placed. The next case keeps
         // the default 12 slots and drops that player.
         i.lobbySize = 24;
         i.slots[1].record->team = 14;
     },
     "custom", "1v1", "[04-05-12]Bob vs Alice"},
    {"a 12-slot lobby stops at team 11", noReplay, nameOnly, [](Wc3Info& i) { i.slots[1].record->team = 14; },
     "custom", "1v1", "[04-05-12]Bob"},
};

class BuildFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BuildFileNameTest, Expands) {
    const NameCase& c = GetParam();
    ReplaySpec game = bobBeatsAlice();
    c.replay(game);
    Settings s = defaultTemplates();
    c.settings(s);
    // parse builds the info from the changed spec, so replay changes must come before it and
    // parsed changes after it.
    const auto info = namingtest::parse(game);
    ASSERT_TRUE(info->valid);
    // Fixing the file time makes every date part of the expected names constant.
    info->fileTime = namingtest::dosTime(2004, 5, 12, 13, 45, 8);
    c.parsed(*info);

    const FileNameResult r = BuildFileName(*info, s);
    EXPECT_EQ(r.category.toStdString(), c.category);
    EXPECT_EQ(r.matchup.toStdString(), c.matchup);
    EXPECT_EQ(r.fileName.toStdString(), c.fileName);
}

// GoogleTest names may hold only letters, digits and underscores, so every other label character
// becomes '_'. Labels must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Cases, BuildFileNameTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
});

TEST(BuildFileName, LeavesTheReplayAsItWas) {
    // The expansion leaves the replay as it was: a second call gives the same result.
    const auto info = namingtest::parse(bobBeatsAlice());
    const Settings s = defaultTemplates();
    const FileNameResult a = BuildFileName(*info, s);
    const FileNameResult b = BuildFileName(*info, s);
    EXPECT_EQ(a.fileName, b.fileName);
    // The random player's record keeps its parsed race value 0x24, so the detected race shown in
    // names is not written back into it.
    EXPECT_EQ(info->slots[1].record->race, 0x24);
}

TEST(BuildFileName, MatchupFollowsTheFirstTeamSize) {
    const auto info = namingtest::parse(bobBeatsAlice());
    const Settings s = defaultTemplates();
    const struct {
        int firstTeamSize;
        int playerCount;
        const char* matchup;
    } cases[] = {{0, 2, ""},    {1, 2, "1v1"},  {1, 3, "FFA"},  {2, 4, "2v2"}, {3, 6, "3v3"},
                 {4, 8, "4v4"}, {5, 10, "5v5"}, {6, 12, "6v6"}, {7, 8, ""}};
    for (const auto& c : cases) {
        // The same parsed info is changed in place for every row. Sizes 0 and 7 give no matchup,
        // size 1 with three players gives FFA, and size N with 2N players gives NvN.
        info->firstTeamSize = c.firstTeamSize;
        info->playerCount = c.playerCount;
        EXPECT_EQ(BuildFileName(*info, s).matchup.toStdString(), c.matchup)
            << c.firstTeamSize << " " << c.playerCount;
    }
}

TEST(ReplaceAll, ReplacesOnceWithoutRescanning) {
    const struct {
        const char* text;
        const char* name;
        const char* value;
        Qt::CaseSensitivity cs;
        const char* expected;
    } cases[] = {
        {"$Name and $NAME", "$Name", "X", Qt::CaseInsensitive, "X and X"},
        {"$Name", "$Name", "$Name$Name", Qt::CaseInsensitive, "$Name$Name"},
        {"$$Name", "$Name", "[$]", Qt::CaseInsensitive, "$[$]"},
        {"aaa", "aa", "b", Qt::CaseSensitive, "ba"},
        {"Yy", "Y", "04", Qt::CaseSensitive, "04y"},
        {"$Na", "$Name", "X", Qt::CaseInsensitive, "$Na"},
        {"", "$Name", "X", Qt::CaseInsensitive, ""},
    };
    for (const auto& c : cases) {
        // Matches are taken left to right without overlap, and an inserted value is never
        // rescanned: "aaa" with "aa" gives "ba", and "$$Name" keeps its first "$".
        EXPECT_EQ(naming::replaceAll(c.text, c.name, c.value, c.cs).toStdString(), c.expected) << c.text;
    }
}

TEST(ApmText, HoldsMinutesAndRateAsFloats) {
    const struct {
        uint32_t lengthMs;
        size_t actions;
        const char* expected;
    } cases[] = {
        {600000, 3, "0.30"}, {60000, 100, "100.00"}, {0, 50, "0.00"},
        {90000, 1, "0.67"},  {65432, 7, "6.42"},     {1, 1, "60000.00"},
    };
    for (const auto& c : cases) {
        // The rate is actions per minute of length, to two decimals. 90000 ms is 1.5 min, so 1
        // action gives 0.67. 65432 ms is about 1.0905 min, so 7 actions give 6.42. A length of 0
        // gives 0.00.
        EXPECT_EQ(naming::apmText(c.lengthMs, c.actions).toStdString(), c.expected)
            << c.lengthMs << " " << c.actions;
    }
}

TEST(ReplayText, Utf8ElseLatin1) {
    // Valid UTF-8 is decoded as UTF-8, while a lone 0xFC, which is not valid UTF-8, is read as
    // Latin-1. Both give the same text.
    EXPECT_EQ(naming::replayText("J\xc3\xbcrgen"), QString::fromUtf8("J\xc3\xbcrgen"));
    EXPECT_EQ(naming::replayText("J\xfcrgen"), QString::fromUtf8("J\xc3\xbcrgen"));
    // A null pointer gives a null QString.
    EXPECT_EQ(naming::replayText(nullptr), QString());
    // A leading byte order mark is part of the text.
    EXPECT_EQ(naming::replayText("\xEF\xBB\xBFhi").size(), 3);
}

TEST(TemplateSettings, SetsTheSevenByName) {
    Settings s;
    for (const QString& name : naming::templateSettingNames()) {
        // Each name is set to itself plus "!", so each field shows which name reached it.
        EXPECT_TRUE(naming::setTemplateSetting(s, name, name + "!"));
    }
    EXPECT_EQ(s.playerTemplate, "playerTemplate!");
    EXPECT_EQ(s.dateFormat, "dateFormat!");
    EXPECT_EQ(s.teamOrder, "teamOrder!");
    // Names outside the template list are refused, and matching is case-sensitive, so
    // "playertemplate" fails too. A refused call changes nothing.
    EXPECT_FALSE(naming::setTemplateSetting(s, "smtpHost", "x"));
    EXPECT_FALSE(naming::setTemplateSetting(s, "playertemplate", "x"));
    EXPECT_TRUE(s.smtpHost.isEmpty());
}

} // namespace
