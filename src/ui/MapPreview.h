// The map preview of the main window (Image2): the picture of the selected replay's map, read from the
// map archive on disk.
//
// mapPreviewImage and mapSearchRoots need no widgets (kesta-cli minimap uses them too, so that it
// writes the picture the window shows); showMapPreview fills the window's image.
#pragma once

#include "Blp.h"
#include "MapArchive.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QLabel;
class Wc3Info;

namespace ui {

// The preview's fixed size.
constexpr int kMapPreviewSide = 256;

// The bitmap as the preview shows it: stretched to 256 x 256 and opaque. Colours are taken as the
// bytes hold them, nothing swapped: 32-bit pixels are blue, green, red and an alpha byte that is
// not applied; 24-bit pixels are the JPEG's red, green, blue; 8-bit pixels are grey.
inline QImage mapPreviewImage(const map::Bitmap& bitmap) {
    QImage image(int(bitmap.width), int(bitmap.height), QImage::Format_RGB32);
    if (image.isNull() || bitmap.pixels.size() < bitmap.rowBytes() * bitmap.height) {
        return {};
    }
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* in = bitmap.pixels.data() + size_t(y) * bitmap.rowBytes();
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < bitmap.width; ++x) {
            switch (bitmap.bitsPerPixel) {
            case 32:
                out[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
                break;
            case 24:
                out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
                break;
            case 16: {
                const unsigned v = unsigned(in[2 * x]) | unsigned(in[2 * x + 1]) << 8;
                out[x] = qRgb(int((v >> 10 & 31) * 255 / 31), int((v >> 5 & 31) * 255 / 31),
                              int((v & 31) * 255 / 31));
                break;
            }
            default:
                out[x] = qRgb(in[x], in[x], in[x]);
                break;
            }
        }
    }
    if (image.width() != kMapPreviewSide || image.height() != kMapPreviewSide) {
        image = image.scaled(kMapPreviewSide, kMapPreviewSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image;
}

// Where a replay's map is looked for: the install folder, then the documents folders of the later
// clients (downloaded maps live there), found from their replay folders.
inline QStringList mapSearchRoots(const QString& installPath) {
    QStringList roots;
    if (!installPath.isEmpty()) {
        roots.append(installPath);
    }
    for (const QString& replayFolder : settings::replayFolderCandidates()) {
        const QString documents =
            QFile::decodeName(map::documentsFolderOf(QFile::encodeName(replayFolder).toStdString()).c_str());
        if (!documents.isEmpty() && !roots.contains(documents)) {
            roots.append(documents);
        }
    }
    return roots;
}

inline std::vector<std::string> toNativePaths(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths) {
        out.push_back(QFile::encodeName(p).toStdString());
    }
    return out;
}

// Refreshes the map preview for the replay shown: clears image2 first (so no earlier map remains
// when this one fails), then finds the replay's map below the search roots of installPath, reads
// its war3mapMap.blp and shows the decoded picture. Returns 0 when the preview file was read (also
// when it held no picture), -1 when no archive, no preview file or no read. No message in any case.
int showMapPreview(QLabel* image2, const Wc3Info& info, const QString& installPath);

} // namespace ui
