/*
 * Draws every icon the interface uses, with QPainter on transparent pixmaps; no image files are
 * loaded. ImageList1 returns the 32-pixel toolbar images, and each image's position in the list is
 * its index. ImageList2 fills a list of view::kImageCount 16-pixel images with player colour
 * squares, placed by view::colorImageIndex, and race badges starting at view::kRaceImageFirst.
 * appIcon draws the window icon.
 */
#include "ImageLists.h"

#include "ImageIndex.h"
#include "ReplayText.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace ui {

namespace {

constexpr int kToolbarSize = 32;

QPixmap blank(int size) {
    QPixmap pm(size, size);
    // The fill is transparent, so any part not painted shows the background behind the icon.
    pm.fill(Qt::transparent);
    return pm;
}

QColor toQColor(replay::Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// A colour square: the colour with a dark frame, so that black and white read as squares too.
QPixmap colorSquare(replay::Rgb rgb) {
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.fillRect(1, 1, 14, 14, toQColor(rgb));
    p.setPen(QColor(64, 64, 64));
    // With a one-pixel pen, a 13 by 13 rectangle outlines the 14 by 14 fill.
    p.drawRect(1, 1, 13, 13);
    return pm;
}

// A race mark: a letter on a round badge in the race's colour.
QPixmap raceMark(const QColor& fill, const QString& letter) {
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(170), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return pm;
}

QPen pen(const QColor& c, qreal w) {
    // Round caps and joins keep short strokes and arrow tips from looking blunt at this size.
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

const QColor kInk(40, 60, 110);
const QColor kPaper(250, 250, 245);

QPixmap renameImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A replay sheet with a folded corner, and an arrow into a folder.
    QPainterPath sheet;
    sheet.moveTo(4, 3);
    sheet.lineTo(16, 3);
    sheet.lineTo(21, 8);
    sheet.lineTo(21, 22);
    sheet.lineTo(4, 22);
    sheet.closeSubpath();
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    p.drawLine(QPointF(8, 10), QPointF(17, 10));
    p.drawLine(QPointF(8, 14), QPointF(17, 14));
    p.setBrush(QColor(240, 190, 70));
    p.setPen(pen(QColor(150, 100, 20), 1.5));
    p.drawRect(QRectF(14, 19, 15, 10));
    p.setPen(pen(QColor(30, 130, 40), 2.5));
    p.drawLine(QPointF(9, 26), QPointF(18, 26));
    p.drawLine(QPointF(15, 23), QPointF(18, 26));
    p.drawLine(QPointF(15, 29), QPointF(18, 26));
    return pm;
}

QPixmap aboutImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(kInk, 1.5));
    p.setBrush(QColor(70, 120, 210));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14, 8, 4, 4));
    p.drawRoundedRect(QRectF(14, 14, 4, 11), 1.5, 1.5);
    return pm;
}

QPixmap settingsImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A cog: eight teeth around a ring.
    p.translate(16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 120));
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 7));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 10, 10);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(0, 0), 4, 4);
    return pm;
}

QPixmap actionsImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A bar chart with its axes.
    p.setPen(Qt::NoPen);
    const QColor bars[] = {QColor(200, 60, 50), QColor(60, 120, 210), QColor(50, 160, 70)};
    const int heights[] = {12, 20, 15};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        // Every bar ends at y 27, on the x axis drawn at 28. Bars start at x 8, 15 and 22.
        p.drawRect(QRectF(8 + i * 7, 27 - heights[i], 5, heights[i]));
    }
    p.setPen(pen(kInk, 1.5));
    p.drawLine(QPointF(5, 4), QPointF(5, 28));
    p.drawLine(QPointF(5, 28), QPointF(29, 28));
    return pm;
}

QPixmap chatImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A speech bubble with three dots.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 26, 17), 5, 5);
    QPolygonF tail;
    tail << QPointF(9, 20) << QPointF(7, 28) << QPointF(15, 20);
    bubble.addPolygon(tail);
    // simplified merges the tail into the bubble, so the outline has no line across the join.
    bubble = bubble.simplified();
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(10 + i * 6, 12.5), 1.8, 1.8);
    }
    return pm;
}

QPixmap ladderImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A ladder beside a small globe: the player's page on the web.
    p.setPen(pen(QColor(140, 90, 40), 2));
    p.drawLine(QPointF(5, 3), QPointF(5, 29));
    p.drawLine(QPointF(14, 3), QPointF(14, 29));
    for (int y = 7; y <= 27; y += 5) {
        p.drawLine(QPointF(5, y), QPointF(14, y));
    }
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(120, 180, 230));
    p.drawEllipse(QRectF(17, 15, 13, 13));
    p.drawLine(QPointF(17, 21.5), QPointF(30, 21.5));
    p.drawEllipse(QRectF(21, 15, 5, 13));
    return pm;
}

QPixmap refreshImage() {
    QPixmap pm = blank(kToolbarSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A circular arrow.
    p.setPen(pen(QColor(30, 130, 40), 3));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(6, 6, 20, 20);
    // Qt arc angles are in sixteenths of a degree. The arc starts at 60 degrees and runs 280
    // degrees counter-clockwise, which leaves a 20-degree gap.
    p.drawArc(ring, 60 * 16, 280 * 16);
    const qreal a = 60.0 * M_PI / 180.0;
    // The arrowhead sits at the arc's start, on the radius-10 circle around (16,16); y is
    // subtracted because screen y grows downward. The tip is about (21, 7.3).
    const QPointF tip(16 + 10 * std::cos(a), 16 - 10 * std::sin(a));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 130, 40));
    QPolygonF head;
    head << tip + QPointF(-6, -4) << tip + QPointF(3, -5) << tip + QPointF(-1, 5);
    p.drawPolygon(head);
    return pm;
}

} // namespace

QList<QPixmap> ImageList1() {
    return {renameImage(), aboutImage(),  settingsImage(), actionsImage(),
            chatImage(),   ladderImage(), refreshImage()};
}

QList<QPixmap> ImageList2() {
    // All slots start as null pixmaps, so any index left unset stays null.
    QList<QPixmap> images(view::kImageCount);
    // 13 colours, 0 through 12, from the 12-colour set are placed first.
    for (int color = 0; color <= 12; ++color) {
        images[view::colorImageIndex(color, 12)] = colorSquare(replay::colorValue(color, 12));
    }
    for (int color = 0; color < 24; ++color) {
        const int index = view::colorImageIndex(color, 24);
        // A colour from the 24-colour set fills only a slot that is in range and still empty, so
        // the 12-colour square wins where both sets map to the same index.
        if (index >= 0 && index < view::kImageCount && images[index].isNull()) {
            images[index] = colorSquare(replay::colorValue(color, 24));
        }
    }
    images[view::kRaceImageFirst + 0] = raceMark(QColor(40, 90, 200), QStringLiteral("H"));
    images[view::kRaceImageFirst + 1] = raceMark(QColor(190, 50, 30), QStringLiteral("O"));
    images[view::kRaceImageFirst + 2] = raceMark(QColor(120, 60, 170), QStringLiteral("N"));
    images[view::kRaceImageFirst + 3] = raceMark(QColor(60, 110, 70), QStringLiteral("U"));
    images[view::kRaceImageFirst + 4] = raceMark(QColor(120, 120, 120), QStringLiteral("?"));
    return images;
}

QIcon appIcon() {
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 30, 60), 1.5));
    p.setBrush(QColor(40, 70, 140));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(250, 210, 80));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("K"));
    // The painter is ended before the pixmap is wrapped in an icon.
    p.end();
    return QIcon(pm);
}

} // namespace ui
