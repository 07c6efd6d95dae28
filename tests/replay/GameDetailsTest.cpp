// Heroes and builds read from fixture replays: one action stream for each rule.
#include "GameDetails.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using fixtures::Actions;

namespace {

// Flags these tests give to training, research and purchase orders, such as the altar's hero order
// and the tome of retraining.
constexpr uint16_t kLearn = 0x0042; // the flags a skill-learning order carries
constexpr uint16_t kTrain = 0x0040;
// Hero numbers as GameDetails reports them; the Actions tests of the reader expect the same 6 for
// the Archmage and 11 for the Blademaster.
constexpr int kArchmage = 6, kBlademaster = 11, kMountainKing = 7;

// Builds the replay bytes from the spec and parses them with the reader that the GameDetails view
// is built on.
std::unique_ptr<Wc3Info> parse(const fixtures::ReplaySpec& game) {
    const fixtures::Bytes bytes = fixtures::buildReplay(game);
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}

// Each learning order in its own time slot of `gap` ms, for player 1.
void learn(fixtures::ReplaySpec& game, const std::vector<std::string>& skills, uint16_t gap) {
    // Each skill is one learning order in a slot of its own. With gap 5000 after an altar order at
    // 1000, the first skill lands at 6000 and the next at 11000.
    for (const std::string& skill : skills) {
        game.records.timeSlot(gap, {{1, Actions().ability(kLearn, skill)}});
    }
}

// Copies the four per-skill levels into a vector so that EXPECT_EQ can compare them with a list
// literal.
std::vector<int> levels(const replay::HeroDetail& hero) {
    return {hero.skillLevels[0], hero.skillLevels[1], hero.skillLevels[2], hero.skillLevels[3]};
}

// Keeps only the ids of the build entries, in order, so that a whole build can be compared against
// a list of id strings.
std::vector<std::string> buildIds(const std::vector<replay::BuildEntry>& build) {
    std::vector<std::string> ids;
    ids.reserve(build.size());
    for (const replay::BuildEntry& e : build) {
        ids.emplace_back(e.id);
    }
    return ids;
}

} // namespace

TEST(GameDetails, SkillsRaiseTheLevelWithinEachSkillsLimits) {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.records.timeSlot(1000, {{1, Actions().ability(kTrain, "Hamg")}});
    // Water Elemental four times (three levels at most), Brilliance Aura, Mass Teleport twice (one level).
    learn(game, {"AHwe", "AHab", "AHwe", "AHwe", "AHwe", "AHmt", "AHmt"}, 5000);
    auto info = parse(game);
    ASSERT_TRUE(info->valid);
    const replay::GameDetails details(*info);
    ASSERT_EQ(details.player(1).heroes.size(), 1u);
    const replay::HeroDetail& hero = details.player(1).heroes[0];
    EXPECT_EQ(hero.hero, kArchmage);
    // The hero is first seen at its altar order at 1000, not at its first skill at 6000.
    EXPECT_EQ(hero.firstSeen, 1000u);
    // Water Elemental is index 1 and reaches its cap of 3, so the fourth order is dropped.
    // Brilliance Aura is index 2, Mass Teleport is index 3 at its one level, and index 0 stays
    // empty.
    EXPECT_EQ(levels(hero), (std::vector<int>{0, 3, 1, 1}));
    // 5 = 3 + 1 + 1: refused learnings raise no level.
    EXPECT_EQ(hero.level, 5);
    // The skill index chosen at each level, in order: 1, 2, 1, 1, then 3. The dropped fourth Water
    // Elemental and the second Mass Teleport leave no entry.
    EXPECT_EQ(hero.learned, (std::vector<int>{1, 2, 1, 1, 3}));
    EXPECT_EQ(hero.retrainings, 0);
    EXPECT_TRUE(details.player(2).heroes.empty());
    // The skills' names come from the table.
    EXPECT_STREQ(replay::heroSkills(hero.hero).skills[1].name, "Summon Water Elemental");
    EXPECT_STREQ(replay::heroSkills(hero.hero).skills[3].name, "Mass Teleport");
}

