// The hero usage window: the portraits of the (at most three) heroes one player used, in the order
// the player first got them, and below them every hero of that player with its level and skills
// (each skill's level and the hero levels at which it was learnt). Created hidden at start-up,
// always on top, slightly see-through; it follows the main window's player list while it is visible.
//
// Wiring from the main window:
//     FormHeros = new TFormHeros(this);                     // start-up, after the ladder dialog
//     PlayerViewKeyPress:   herosPlayerViewKeyPress(*FormHeros, currentReplay, selectedEntry, key);
//     PlayerViewSelectItem: herosPlayerViewSelectItem(*FormHeros, currentReplay, selectedEntry);
//     showHeros():          showHeros(*FormHeros, currentReplay, selectedEntry);
#pragma once

#include "GameDetails.h"
#include "Wc3Info.h"

#include <QDialog>
#include <QPixmap>
#include <QVector>

class QFrame;
class QLabel;
class QTreeWidget;
class TAZLocationStore;

// The portrait the program draws for a hero index (0 .. replay::kHeroCount-1): the hero's name over
// an emblem in its race's colours, 160 by 163 pixels. A null pixmap for any other index.
QPixmap heroPortrait(int index);

class TFormHeros : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPortraitWidth = 160;
    static constexpr int kPortraitHeight = 163;
    // The portraits' strip keeps its 306 by 110; the hero list takes the rest.
    static constexpr int kWidth = 306;
    static constexpr int kPortraitsHeight = 110;
    static constexpr int kHeight = 290;

    explicit TFormHeros(QWidget* parent = nullptr);

    // Shows three hero indices in Image1..Image3; -1 (or any index without a portrait) leaves the
    // panel empty. Returns 0.
    int setHeroes(int first, int second, int third);
    // The hero index each image shows now (-1 for an empty one).
    int shownHero(int image) const;
    // Lists a player's heroes in HeroList: a row per hero ("Archmage", "level 5"), under it a row
    // per skill in learning order (its name, its level, the hero levels it was learnt at). Null or
    // no heroes: an empty list. Returns 0.
    int setHeroDetails(const replay::PlayerDetails* details);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_shown[3] = {-1, -1, -1};

    // The window's parts; tests reach them through TFormHerosTest.
    friend struct TFormHerosTest;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QTreeWidget* HeroList = nullptr;
    QVector<QPixmap> ImageList1;                  // one portrait per hero index
    TAZLocationStore* AZLocationStore1 = nullptr; // keeps the placement under "FormHeros"
};

// Shows the heroes of the selected player row: nothing without a replay or a selection, or for a
// computer, an observer or a slot without a player record (the window keeps what it showed).
// Otherwise sets the player's heroes (the portraits and the list, whose details are worked out from
// the replay's actions then) and shows the window if it is hidden.
void showHeros(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected);

// The player list's keys for this window: Space shows the selected player's heroes, Escape hides a
// visible window. Returns whether the key was one of those two.
bool herosPlayerViewKeyPress(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected, int key);

// The player list's selection changed: the window follows it while it is visible.
void herosPlayerViewSelectItem(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected);
