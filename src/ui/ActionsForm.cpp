/*
 * Shows a replay's listed players with their action totals and rates in a table, and below it, in
 * tabs, a per-minute action graph and each player's early build order. fillActionList stores a
 * pointer to each player's SlotEntry in its row, so toggling a row flips graphVisible on the
 * replay's slot; drawActionGraph and actionGraphHoverText read that flag. The table is filled on
 * the first show and the build view on the first switch to its tab. Every list here uses
 * isListedPlayer, so the table, the curves and the build columns show the same players.
 */
#include "ActionsForm.h"

#include "GameDetails.h"
#include "Naming.h"
#include "ReplayText.h"
#include "TAZLocationStore.h"

#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The y axis sits kMargin pixels in from the left, and the time labels use the kMargin pixels
// below the plot.
constexpr int kMargin = 30; // left and bottom margin of the plot

enum Column { ColImage = 0, ColPlayer, ColTotal, ColApm, ColDraw, ColCount };

// A 16-by-16 swatch filled with the player's colour for the lobby size; with a one-pixel pen,
// drawRect(0, 0, 15, 15) outlines it exactly.
QIcon swatchIcon(const Wc3Info& replay, int colorIndex) {
    const replay::Rgb rgb = replay::colorValue(colorIndex, replay.lobbySize);
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(rgb.r, rgb.g, rgb.b));
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

QString drawText(bool visible) {
    return visible ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

bool isListedPlayer(const Wc3Info& replay, const SlotEntry& entry) {
    return entry.isPlaying(replay.lobbySize) && entry.isHuman() && entry.player;
}

QString apmCellText(size_t total, uint32_t replayLengthMs) {
    // Minutes and the rate are single-precision values, as the table has always shown them.
    const float minutes = static_cast<float>(static_cast<double>(replayLengthMs) * 0.001 * (1.0 / 60.0));
    float apm = 0.0f;
    // A zero length gives "0.00" instead of dividing by zero.
    if (minutes != 0.0f) {
        apm = static_cast<float>(static_cast<double>(total) / static_cast<double>(minutes));
    }
    return QString::asprintf("%.2f", static_cast<double>(apm));
}

int fillActionList(Wc3Info& replay, QTableWidget* view) {
    // Rows are appended, so this is meant for an empty table; FormShow calls it only then. The
    // result is always 0.
    for (int s = 0; s < replay.slotCount && s < Wc3Info::kMaxSlots; ++s) {
        SlotEntry& entry = replay.slots[s];
        if (!isListedPlayer(replay, entry)) {
            continue;
        }
        const int row = view->rowCount();
        view->insertRow(row);
        auto* image = new QTableWidgetItem(swatchIcon(replay, entry.record->color), QString());
        // The raw slot pointer is read back by actionRowEntry when the row is toggled.
        image->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(&entry)));
        view->setItem(row, ColImage, image);
        view->setItem(row, ColPlayer, new QTableWidgetItem(naming::replayText(entry.player->name)));
        const size_t total = entry.player->actions.size();
        view->setItem(row, ColTotal, new QTableWidgetItem(QString::number(total)));
        view->setItem(row, ColApm, new QTableWidgetItem(apmCellText(total, replay.replayLength)));
        view->setItem(row, ColDraw, new QTableWidgetItem(drawText(entry.graphVisible)));
    }
    return 0;
}

SlotEntry* actionRowEntry(const QTableWidget* view, int row) {
    // Null for a row out of range or without its image item.
    if (row < 0 || row >= view->rowCount() || !view->item(row, ColImage)) {
        return nullptr;
    }
    return static_cast<SlotEntry*>(view->item(row, ColImage)->data(Qt::UserRole).value<void*>());
}

