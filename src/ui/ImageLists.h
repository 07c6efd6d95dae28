// The pictures the program draws itself: the toolbar images, the player list's colour squares and
// race marks, and the window and tray icon.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace ui {

// Toolbar images by index: rename 0, About 1, settings 2, actions 3, chat 4, ladder 5, refresh 6.
constexpr int kToolbarImageCount = 7;
QList<QPixmap> ImageList1();

// The player list's 16x16 images (replay::kImageCount of them): colour squares 0..12 in the colours of
// a lobby of 12, race marks 13..16 (human, orc, night elf, undead), 17 for any other race, and colours
// 12..23 of a lobby of 24 at 18..29 (see replay::colorImageIndex).
QList<QPixmap> ImageList2();

// The program's icon (window and tray), 32x32.
QIcon appIcon();

} // namespace ui
