// The hero usage window: portraits, the three images, and following the player list.
#include "HerosForm.h"
#include "FormTestAccess.h"
#include "ReplayText.h"
#include "WindowFixtures.h"

#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

using windows_test::parse;

namespace {

// A hero as the game trains it: ability action with flag 0x0004 and the hero's id.
fixtures::Actions heroes(std::initializer_list<const char*> ids) {
    fixtures::Actions actions;
    for (const char* id : ids) {
        actions.ability(0x0004, id);
    }
    return actions;
}

// Bob trains Archmage, Mountain King, Paladin and a fourth (ignored); Alice a Far Seer; the observer
// and nobody else none.
fixtures::ReplaySpec heroGame() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.records.timeSlot(1000, {{1, heroes({"Hamg", "Hmkg"})}, {2, heroes({"Ofar"})}})
        .timeSlot(1000, {{1, heroes({"Hamg", "Hpal", "Hblm"})}});
    return game;
}

int heroIndex(const char* id) {
    for (int i = 0; i < replay::kHeroCount; ++i) {
        if (std::string(replay::heroId(i)) == id) {
            return i;
        }
    }
    return -1;
}

QVector<int> shown(const TFormHeros& form) {
    return {form.shownHero(0), form.shownHero(1), form.shownHero(2)};
}

} // namespace

class HerosFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowLayout();
    void portraitsAreDistinct();
    void setHeroesFillsAndClears();
    void spaceShowsFirstThreeHeroes();
    void followsSelectionWhileVisible();
    void computerAndObserverChangeNothing();
    void escapeHides();
    void listShowsLevelsAndSkills();
    void listFollowsTheSelection();

private:
    QTemporaryDir m_home;
};

void HerosFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    windows_test::privateHome(m_home);
}

void HerosFormTest::windowLayout() {
    TFormHeros form;
    QVERIFY(form.isHidden());
    QCOMPARE(form.windowTitle(), QString("Hero Usage"));
    // The portraits keep their strip of 306 by 110; the hero list lies below it.
    QCOMPARE(form.size(), QSize(306, 290));
    auto* list = form.findChild<QTreeWidget*>("HeroList");
    QVERIFY(list);
    QVERIFY(list->geometry().top() >= 95);
    QVERIFY(list->geometry().bottom() < 290);
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.windowOpacity(), 230.0 / 255.0);
    const int xs[3] = {10, 110, 210};
    for (int i = 0; i < 3; ++i) {
        auto* panel = form.findChild<QFrame*>(QString("Panel%1").arg(i + 1));
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(xs[i], 10, 85, 85));
        auto* image = form.findChild<QLabel*>(QString("Image%1").arg(i + 1));
        QVERIFY(image);
        QCOMPARE(image->parentWidget(), panel);
        QCOMPARE(image->geometry(), QRect(2, 2, 80, 81));
        QVERIFY(image->hasScaledContents());
    }
    QCOMPARE(TFormHerosTest::ImageList1(form).size(), replay::kHeroCount);
}

void HerosFormTest::portraitsAreDistinct() {
    QList<QImage> images;
    for (int i = 0; i < replay::kHeroCount; ++i) {
        const QPixmap portrait = heroPortrait(i);
        QCOMPARE(portrait.size(), QSize(160, 163));
        images.append(portrait.toImage());
    }
    for (int i = 0; i < images.size(); ++i) {
        for (int j = i + 1; j < images.size(); ++j) {
            QVERIFY2(images[i] != images[j], qPrintable(QString("%1 and %2").arg(i).arg(j)));
        }
    }
    QVERIFY(heroPortrait(-1).isNull());
    QVERIFY(heroPortrait(replay::kHeroCount).isNull());
}

void HerosFormTest::setHeroesFillsAndClears() {
    TFormHeros form;
    QCOMPARE(form.setHeroes(6, 10, 21), 0);
    QCOMPARE(shown(form), (QVector<int>{6, 10, 21}));
    QCOMPARE(TFormHerosTest::Image2(form)->pixmap().toImage(), heroPortrait(10).toImage());
    form.setHeroes(14, -1, -1);
    QCOMPARE(shown(form), (QVector<int>{14, -1, -1}));
    QCOMPARE(TFormHerosTest::Image1(form)->pixmap().toImage(), heroPortrait(14).toImage());
    QVERIFY(TFormHerosTest::Image2(form)->pixmap().isNull());
    QVERIFY(TFormHerosTest::Image3(form)->pixmap().isNull());
    // An index without a portrait shows an empty panel.
    form.setHeroes(99, -5, 3);
    QCOMPARE(shown(form), (QVector<int>{-1, -1, 3}));
}

void HerosFormTest::spaceShowsFirstThreeHeroes() {
    auto replay = parse(heroGame());
    QVERIFY(replay->valid);
    TFormHeros form;
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], ' '));
    QVERIFY(form.isVisible());
    QCOMPARE(shown(form), (QVector<int>{heroIndex("Hamg"), heroIndex("Hmkg"), heroIndex("Hpal")}));
    // Space again on the same row: the same pictures, still one window.
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], ' '));
    QVERIFY(form.isVisible());
    QCOMPARE(shown(form), (QVector<int>{heroIndex("Hamg"), heroIndex("Hmkg"), heroIndex("Hpal")}));
    // Other keys are not this window's.
    QVERIFY(!herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], 13));
}