int drawActionGraph(const Wc3Info& replay, QPainter& painter, int width, int height, QLabel* label) {
    // The painter's state is saved and restored on every return. An invalid replay gets the black
    // background only, and its label is left unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, 0, width, height, Qt::black);
    QPen pen(Qt::white);
    pen.setWidth(2);
    painter.setPen(pen);
    if (!replay.valid) {
        painter.restore();
        return 0;
    }

    const int wp = width - kMargin;
    const int hp = height - kMargin;

    // The peak of the per-minute averages over the active time, visible or not.
    const uint32_t activeMinutes = replay.activeTime / 60000u;
    uint32_t peak = 0;
    if (activeMinutes != 0) {
        for (int s = 0; s < replay.slotCount && s < Wc3Info::kMaxSlots; ++s) {
            const SlotEntry& entry = replay.slots[s];
            if (isListedPlayer(replay, entry)) {
                peak = std::max(peak, static_cast<uint32_t>(entry.player->actions.size()) / activeMinutes);
            }
        }
    }
    // The scale goes 1.9 times the highest average, so 200 gives 380, and single minutes up to
    // that count stay inside the plot.
    const uint32_t top = peak + static_cast<uint32_t>(static_cast<double>(peak) * 0.9);

    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(9);
    painter.setFont(font);
    pen.setColor(Qt::white);
    pen.setWidth(1);
    const int colW = wp / 8;
    const int rowH = hp / 8;
    const QFontMetrics metrics(font);
    // Eight grid columns and rows. The labels are i*(activeTime/8) and i*(top/8) in integers, so a
    // top of 380 gives 0, 47, 94, up to 329; the top line is not labelled.
    for (int i = 0; i < 8; ++i) {
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        const QString time = QString::fromStdString(
            replay::lengthText(static_cast<int32_t>(static_cast<uint32_t>(i) * (replay.activeTime / 8u))));
        painter.drawText(
            QRect(kMargin + i * colW, hp + 5, metrics.horizontalAdvance(time) + 2, metrics.height()),
            Qt::AlignLeft | Qt::AlignTop, time);
        painter.drawLine(kMargin + i * colW, 0, kMargin + i * colW, hp);
        const QString value = QString::number(static_cast<uint32_t>(i) * (top / 8u));
        painter.drawText(QRect(5, hp - i * rowH - 15, metrics.horizontalAdvance(value) + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, value);
        // The horizontal grid lines stop at wp, not at the full width.
        painter.drawLine(kMargin, i * rowH, wp, i * rowH);
    }

    pen.setWidth(2);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.drawLine(kMargin, 0, kMargin, hp);
    painter.drawLine(kMargin, hp, wp, hp);

    if (label) {
        label->setText(QStringLiteral("Actions per Minute"));
    }

    // Without a full active minute or any action there is no scale: grid, axes and labels only.
    if (activeMinutes == 0 || top == 0) {
        painter.restore();
        return 0;
    }

    // xs is pixels per millisecond and ys pixels per action.
    const float xs = static_cast<float>(wp) / static_cast<float>(replay.activeTime);
    const float ys = static_cast<float>(hp) / static_cast<float>(top);
    for (int s = 0; s < replay.slotCount && s < Wc3Info::kMaxSlots; ++s) {
        const SlotEntry& entry = replay.slots[s];
        if (!isListedPlayer(replay, entry) || !entry.graphVisible) {
            continue;
        }
        const replay::Rgb rgb = replay::colorValue(entry.record->color, replay.lobbySize);
        pen.setColor(QColor(rgb.r, rgb.g, rgb.b));
        painter.setPen(pen);
        QPoint at(kMargin, hp);
        uint32_t lastMinute = 0;
        uint32_t count = 0;
        // Each point plots the count of the minute just finished, at the x of the new minute's
        // start: actions at 10 s, 20 s and 70 s plot 2 at 60000*xs. Minutes without actions get no
        // point, so the line runs straight across them.
        for (const ActionEntry& action : entry.player->actions) {
            const uint32_t m = action.time / 60000u;
            if (m != lastMinute) {
                const int y = static_cast<int>(static_cast<double>(count) * static_cast<double>(ys));
                // The curve's x has no margin offset; points left of the axis are pulled onto it.
                int x = static_cast<int>(static_cast<double>(m) * 60000.0 * static_cast<double>(xs));
                x = std::max(x, kMargin);
                const QPoint to(x, hp - y);
                painter.drawLine(at, to);
                at = to;
                lastMinute = m;
                count = 0;
            }
            ++count;
        }
    }
    painter.restore();
    return 0;
}

// Maps the pointer's x back to a time and counts each visible player's actions in that minute.
// With width 630 (wp 600) and 600000 ms active, x = 150 is 150000 ms: minute index 2, shown as
// "Minute 3".
QString actionGraphHoverText(const Wc3Info& replay, int x, int width) {
    const int wp = width - kMargin;
    if (!replay.valid || wp <= 0 || replay.activeTime < 60000u) {
        return QString();
    }
    // The curve's x is time × wp / activeTime, without the margin (see drawActionGraph).
    const double time = static_cast<double>(std::max(x, 0)) * replay.activeTime / wp;
    // Empty once the pointer is past both the game's and the active time.
    if (time >= static_cast<double>(std::max(replay.gameTime, replay.activeTime))) {
        return QString();
    }
    const uint32_t minute = static_cast<uint32_t>(time / 60000.0);
    const uint32_t from = minute * 60000u;
    const uint32_t to = from + 60000u;
    QString text = QStringLiteral("Minute %1 (%2-%3)")
                       .arg(minute + 1)
                       .arg(QString::fromStdString(replay::clockText(from)),
                            QString::fromStdString(replay::clockText(to)));
    for (int s = 0; s < replay.slotCount && s < Wc3Info::kMaxSlots; ++s) {
        const SlotEntry& entry = replay.slots[s];
        if (!isListedPlayer(replay, entry) || !entry.graphVisible) {
            continue;
        }
        const auto& actions = entry.player->actions;
        // The binary searches need actions in time order; last - first counts actions with from <=
        // time < to.
        const auto first = std::lower_bound(actions.begin(), actions.end(), from,
                                            [](const ActionEntry& a, uint32_t t) { return a.time < t; });
        const auto last = std::lower_bound(first, actions.end(), to,
                                           [](const ActionEntry& a, uint32_t t) { return a.time < t; });
        text += QStringLiteral("\n%1: %2").arg(naming::replayText(entry.player->name)).arg(last - first);
    }
    return text;
}

QStringList buildLines(const replay::PlayerDetails& details, uint32_t untilMs) {
    QStringList lines;
    for (const replay::BuildEntry& entry : details.build) {
        // The loop stops at the first entry at or after untilMs, so only a time-ordered build list
        // yields every entry before the limit.
        if (entry.time >= untilMs) {
            break;
        }
        lines << QString::fromStdString(replay::clockText(entry.time)) + QLatin1Char(' ') +
                     QString::fromUtf8(entry.name);
    }
    return lines;
}

int fillBuildView(const Wc3Info& replay, const replay::GameDetails& details, QTableWidget* view) {
    // The view is rebuilt from nothing, with items and headers cleared, then gets one column per
    // listed player, its rows grown to the longest list cut at kBuildViewMs.
    view->clear();
    view->setRowCount(0);
    view->setColumnCount(0);
    for (int s = 0; s < replay.slotCount && s < Wc3Info::kMaxSlots; ++s) {
        const SlotEntry& entry = replay.slots[s];
        if (!isListedPlayer(replay, entry)) {
            continue;
        }
        const int column = view->columnCount();
        view->insertColumn(column);
        auto* header = new QTableWidgetItem(swatchIcon(replay, entry.record->color),
                                            naming::replayText(entry.player->name));
        view->setHorizontalHeaderItem(column, header);
        const QStringList lines = buildLines(details.player(entry.player->playerId), kBuildViewMs);
        if (view->rowCount() < lines.size()) {
            view->setRowCount(static_cast<int>(lines.size()));
        }
        for (int row = 0; row < lines.size(); ++row) {
            view->setItem(row, column, new QTableWidgetItem(lines[row]));
        }
        view->setColumnWidth(column, 180);
    }
    return 0;
}

// Renders the graph off screen; the null label means no label text is set.
QImage actionGraphImage(const Wc3Info& replay, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawActionGraph(replay, painter, size.width(), size.height(), nullptr);
    painter.end();
    return image;
}

// Painting and hovering are passed to the callbacks the form installs; a box without them draws
// nothing.
void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (onPaint) {
        onPaint(painter);
    }
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (onHover) {
        onHover(event->position().toPoint());
    }
    QWidget::mouseMoveEvent(event);
}

