// Window placements in the program's store: the group named after the window ("FormMain") with the
// integers Left, Top, Width and Height. TAZLocationStore (src/ui) restores and saves them.
#pragma once

#include <QString>
#include <optional>

namespace settings {

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// The company name of the store the placements live in; one value for every window ("Marvek").
QString placementCompanyName();
void setPlacementCompanyName(const QString& name);

// The program's key: CompanyName + "/" + the program's title + "/" ("Marvek/KESTA/"); a window's
// placement is the group of that store named after the window.
QString placementKeyPath();

// The stored placement of windowName, only when all four values are there, each a 32-bit integer,
// and the width and height are positive; nullopt otherwise (the window keeps its designed bounds).
std::optional<WindowPlacement> loadPlacement(const QString& windowName);
void savePlacement(const QString& windowName, const WindowPlacement& placement);

} // namespace settings
