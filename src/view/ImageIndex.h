// Where the player list's pictures sit in its image list: the colour squares and the race marks.
#pragma once

#include <cstdint>

namespace view {

// 13 human, 14 orc, 15 night elf, 16 undead, 17 anything else.
int raceImageIndex(uint8_t race);
// Index of the colour square in the player list's image list, or -1 for an unknown colour.
// 0..12 as the colour index; colours 12..23 of a lobby of 24 follow the race marks at 18..29.
int colorImageIndex(int index, int lobbySize = 12);
constexpr int kRaceImageFirst = 13;
constexpr int kImageCount = 30;

} // namespace view
