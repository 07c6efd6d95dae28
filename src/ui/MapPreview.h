// The map preview of the main window (Image2): the picture of the selected replay's map, read from the
// map archive on disk (see MapPreviewImage.h, which kesta-cli minimap shares).
#pragma once

#include <QString>

class QLabel;
class Wc3Info;

namespace ui {

// Refreshes the map preview for the replay shown: clears image2 first (so no earlier map remains
// when this one fails), then finds the replay's map below the search roots of installPath, reads
// its war3mapMap.blp and shows the decoded picture. Returns 0 when the preview file was read (also
// when it held no picture), -1 when no archive, no preview file or no read. No message in any case.
int showMapPreview(QLabel* image2, const Wc3Info& info, const QString& installPath);

} // namespace ui