TEST(GameDetails, NoHeroPassesLevelTen) {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    // AHtb is ordered four times, AHtc and AHbh three times each and AHav once: eleven learnings
    // and no altar order, so the hero is found from its skills.
    learn(game, {"AHtb", "AHtc", "AHbh", "AHtb", "AHtc", "AHbh", "AHav", "AHtb", "AHtc", "AHbh", "AHtb"},
          1000);
    auto info = parse(game);
    const replay::GameDetails details(*info);
    ASSERT_EQ(details.player(1).heroes.size(), 1u);
    EXPECT_EQ(details.player(1).heroes[0].hero, kMountainKing);
    // The eleventh learning, the fourth AHtb, would pass its three-level limit and level ten, so
    // the hero stops at 10.
    EXPECT_EQ(details.player(1).heroes[0].level, 10);
    EXPECT_EQ(levels(details.player(1).heroes[0]), (std::vector<int>{3, 3, 3, 1}));
}

TEST(GameDetails, ATomeOfRetrainingResetsTheHeroThatRelearns) {
    struct Case {
        const char* name;
        uint16_t relearnGap; // ms between the orders after the tome
        bool reset;
    };
    // The same tome is followed by four learnings either 200 ms apart, which counts as a
    // retraining, or 60000 ms apart, which counts as ordinary learning; 60000 still fits the
    // uint16_t gap.
    for (const Case& c : {Case{"relearnt at once", 200, true}, Case{"learnt over minutes", 60000, false}}) {
        SCOPED_TRACE(c.name);
        fixtures::ReplaySpec game = fixtures::oneVersusOne();
        // Before the tome come Water Elemental and Brilliance Aura at two levels each, hero level
        // 4, one order every 30 s.
        learn(game, {"AHwe", "AHab", "AHwe", "AHab"}, 30000);
        game.records.timeSlot(10000, {{1, Actions().ability(kTrain, "tret")}});
        learn(game, {"AHbz", "AHbz", "AHbz", "AHab"}, c.relearnGap);
        auto info = parse(game);
        const replay::GameDetails details(*info);
        ASSERT_EQ(details.player(1).heroes.size(), 1u);
        const replay::HeroDetail& hero = details.player(1).heroes[0];
        if (c.reset) {
            EXPECT_EQ(hero.retrainings, 1);
            // After the reset only the relearnt skills count: AHbz three times in index 0 and AHab
            // once in index 2, so the hero is again at level 4.
            EXPECT_EQ(levels(hero), (std::vector<int>{3, 0, 1, 0}));
            // The learned list restarts at the reset: three levels in index 0, then one in index
            // 2.
            EXPECT_EQ(hero.learned, (std::vector<int>{0, 0, 0, 2}));
            EXPECT_EQ(hero.level, 4);
        } else {
            EXPECT_EQ(hero.retrainings, 0);
            // Without a reset the new learnings add to the old ones: AHbz 3, Water Elemental 2,
            // Brilliance Aura 2 + 1, giving level 4 + 4 = 8.
            EXPECT_EQ(levels(hero), (std::vector<int>{3, 2, 3, 0}));
            EXPECT_EQ(hero.level, 8);
        }
        // The tome is an item bought.
        ASSERT_EQ(details.player(1).build.size(), 1u);
        EXPECT_EQ(details.player(1).build[0].kind, replay::ObjectKind::Item);
        EXPECT_STREQ(details.player(1).build[0].name, "Tome of Retraining");
    }
}

