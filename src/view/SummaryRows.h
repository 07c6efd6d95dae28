// The rows of the main window's two lists, as data, so that the window and kesta-cli show the same.
#pragma once

#include "Wc3Info.h"

#include <string>
#include <vector>

namespace view {

struct InfoRow {
    std::string key; // with its trailing blank, e.g. "Version "
    std::string value;
};

struct PlayerRow {
    const SlotEntry* entry = nullptr; // the slot entry the row stands for
    int colorImage = -1;              // image index of the colour mark (-1: none)
    std::string name;
    std::string race;
    int raceImage = -1; // image index of the race mark in the Name cell (-1: none)
    std::string team;
    std::string hcap;
    std::string type;
    std::string result;
};

// The Key/Value rows of a parsed replay (none for a refused one).
std::vector<InfoRow> mainViewRows(const Wc3Info& info);
// One row per used slot, in slot-table order (none for a refused replay).
std::vector<PlayerRow> playerViewRows(const Wc3Info& info);

} // namespace view