// The flags give the dialog a title bar, system menu and close button only.
TFormActions::TFormActions(Wc3Info& replay, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_replay(replay) {
    setObjectName(QStringLiteral("FormActions"));
    setWindowTitle(QStringLiteral("Actions"));
    resize(752, 477);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    ActionBasicView = new QTableWidget(0, ColCount, Splitter1);
    ActionBasicView->setObjectName(QStringLiteral("ActionBasicView"));
    ActionBasicView->setHorizontalHeaderLabels({QString(), QStringLiteral("Player"), QStringLiteral("Total"),
                                                QStringLiteral("APMs"), QStringLiteral("Draw Graph")});
    ActionBasicView->verticalHeader()->hide();
    ActionBasicView->setShowGrid(true);
    ActionBasicView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ActionBasicView->setSelectionMode(QAbstractItemView::SingleSelection);
    ActionBasicView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ActionBasicView->setIconSize(QSize(16, 16));
    ActionBasicView->setToolTip(QStringLiteral("Double click name to toggle drawing on graph"));
    ActionBasicView->horizontalHeader()->setMinimumSectionSize(16);
    ActionBasicView->setColumnWidth(ColImage, 25);
    ActionBasicView->setColumnWidth(ColPlayer, 200);
    ActionBasicView->setColumnWidth(ColTotal, 100);
    ActionBasicView->setColumnWidth(ColApm, 100);
    ActionBasicView->setColumnWidth(ColDraw, 100);
    ActionBasicView->setMinimumHeight(60);
    // The filter catches Space and Return on the table (see eventFilter).
    ActionBasicView->installEventFilter(this);
    // The selection stays visible when the table loses focus.
    QPalette tablePalette = ActionBasicView->palette();
    tablePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                          tablePalette.color(QPalette::Active, QPalette::Highlight));
    tablePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                          tablePalette.color(QPalette::Active, QPalette::HighlightedText));
    ActionBasicView->setPalette(tablePalette);
    connect(ActionBasicView, &QTableWidget::cellDoubleClicked, this, &TFormActions::ActionBasicViewDblClick);

    ViewTabs = new QTabWidget(Splitter1);
    ViewTabs->setObjectName(QStringLiteral("ViewTabs"));
    ViewTabs->setDocumentMode(true);

    Panel2 = new QFrame(ViewTabs);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setAutoFillBackground(true);
    QPalette black = Panel2->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel2->setPalette(black);
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);

    PaintBox1 = new TPaintBox(Panel2);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->onPaint = [this](QPainter& painter) { PaintBox1Paint(painter); };
    // Mouse tracking delivers move events without a button pressed, which the hover tooltip needs.
    PaintBox1->setMouseTracking(true);
    PaintBox1->onHover = [this](QPoint at) { PaintBox1MouseMove(at); };
    panelLayout->addWidget(PaintBox1, 1);

    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setFixedHeight(16);
    Panel3->setAutoFillBackground(true);
    // The scale panel keeps the window's own colours inside the black graph panel.
    QPalette face = Panel3->palette();
    face.setColor(QPalette::Window, palette().color(QPalette::Window));
    face.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    Panel3->setPalette(face);
    panelLayout->addWidget(Panel3);
    auto* labelLayout = new QVBoxLayout(Panel3);
    labelLayout->setContentsMargins(4, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("SCALE : "), Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPixelSize(11);
    labelFont.setBold(true);
    Label1->setFont(labelFont);
    labelLayout->addWidget(Label1);

    BuildView = new QTableWidget(0, 0, ViewTabs);
    BuildView->setObjectName(QStringLiteral("BuildView"));
    BuildView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BuildView->setSelectionMode(QAbstractItemView::NoSelection);
    BuildView->verticalHeader()->hide();
    BuildView->setShowGrid(false);
    BuildView->setFocusPolicy(Qt::NoFocus);
    ViewTabs->addTab(Panel2, QStringLiteral("Graph"));
    ViewTabs->addTab(BuildView, QStringLiteral("Build"));
    connect(ViewTabs, &QTabWidget::currentChanged, this, &TFormActions::ViewTabsChange);

    Splitter1->addWidget(ActionBasicView);
    Splitter1->addWidget(ViewTabs);
    // The table gets 150 pixels of the initial 477 height; only the tabs grow when the window is
    // resized.
    Splitter1->setSizes({150, 477 - 150});
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    AZLocationStore1 = new TAZLocationStore(this);
}