TEST(GameDetails, AHeroWithoutTrainingOrderIsFoundFromItsFirstSkill) {
    // A random hero: no altar order, only its skills. Heroes are listed in order of first appearance:
    // the Archmage ordered at the altar first, the Blademaster's skill next, the Archmage's skill last.
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.records.timeSlot(1000, {{1, Actions().ability(kTrain, "Hamg")}})
        .timeSlot(1000, {{1, Actions().ability(kLearn, "AOcr")}})
        .timeSlot(1000, {{1, Actions().ability(kLearn, "AHbz")}})
        // A hero ordered and never seen learning anything is not listed.
        .timeSlot(1000, {{1, Actions().ability(kTrain, "Udea")}});
    auto info = parse(game);
    const replay::GameDetails details(*info);
    const auto& heroes = details.player(1).heroes;
    // Slots fall at 1000, 2000, 3000 and 4000. The Archmage keeps first place from its altar order
    // even though its skill comes last, and the Udea hero, which never learns, is dropped.
    ASSERT_EQ(heroes.size(), 2u);
    EXPECT_EQ(heroes[0].hero, kArchmage);
    EXPECT_EQ(heroes[1].hero, kBlademaster);
    // 2000 is the AOcr learning in the second slot, one slot after the altar order at 1000.
    EXPECT_EQ(heroes[1].firstSeen, 2000u);
    // AOcr is index 2 of the Blademaster's skills and brings it to level 1.
    EXPECT_EQ(levels(heroes[1]), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(heroes[1].level, 1);
}

TEST(GameDetails, ACancelledOrderLeavesTheBuild) {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    // Slot clock: Barracks at 1000, two footmen at 62000, player 1's Rhde and player 2's opeo at
    // 63000, and the cancels at 64000 and 65000.
    game.records.timeSlot(1000, {{1, Actions().buildAt("hbar", 128, -256)}})
        .timeSlot(61000, {{1, Actions().ability(kTrain, "hfoo").ability(kTrain, "hfoo")}})
        .timeSlot(1000, {{1, Actions().ability(kTrain, "Rhde")}, {2, Actions().ability(kTrain, "opeo")}})
        // The second footman and the research are taken back; a cancel of nothing queued does nothing.
        .timeSlot(1000, {{1, Actions().removeFromQueue(1, "hfoo").removeFromQueue(0, "Rhde")}})
        .timeSlot(1000, {{1, Actions().removeFromQueue(0, "hkni")}});
    auto info = parse(game);
    const replay::GameDetails details(*info);
    const replay::PlayerDetails& bob = details.player(1);
    // Cancelling queue position 1 removes the second of the two hfoo orders and keeps the first;
    // position 0 removes Rhde.
    EXPECT_EQ(buildIds(bob.build), (std::vector<std::string>{"hbar", "hfoo"}));
    EXPECT_EQ(bob.build[0].kind, replay::ObjectKind::Building);
    EXPECT_STREQ(bob.build[0].name, "Barracks");
    EXPECT_EQ(bob.build[0].time, 1000u);
    EXPECT_EQ(bob.build[1].time, 62000u);
    // clockText drops the milliseconds: 62000 ms is 62 s, shown as 1:02.
    EXPECT_EQ(replay::clockText(bob.build[1].time), "1:02");
    // Counts follow the build after the cancels: the cancelled footman and research are not
    // counted, and the hkni cancel with nothing queued changes nothing.
    EXPECT_EQ(bob.counts, (std::map<std::string, int>{{"hbar", 1}, {"hfoo", 1}}));
    // Cancelled entries keep the order of their cancels within the record.
    EXPECT_EQ(buildIds(bob.cancelled), (std::vector<std::string>{"hfoo", "Rhde"}));
    EXPECT_EQ(details.player(2).counts, (std::map<std::string, int>{{"opeo", 1}}));
}

TEST(GameDetails, NumericOrdersAndUnknownIdsAreNoBuild) {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    fixtures::Actions actions;
    actions.raw({0x10, 0x40, 0x00, 0x03, 0x00, 0x0D, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}); // order id 0xD0003
    actions.ability(kTrain, "zzzz");
    game.records.timeSlot(1000, {{1, actions}});
    auto info = parse(game);
    const replay::GameDetails details(*info);
    // Neither the numeric order id nor the unknown four-letter id yields a build entry or a hero.
    EXPECT_TRUE(details.player(1).build.empty());
    EXPECT_TRUE(details.player(1).heroes.empty());
}

TEST(GameDetails, ARefusedReplayHasNoDetails) {
    const uint8_t junk[] = {1, 2, 3};
    Wc3Info info(junk, sizeof junk);
    const replay::GameDetails details(info);
    // player() is asked for every id from 0 to 25, beyond a 24-slot lobby. When the parse was
    // refused, it answers each one with empty details.
    for (int id = 0; id <= 25; ++id) {
        EXPECT_TRUE(details.player(id).heroes.empty());
        EXPECT_TRUE(details.player(id).build.empty());
    }
}

TEST(GameDetails, ClockText) {
    EXPECT_EQ(replay::clockText(0), "0:00");
    // 59999 ms is 59.999 s, which truncates to 0:59 rather than rounding up.
    EXPECT_EQ(replay::clockText(59999), "0:59");
    EXPECT_EQ(replay::clockText(61000), "1:01");
    // 3725000 ms = 3725 s = 62 min 5 s; minutes do not roll over into hours.
    EXPECT_EQ(replay::clockText(3725000), "62:05");
}
