// The words and values that replay facts are shown as.
#pragma once

#include "Wc3Info.h"

#include <cstdint>
#include <string>

namespace replay {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Race flags: the word of the first of human, orc, night elf, undead that is set; random rules below.
// long_: "human" against "HU". actualOnly: only the race actually played (detected for a random slot).
std::string raceText(uint8_t race, bool long_, bool actualOnly);
// 0 human, 1 orc, 2 night elf, 3 undead (the first of those bits that is set), 4 anything else.
int raceOrdinal(uint8_t race);

// Colour names and values. A lobby of 12 (before 1.29) knows colours 0..12 (12 is white); a lobby of
// 24 knows 0..23. Anything else reads "0" and black.
std::string colorName(int index, int lobbySize = 12);
Rgb colorValue(int index, int lobbySize = 12);
// Whether the colour index names a colour in a lobby of that size.
bool knownColor(int index, int lobbySize = 12);

// "%dh%dm%ds" of a length in ms.
std::string lengthText(int32_t ms);
// "1.%d" of versionNumber, with the later patches' 10000 + minor shown as 1.30 .. 1.36, 2.0.
std::string versionText(uint32_t versionNumber);

// The player list's Type text ("observer", "player", "computer", or empty) and Name text.
struct PlayerKind {
    std::string type;
    std::string name;
};
PlayerKind playerKindText(const Wc3Info& info, const SlotRecord& slot, const PlayerRecord* player);

// "win", "loss" or "" for a player id (only for two-player games).
std::string resultText(const Wc3Info& info, int playerId);

// The map name cut from mapPath: between the last ")" and the last ".".
std::string mapName(const Wc3Info& info);

// Hero index (0..23) to its four-letter id as the game writes it ("Hamg") and its name.
const char* heroId(int index);
const char* heroName(int index);
constexpr int kHeroCount = 24;

} // namespace replay
