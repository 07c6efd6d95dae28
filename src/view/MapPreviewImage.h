// The map preview picture (Image2 of the main window, and kesta-cli minimap): the decoded
// war3mapMap.blp of a replay's map as a 256 x 256 picture, and where the map archives are looked for.
#pragma once

#include "Blp.h"
#include "MapArchive.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class Wc3Info;

namespace view {

// The preview's fixed size.
constexpr int kMapPreviewSide = 256;

// The bitmap as the preview shows it: stretched to 256 x 256 and opaque. Colours are taken as the
// bytes hold them, nothing swapped: 32-bit pixels are blue, green, red and an alpha byte that is
// not applied; 24-bit pixels are the JPEG's red, green, blue; 8-bit pixels are grey.
QImage mapPreviewImage(const map::Bitmap& bitmap);

// Where a replay's map is looked for: the install folder, then the documents folders of the later
// clients (downloaded maps live there), found from their replay folders.
QStringList mapSearchRoots(const QString& installPath);

std::vector<std::string> toNativePaths(const QStringList& paths);

// Finds the replay's map below the search roots of installPath and reads its preview.
map::PreviewResult readReplayMapPreview(const Wc3Info& info, const QString& installPath);

} // namespace view