void HerosFormTest::followsSelectionWhileVisible() {
    auto replay = parse(heroGame());
    TFormHeros form;
    // Hidden: a selection changes nothing and does not open it.
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[0]);
    QVERIFY(form.isHidden());
    QCOMPARE(shown(form), (QVector<int>{-1, -1, -1}));

    showHeros(form, replay.get(), &replay->slots[0]);
    QVERIFY(form.isVisible());
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[1]);
    QCOMPARE(shown(form), (QVector<int>{heroIndex("Ofar"), -1, -1}));
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[0]);
    QCOMPARE(shown(form)[0], heroIndex("Hamg"));
    // No selection, no replay: nothing changes.
    herosPlayerViewSelectItem(form, replay.get(), nullptr);
    herosPlayerViewSelectItem(form, nullptr, &replay->slots[1]);
    QCOMPARE(shown(form)[0], heroIndex("Hamg"));
}

void HerosFormTest::computerAndObserverChangeNothing() {
    auto replay = parse(heroGame());
    TFormHeros form;
    // Space on a computer or observer row does not open the window.
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[2], ' '));
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[3], ' '));
    QVERIFY(form.isHidden());

    showHeros(form, replay.get(), &replay->slots[1]);
    const QVector<int> alice = shown(form);
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[2]);
    QCOMPARE(shown(form), alice);
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[3]);
    QCOMPARE(shown(form), alice);
    // A slot entry without a player record changes nothing either.
    SlotEntry noPlayer = replay->slots[0];
    noPlayer.player = nullptr;
    herosPlayerViewSelectItem(form, replay.get(), &noPlayer);
    QCOMPARE(shown(form), alice);
}

void HerosFormTest::escapeHides() {
    auto replay = parse(heroGame());
    TFormHeros form;
    // Escape in the player list while hidden does nothing.
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], 27));
    QVERIFY(form.isHidden());

    showHeros(form, replay.get(), &replay->slots[0]);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isHidden());
    // Hiding keeps the pictures.
    QCOMPARE(shown(form)[0], heroIndex("Hamg"));

    showHeros(form, replay.get(), &replay->slots[0]);
    QVERIFY(form.isVisible());
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], 27));
    QVERIFY(form.isHidden());
}

namespace {

// Bob trains an Archmage and learns Water Elemental, Brilliance Aura, Water Elemental; then a
// Blademaster of a random draw learns Critical Strike. Alice's Far Seer learns Feral Spirit.
fixtures::ReplaySpec skillGame() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    auto learn = [](const char* skill) { return fixtures::Actions().ability(0x42, skill); };
    game.records.timeSlot(1000, {{1, fixtures::Actions().ability(0x44, "Hamg")}})
        .timeSlot(1000, {{1, learn("AHwe")}, {2, learn("AOsf")}})
        .timeSlot(1000, {{1, learn("AHab")}})
        .timeSlot(1000, {{1, learn("AHwe")}})
        .timeSlot(1000, {{1, learn("AOcr")}});
    return game;
}

QStringList rowTexts(const QTreeWidgetItem* item) {
    return {item->text(0), item->text(1), item->text(2)};
}

} // namespace

void HerosFormTest::listShowsLevelsAndSkills() {
    auto replay = parse(skillGame());
    TFormHeros form;
    QVERIFY(herosPlayerViewKeyPress(form, replay.get(), &replay->slots[0], ' '));
    QTreeWidget* list = TFormHerosTest::HeroList(form);
    QCOMPARE(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* archmage = list->topLevelItem(0);
    QCOMPARE(rowTexts(archmage), (QStringList{"Archmage", "3", ""}));
    QVERIFY(archmage->font(0).bold());
    QVERIFY(archmage->isExpanded());
    QCOMPARE(archmage->childCount(), 2);
    QCOMPARE(rowTexts(archmage->child(0)), (QStringList{"Summon Water Elemental", "2", "1, 3"}));
    QCOMPARE(rowTexts(archmage->child(1)), (QStringList{"Brilliance Aura", "1", "2"}));
    const QTreeWidgetItem* blademaster = list->topLevelItem(1);
    QCOMPARE(rowTexts(blademaster), (QStringList{"Blademaster", "1", ""}));
    QCOMPARE(rowTexts(blademaster->child(0)), (QStringList{"Critical Strike", "1", "1"}));
    // The portraits stay the first three heroes trained at an altar.
    QCOMPARE(shown(form), (QVector<int>{heroIndex("Hamg"), -1, -1}));
}

void HerosFormTest::listFollowsTheSelection() {
    auto replay = parse(skillGame());
    TFormHeros form;
    showHeros(form, replay.get(), &replay->slots[0]);
    QCOMPARE(TFormHerosTest::HeroList(form)->topLevelItemCount(), 2);
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[1]);
    QCOMPARE(TFormHerosTest::HeroList(form)->topLevelItemCount(), 1);
    QCOMPARE(rowTexts(TFormHerosTest::HeroList(form)->topLevelItem(0)), (QStringList{"Far Seer", "1", ""}));
    // The computer's row changes nothing; an empty list for no details.
    herosPlayerViewSelectItem(form, replay.get(), &replay->slots[2]);
    QCOMPARE(TFormHerosTest::HeroList(form)->topLevelItemCount(), 1);
    form.setHeroDetails(nullptr);
    QCOMPARE(TFormHerosTest::HeroList(form)->topLevelItemCount(), 0);
}

QTEST_MAIN(HerosFormTest)
#include "HerosFormTest.moc"
