/*
 * Turns the raw codes of a parsed replay into display text and values: race flags, colour indices,
 * lengths, version numbers, slot kinds, results, map names and hero indices. Fixed tables in an
 * unnamed namespace hold the words, and each public function looks its input up there. Input
 * outside a table falls back to an empty string, "0", black or ordinal 4. The colour name, value
 * and known-check all go through one helper, so they agree on which indices a lobby size accepts.
 */
#include "ReplayText.h"

#include <cstdio>
#include <cstring>

namespace replay {

namespace {

// The table is ordered by bit, so the lowest set race bit wins in raceText, and the table index is
// the ordinal 0..3 that raceOrdinal returns.
struct RaceWord {
    uint8_t bit;
    const char* longForm;
    const char* shortForm;
};
constexpr RaceWord kRaces[] = {
    {0x01, "human", "HU"}, {0x02, "orc", "OR"}, {0x04, "nightelf", "NE"}, {0x08, "undead", "UD"}};

struct Colour {
    const char* name;
    Rgb rgb;
};
// Colours 0..11 of every lobby, then white (12) of the lobby of 12.
constexpr Colour kColours[] = {
    {"red", {255, 0, 0}},           {"blue", {0, 0, 255}},        {"cyan", {0, 255, 255}},
    {"purple", {153, 0, 153}},      {"yellow", {255, 255, 0}},    {"orange", {255, 153, 51}},
    {"green", {0, 255, 0}},         {"pink", {255, 102, 153}},    {"gray", {128, 128, 128}},
    {"light blue", {51, 153, 255}}, {"dark green", {0, 102, 51}}, {"brown", {102, 51, 0}},
    {"white", {255, 255, 255}},
};
// Colours 12..23 of the lobby of 24 (1.29 and later).
constexpr Colour kColours24[] = {
    {"maroon", {155, 0, 0}},   {"navy", {0, 0, 195}},         {"turquoise", {0, 234, 255}},
    {"violet", {190, 0, 254}}, {"wheat", {235, 205, 135}},    {"peach", {248, 164, 139}},
    {"mint", {191, 255, 128}}, {"lavender", {220, 185, 235}}, {"coal", {40, 40, 40}},
    {"snow", {235, 240, 255}}, {"emerald", {0, 120, 30}},     {"peanut", {164, 111, 51}},
};

// Indices 0..11 hold in every lobby. Indices 12..23 come from the second table only when lobbySize
// exceeds 12, and 12 means white only in a lobby of 12 or fewer. Example: index 12 gives maroon in
// a lobby of 24 and white in a lobby of 12, while index 13 in a lobby of 12 gives null.
const Colour* colour(int index, int lobbySize) {
    if (index >= 0 && index < 12) {
        return &kColours[index];
    }
    if (lobbySize > 12 && index >= 12 && index < 24) {
        return &kColours24[index - 12];
    }
    if (lobbySize <= 12 && index == 12) {
        return &kColours[12];
    }
    return nullptr;
}

struct Hero {
    const char* id;
    const char* name;
};
constexpr Hero kHeroes[kHeroCount] = {
    {"Nbrn", "Dark Ranger"},
    {"Ntin", "Goblin Tinker"},
    {"Nbst", "Beastmaster"},
    {"Nplh", "Pit Lord"},
    {"Npbm", "Pandaren Brewmaster"},
    {"Nngs", "Naga Sea Witch"},
    {"Hamg", "Archmage"},
    {"Hmkg", "Mountain King"},
    {"Hpal", "Paladin"},
    {"Hblm", "Blood Mage"},
    {"Ofar", "Far Seer"},
    {"Obla", "Blademaster"},
    {"Otch", "Tauren Chieftain"},
    {"Oshd", "Shadow Hunter"},
    {"Ucrl", "Crypt Lord"},
    {"Udea", "Death Knight"},
    {"Ulic", "Lich"},
    {"Udre", "Dreadlord"},
    {"Edem", "Demon Hunter"},
    {"Ekee", "Keeper of the Grove"},
    {"Emoo", "Priestess of the Moon"},
    {"Ewar", "Warden"},
    {"Nalc", "Goblin Alchemist"},
    {"Nfir", "Firelord"},
};

} // namespace

// The first race bit found is kept before the random bit 0x20 is looked at. Example: race 0x22
// (orc and random) gives "RN", or "OR" with actualOnly. Race 0x20 alone gives "RN" even with
// actualOnly, because no race was detected. Without the random bit, actualOnly yields an empty
// string.
std::string raceText(uint8_t race, bool long_, bool actualOnly) {
    std::string base;
    for (const auto& r : kRaces) {
        if (race & r.bit) {
            base = long_ ? r.longForm : r.shortForm;
            break;
        }
    }
    if (race & 0x20) {
        if (actualOnly && !base.empty()) {
            return base;
        }
        return long_ ? "random" : "RN";
    }
    return actualOnly ? std::string() : base;
}

int raceOrdinal(uint8_t race) {
    for (int i = 0; i < 4; ++i) {
        if (race & kRaces[i].bit) {
            return i;
        }
    }
    return 4;
}

std::string colorName(int index, int lobbySize) {
    const Colour* c = colour(index, lobbySize);
    return c ? c->name : "0";
}

Rgb colorValue(int index, int lobbySize) {
    const Colour* c = colour(index, lobbySize);
    return c ? c->rgb : Rgb{0, 0, 0};
}

bool knownColor(int index, int lobbySize) {
    return colour(index, lobbySize) != nullptr;
}

std::string lengthText(int32_t ms) {
    const int32_t hours = ms / 3600000;
    const int32_t minutes = (ms % 3600000) / 60000;
    const int32_t seconds = (ms % 3600000 % 60000) / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%dh%dm%ds", hours, minutes, seconds);
    return text;
}

std::string versionText(uint32_t versionNumber) {
    char text[32];
    // From 1.30.2 on the game writes 10000 + the version: 10032 is 1.32, 10100 is 2.0.
    if (versionNumber >= 10100 && versionNumber < 20000) {
        // Example: 10100 gives v = 100, so the major part is 1 + 1 = 2 and the minor part is 0,
        // shown as "2.0".
        const uint32_t v = versionNumber - 10000;
        std::snprintf(text, sizeof text, "%u.%u", 1 + v / 100, v % 100);
    } else if (versionNumber >= 10000 && versionNumber < 10100) {
        std::snprintf(text, sizeof text, "1.%u", versionNumber - 10000);
    } else {
        // Numbers below 10000 are shown as the minor part after "1.", so 26 gives "1.26".
        std::snprintf(text, sizeof text, "1.%d", static_cast<int>(versionNumber));
    }
    return text;
}

// A human slot counts as an observer once its team reaches the lobby's observer team. Its name is
// empty when no player record is given. The level words carry the closing bracket. A computer code
// other than 0 or 1 gives an empty type and name.
PlayerKind playerKindText(const Wc3Info& info, const SlotRecord& slot, const PlayerRecord* player) {
    if (slot.computer == 0) {
        return {slot.team >= info.observerTeam() ? "observer" : "player", player ? player->name : ""};
    }
    if (slot.computer == 1) {
        static const char* const kLevels[] = {"easy]", "normal]", "insane]"};
        std::string name = "Computer [";
        if (slot.aiLevel < 3) {
            name += kLevels[slot.aiLevel];
        }
        return {"computer", name};
    }
    return {};
}

// A known winner decides first, and every other id loses. Otherwise a known loser decides, and
// every other id wins. Id 0 stands for unknown, so with neither set the result is empty.
std::string resultText(const Wc3Info& info, int playerId) {
    if (info.playerCount != 2) {
        return {};
    }
    if (info.winnerId != 0) {
        return playerId == info.winnerId ? "win" : "loss";
    }
    if (info.loserId != 0) {
        return playerId == info.loserId ? "loss" : "win";
    }
    return {};
}

std::string mapName(const Wc3Info& info) {
    // strnlen bounds the read by the array, so the text stops at the array's end even without a
    // zero.
    const std::string path(info.mapPath, strnlen(info.mapPath, sizeof info.mapPath));
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    // Example: "Maps\(4)Twisted Meadows.w3x" gives "Twisted Meadows". Without any ")", the cut
    // starts at 0, so "Maps\Foo.w3m" gives "Maps\Foo". A last dot at or before the last ")" gives
    // an empty name.
    const size_t paren = path.rfind(')');
    const size_t from = paren == std::string::npos ? 0 : paren + 1;
    return dot > from ? path.substr(from, dot - from) : std::string();
}

// Out-of-range indices give an empty string, never a null pointer.
const char* heroId(int index) {
    return index >= 0 && index < kHeroCount ? kHeroes[index].id : "";
}
const char* heroName(int index) {
    return index >= 0 && index < kHeroCount ? kHeroes[index].name : "";
}

} // namespace replay