// FormShow runs on every show: the table is filled once, while the graph is repainted each time.
void TFormActions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormActions::FormShow() {
    if (ActionBasicView->rowCount() == 0) {
        fillActionList(m_replay, ActionBasicView);
    }
    PaintBox1->update();
}

void TFormActions::PaintBox1Paint(QPainter& painter) {
    drawActionGraph(m_replay, painter, PaintBox1->width(), PaintBox1->height(), Label1);
}

void TFormActions::ViewTabsChange(int index) {
    // A column count of 0 means the view was never filled. With no listed players it stays 0 and
    // is rebuilt on each switch.
    if (ViewTabs->widget(index) == BuildView && BuildView->columnCount() == 0) {
        fillBuildView(m_replay, replay::GameDetails(m_replay), BuildView);
    }
}

void TFormActions::PaintBox1MouseMove(QPoint at) {
    // The text is also set as the box's tooltip and shown at once at the pointer; an empty text
    // hides any tooltip.
    const QString text = actionGraphHoverText(m_replay, at.x(), PaintBox1->width());
    PaintBox1->setToolTip(text);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(PaintBox1->mapToGlobal(at), text, PaintBox1);
    }
}

void TFormActions::ActionBasicViewDblClick() {
    toggleSelected();
}

// ' ' and '\r' are the codes that eventFilter passes for Space and Return or Enter.
void TFormActions::ActionBasicViewKeyPress(int key) {
    if (key == ' ' || key == '\r') {
        toggleSelected();
    }
}

// Only the first selected row is toggled. Its slot is changed through the stored pointer, the
// Yes/No cell is updated, and the graph is repainted at once.
void TFormActions::toggleSelected() {
    const QModelIndexList rows = ActionBasicView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    const int row = rows.first().row();
    SlotEntry* entry = actionRowEntry(ActionBasicView, row);
    if (!entry) {
        return;
    }
    entry->graphVisible = !entry->graphVisible;
    ActionBasicView->item(row, ColDraw)->setText(drawText(entry->graphVisible));
    PaintBox1->repaint();
}

bool TFormActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ActionBasicView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the table from also handling these keys.
        if (key->key() == Qt::Key_Space) {
            ActionBasicViewKeyPress(' ');
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ActionBasicViewKeyPress('\r');
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
