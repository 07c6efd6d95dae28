/*
 * Turns a decoded map bitmap into the fixed-size preview image and finds the map file that a
 * replay names. readReplayMapPreview takes the map path from the replay's info and builds the
 * search roots with mapSearchRoots. It converts the roots to native byte strings with
 * toNativePaths and hands them, with the path, to map::readMapPreview.
 */
#include "MapPreviewImage.h"

#include "SettingsStore.h"
#include "Wc3Info.h"

#include <QFile>

#include <cstring>

namespace view {

QImage mapPreviewImage(const map::Bitmap& bitmap) {
    QImage image(int(bitmap.width), int(bitmap.height), QImage::Format_RGB32);
    // Returns an empty image when Qt could not allocate one for this size or when the buffer holds
    // fewer than rowBytes() * height bytes.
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
                // Two bytes are read low byte first and split into three 5-bit fields, each scaled
                // from 0..31 to 0..255; 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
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
    // Scaling happens only when the size is not already 256 x 256. Nearest-pixel scaling is used
    // and the aspect ratio is ignored, so a 128 x 64 map is stretched to fill the square.
    if (image.width() != kMapPreviewSide || image.height() != kMapPreviewSide) {
        image = image.scaled(kMapPreviewSide, kMapPreviewSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image;
}

QStringList mapSearchRoots(const QString& installPath) {
    QStringList roots;
    if (!installPath.isEmpty()) {
        roots.append(installPath);
    }
    for (const QString& replayFolder : settings::replayFolderCandidates()) {
        const QString documents =
            QFile::decodeName(map::documentsFolderOf(QFile::encodeName(replayFolder).toStdString()).c_str());
        // Duplicates are skipped, so replay folders that share one documents folder cause it to be
        // searched once.
        if (!documents.isEmpty() && !roots.contains(documents)) {
            roots.append(documents);
        }
    }
    return roots;
}

std::vector<std::string> toNativePaths(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths) {
        out.push_back(QFile::encodeName(p).toStdString());
    }
    return out;
}

map::PreviewResult readReplayMapPreview(const Wc3Info& info, const QString& installPath) {
    // strnlen stops at the size of the fixed buffer, so a map path that fills it without a
    // terminating zero still gives a bounded string.
    const std::string mapPath(info.mapPath, strnlen(info.mapPath, sizeof info.mapPath));
    return map::readMapPreview(toNativePaths(mapSearchRoots(installPath)), mapPath);
}

} // namespace view
