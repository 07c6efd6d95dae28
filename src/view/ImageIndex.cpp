/*
 * Maps races and colours to positions in the image list; colour 15 in a lobby of 24 gives 18 + 3 =
 * 21.
 */
#include "ImageIndex.h"

#include "ReplayText.h"

namespace view {

int raceImageIndex(uint8_t race) {
    return kRaceImageFirst + replay::raceOrdinal(race);
}

int colorImageIndex(int index, int lobbySize) {
    if (!replay::knownColor(index, lobbySize)) {
        return -1;
    }
    return index < 12 || lobbySize <= 12 ? index : 18 + (index - 12);
}

} // namespace view
