/*
 * Fills the main window's map label from the replay's map archive, clearing it first so no earlier
 * picture remains.
 */
#include "MapPreview.h"

#include "MapPreviewImage.h"
#include "Wc3Info.h"

#include <QLabel>
#include <QPixmap>

namespace ui {

int showMapPreview(QLabel* image2, const Wc3Info& info, const QString& installPath) {
    if (image2 == nullptr) {
        return -1;
    }
    image2->clear();
    const map::PreviewResult result = view::readReplayMapPreview(info, installPath);
    // The two statuses with no preview file read are the only -1 cases.
    if (result.status == map::PreviewStatus::NoArchive || result.status == map::PreviewStatus::NotReadable) {
        return -1;
    }
    // No bitmap, or one that decodes to a null image, still returns 0 with the label left empty.
    if (result.bitmap) {
        const QImage image = view::mapPreviewImage(*result.bitmap);
        if (!image.isNull()) {
            image2->setPixmap(QPixmap::fromImage(image));
        }
    }
    return 0;
}

} // namespace ui
