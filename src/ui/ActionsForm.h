// The actions window: each listed player's action count and actions per minute, and below it two
// views: the graph of their actions minute by minute, and the Build (each listed player's units,
// buildings, upgrades and items of the first ten minutes, "m:ss name", a column per player).
//
// Wiring from the main window (ToolButton5Click):
//     if (currentReplay) { TFormActions form(*currentReplay, this); form.exec(); }
// Whether a player's line is drawn lives in the replay's SlotEntry::graphVisible, so it outlasts the
// window while the same replay stays selected.
#pragma once

#include "GameDetails.h"
#include "Wc3Info.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class TAZLocationStore;
class QPainter;
class QSplitter;
class QTableWidget;
class QTabWidget;

// A slot entry the window lists, draws and counts for the peak: a used slot of a human player on a
// playing team (below the lobby's observer team) that has a player record.
bool isListedPlayer(const Wc3Info& replay, const SlotEntry& entry);

// The "APMs" cell of a player with `total` actions in a replay of `replayLengthMs`.
QString apmCellText(size_t total, uint32_t replayLengthMs);

// Adds one row per listed player, in slot order, to a table with the window's five columns. Each
// row carries its SlotEntry (Qt::UserRole of column 0, as a void*). Returns 0.
int fillActionList(Wc3Info& replay, QTableWidget* view);

// The SlotEntry a row of the table stands for (nullptr for a row out of range).
SlotEntry* actionRowEntry(const QTableWidget* view, int row);

// Draws the graph into the rectangle (0, 0, width, height) of the painter and, for a valid replay,
// sets the label's text to "Actions per Minute" (label may be null). Returns 0.
int drawActionGraph(const Wc3Info& replay, QPainter& painter, int width, int height, QLabel* label);

// What the graph tells at x (in the coordinates of a graph `width` wide): "Minute k (a:bb-c:dd)" and a
// line "name: APM" for each drawn player, the APM being that player's actions in that minute of game
// time. Empty where the graph draws nothing (no scale, or past the game's end).
QString actionGraphHoverText(const Wc3Info& replay, int x, int width);

// The Build view's lines of one player: "m:ss name" of each order given before untilMs.
QStringList buildLines(const replay::PlayerDetails& details, uint32_t untilMs);
constexpr uint32_t kBuildViewMs = 10 * 60 * 1000;

// Fills the Build view: a column per listed player (slot order, headed by the name and a swatch of the
// slot's colour), a row per order of the first ten minutes. Returns 0.
int fillBuildView(const Wc3Info& replay, const replay::GameDetails& details, QTableWidget* view);

// The graph drawn into a new image of the given size (ARGB32).
QImage actionGraphImage(const Wc3Info& replay, QSize size);

// The paint box: a plain widget whose painting is handed to its owner.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter&)> onPaint;
    std::function<void(QPoint)> onHover; // with mouse tracking on, at each move over the box

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class TFormActions : public QDialog {
    Q_OBJECT
public:
    // The window does not own the replay; it must outlive the window.
    TFormActions(Wc3Info& replay, QWidget* parent = nullptr);

public Q_SLOTS:
    void FormShow();
    void ActionBasicViewDblClick();
    // Space and Enter toggle the selected row; other keys do nothing here.
    void ActionBasicViewKeyPress(int key);

private:
    void PaintBox1Paint(QPainter& painter);
    void PaintBox1MouseMove(QPoint at);
    void ViewTabsChange(int index);
    void toggleSelected();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Wc3Info& m_replay;

    // The window's parts; tests reach them through TFormActionsTest.
    friend struct TFormActionsTest;
    QTableWidget* ActionBasicView = nullptr;
    QSplitter* Splitter1 = nullptr;
    QFrame* Panel2 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label1 = nullptr;
    QTabWidget* ViewTabs = nullptr;               // "Graph" (Panel2) and "Build" (BuildView)
    QTableWidget* BuildView = nullptr;            // filled the first time its tab is shown
    TAZLocationStore* AZLocationStore1 = nullptr; // keeps the placement under "FormActions"
};
