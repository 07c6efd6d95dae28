// The text forms of replay facts.
#include "ReplayText.h"

#include <gtest/gtest.h>

using namespace replay;

// Each row pairs a race byte and the two switches with the expected text. Rows that share a race
// byte but differ in a switch check that the long form and actualOnly change the result on their
// own.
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
        // The three inputs are streamed only when the check fails, so a failing row can be told
        // apart; race is cast to int so it prints as a number, not a character.
        EXPECT_EQ(raceText(c.race, c.long_, c.actualOnly), c.text) << int(c.race) << c.long_ << c.actualOnly;
    }
    EXPECT_EQ(raceOrdinal(0x01), 0);
    EXPECT_EQ(raceOrdinal(0x28), 3);
    EXPECT_EQ(raceOrdinal(0x20), 4);
}

// The optional second argument is a colour count. With 24, names run up to index 23, while an
// index at or past the count gives the name "0", and colorValue gives black.
TEST(ReplayText, ColoursOfBothLobbies) {
    EXPECT_EQ(colorName(0), "red");
    EXPECT_EQ(colorName(12), "white");
    EXPECT_EQ(colorName(13), "0");
    EXPECT_EQ(colorValue(13), (Rgb{0, 0, 0}));
    EXPECT_EQ(colorValue(9), (Rgb{51, 153, 255}));
    EXPECT_EQ(colorName(12, 24), "maroon");
    EXPECT_EQ(colorName(23, 24), "peanut");
    EXPECT_EQ(colorName(24, 24), "0");
    EXPECT_TRUE(knownColor(12));
    EXPECT_FALSE(knownColor(13));
    EXPECT_TRUE(knownColor(23, 24));
    EXPECT_FALSE(knownColor(24, 24));
    EXPECT_FALSE(knownColor(-1));
}

// lengthText takes milliseconds and drops partial seconds, so 59999 gives 59s. versionText turns
// 13 into 1.13 and a five-digit value such as 10030 into 1.30, while 10100 gives 2.0.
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
