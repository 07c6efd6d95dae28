// The actions window: its rows, the toggle kept in the replay, and the graph's pixels.
#include "ActionsForm.h"
#include "FormTestAccess.h"
#include "ReplayText.h"
#include "WindowFixtures.h"

#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using windows_test::clicks;
using windows_test::parse;

namespace {

// Graph fixture, 8 time slots of 30 s (active time 4 minutes). Per minute:
//   Bob   (red):  4 actions in minute 0, 6 in minute 1, 10 in minute 2 -> 20 actions
//   Alice (blue): none in minute 0, 2 in minute 1, 3 in minute 2        ->  5 actions
//   Watcher (observer): 100 actions in minute 0, which must not raise the peak.
// Peak = 20 / 4 = 5, Top = 5 + trunc(4.5) = 9.
fixtures::ReplaySpec graphGame() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.records.timeSlot(30000, {{1, clicks(4)}, {3, clicks(100)}})
        .timeSlot(30000)
        .timeSlot(30000, {{1, clicks(6)}, {2, clicks(2)}})
        .timeSlot(30000)
        .timeSlot(30000, {{1, clicks(10)}, {2, clicks(3)}})
        .timeSlot(30000)
        .timeSlot(30000)
        .timeSlot(30000);
    return game;
}

QColor colourOf(int index) {
    const replay::Rgb rgb = replay::colorValue(index);
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Whether a pixel of the colour lies within `radius` of (x, y).
bool near(const QImage& image, int x, int y, const QColor& colour, int radius = 1) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && image.pixelColor(p).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

int countColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixelColor(x, y).rgb() == colour.rgb();
        }
    }
    return n;
}

QStringList rowTexts(const QTableWidget* view, int row) {
    QStringList texts;
    for (int c = 1; c < view->columnCount(); ++c) {
        texts << view->item(row, c)->text();
    }
    return texts;
}

} // namespace

class ActionsFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowLayout();
    void rowsListOnlyHumanPlayers();
    void apmCellText_data();
    void apmCellText();
    void toggleSurvivesReopen();
    void toggleNeedsSelection();
    void graphPixels();
    void graphWithoutFullMinuteHasNoLines();
    void invalidReplayStaysBlack();
    void labelReadsActionsPerMinute();
    void hoverTellsTheMinute_data();
    void hoverTellsTheMinute();
    void hoverOverTheWindowsGraph();
    void buildLinesOfTheFirstTenMinutes();
    void buildViewFilledWhenShown();

private:
    QTemporaryDir m_home;
};

void ActionsFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    windows_test::privateHome(m_home);
}

void ActionsFormTest::windowLayout() {
    auto replay = parse(graphGame());
    TFormActions form(*replay);
    QCOMPARE(form.windowTitle(), QString("Actions"));
    QCOMPARE(form.size(), QSize(752, 477));
    auto* view = form.findChild<QTableWidget*>("ActionBasicView");
    QVERIFY(view);
    QCOMPARE(view->columnCount(), 5);
    const QStringList headers = {"", "Player", "Total", "APMs", "Draw Graph"};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(view->horizontalHeaderItem(c)->text(), headers[c]);
    }
    QCOMPARE(view->columnWidth(0), 25);
    QCOMPARE(view->columnWidth(1), 200);
    QCOMPARE(view->columnWidth(4), 100);
    QCOMPARE(view->toolTip(), QString("Double click name to toggle drawing on graph"));
    auto* label = form.findChild<QLabel*>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("SCALE : "));
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pixelSize(), 11);
    QVERIFY(form.findChild<QWidget*>("PaintBox1"));
}

void ActionsFormTest::rowsListOnlyHumanPlayers() {
    auto replay = parse(graphGame());
    QVERIFY(replay->valid);
    TFormActions form(*replay);
    form.show();
    QTableWidget* view = TFormActionsTest::ActionBasicView(form);
    // The computer and the observer (with 100 actions) are not listed.
    QCOMPARE(view->rowCount(), 2);
    // 600 000 ms of replay length: 10 minutes.
    QCOMPARE(rowTexts(view, 0), (QStringList{"Bob", "20", "2.00", "Yes"}));
    QCOMPARE(rowTexts(view, 1), (QStringList{"Alice", "5", "0.50", "Yes"}));
    QCOMPARE(actionRowEntry(view, 0), &replay->slots[0]);
    QCOMPARE(actionRowEntry(view, 1), &replay->slots[1]);
    QVERIFY(!view->item(0, 0)->icon().isNull());
    QVERIFY(view->item(0, 0)->text().isEmpty());
    // Each opening fills the table once: showing again adds no rows.
    form.hide();
    form.show();
    QCOMPARE(view->rowCount(), 2);
}

void ActionsFormTest::apmCellText_data() {
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<uint>("lengthMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("no length") << 50ull << 0u << "0.00";
    QTest::newRow("one minute") << 120ull << 60000u << "120.00";
    QTest::newRow("ten minutes") << 1234ull << 600000u << "123.40";
    QTest::newRow("odd length") << 1000ull << 450000u << "133.33";
    QTest::newRow("no actions") << 0ull << 600000u << "0.00";
}

void ActionsFormTest::apmCellText() {
    QFETCH(qulonglong, total);
    QFETCH(uint, lengthMs);
    QFETCH(QString, text);
    QCOMPARE(::apmCellText(total, lengthMs), text);
}

void ActionsFormTest::toggleSurvivesReopen() {
    auto replay = parse(graphGame());
    const QColor red = colourOf(0);
    QVERIFY(countColour(actionGraphImage(*replay, QSize(270, 190)), red) > 0);
    {
        TFormActions form(*replay);
        form.show();
        QTableWidget* view = TFormActionsTest::ActionBasicView(form);
        view->selectRow(0);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(view->item(0, 4)->text(), QString("No"));
        QVERIFY(!replay->slots[0].graphVisible);
        // Other keys do nothing.
        QTest::keyClick(view, Qt::Key_A);
        QCOMPARE(view->item(0, 4)->text(), QString("No"));
    }
    // Bob's line is gone, Alice's stays.
    const QImage hidden = actionGraphImage(*replay, QSize(270, 190));
    QCOMPARE(countColour(hidden, red), 0);
    QVERIFY(countColour(hidden, colourOf(1)) > 0);
    {
        TFormActions form(*replay);
        form.show();
        QTableWidget* view = TFormActionsTest::ActionBasicView(form);
        QCOMPARE(view->item(0, 4)->text(), QString("No"));
        QCOMPARE(view->item(1, 4)->text(), QString("Yes"));
        view->selectRow(0);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(view->item(0, 4)->text(), QString("Yes"));
        QVERIFY(replay->slots[0].graphVisible);
        // A double click toggles the selected row.
        view->selectRow(1);
        form.ActionBasicViewDblClick();
        QCOMPARE(view->item(1, 4)->text(), QString("No"));
        QVERIFY(!replay->slots[1].graphVisible);
    }
}

void ActionsFormTest::toggleNeedsSelection() {
    auto replay = parse(graphGame());
    TFormActions form(*replay);
    form.show();
    QTableWidget* view = TFormActionsTest::ActionBasicView(form);
    view->clearSelection();
    form.ActionBasicViewDblClick();
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(view->item(0, 4)->text(), QString("Yes"));
    QCOMPARE(view->item(1, 4)->text(), QString("Yes"));
    QVERIFY(replay->slots[0].graphVisible && replay->slots[1].graphVisible);
}

void ActionsFormTest::graphPixels() {
    auto replay = parse(graphGame());
    QCOMPARE(replay->activeTime, 240000u);
    // 270 x 190: plot 240 x 160, colW 30, rowH 20; xs = 240 / 240000, ys = 160 / 9.
    const QImage image = actionGraphImage(*replay, QSize(270, 190));
    const QColor white(Qt::white);
    const QColor red = colourOf(0);
    const QColor blue = colourOf(1);

    // Axes: x = 30 from 0 to 160, y = 160 from 30 to Wp = 240 (not 270).
    QVERIFY(near(image, 30, 100, white));
    QVERIFY(near(image, 30, 5, white));
    QVERIFY(near(image, 200, 160, white));
    QVERIFY(!near(image, 256, 160, white, 2));

    // Dotted grid: the horizontal line at 2 * rowH = 40 alternates white and black between x 100..140.
    int whites = 0;
    int blacks = 0;
    for (int x = 100; x < 140; ++x) {
        (image.pixelColor(x, 40) == white ? whites : blacks)++;
    }
    QVERIFY(whites > 5);
    QVERIFY(blacks > 5);
    // Vertical grid line at 30 + 3 * colW = 120, dotted too, nothing beside it.
    QVERIFY(near(image, 120, 100, white));
    QVERIFY(!near(image, 105, 110, white, 2));

    // Bob: from (30, 160) to (60, 160 - trunc(4 * 160/9) = 89), then to (120, 160 - trunc(6 * 160/9) = 54).
    // His ten actions of minute 2 are not drawn.
    QVERIFY(near(image, 60, 89, red));
    QVERIFY(near(image, 45, 124, red));
    QVERIFY(near(image, 120, 54, red));
    QVERIFY(near(image, 90, 71, red));
    QVERIFY(!near(image, 150, 54, red, 3));
    // Alice's first point, at minute 1, has count 0: along the axis to (60, 160), then up to
    // (120, 160 - trunc(2 * 160/9) = 125).
    QVERIFY(near(image, 45, 160, blue));
    QVERIFY(near(image, 120, 125, blue));
    QVERIFY(near(image, 90, 143, blue));
    // The observer is not drawn: no other colour besides black, white, red and blue.
    const QColor observer = colourOf(12);
    if (observer != white) {
        QCOMPARE(countColour(image, observer), 0);
    }
}

void ActionsFormTest::graphWithoutFullMinuteHasNoLines() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.records.timeSlot(20000, {{1, clicks(30)}, {2, clicks(10)}})
        .timeSlot(20000, {{1, clicks(30)}})
        .timeSlot(15000, {{2, clicks(5)}});
    auto replay = parse(game);
    QCOMPARE(replay->activeTime, 55000u);
    const QImage image = actionGraphImage(*replay, QSize(270, 190));
    QCOMPARE(countColour(image, colourOf(0)), 0);
    QCOMPARE(countColour(image, colourOf(1)), 0);
    // Grid and axes are still there.
    QVERIFY(near(image, 30, 100, Qt::white));
    QVERIFY(near(image, 200, 160, Qt::white));

    // A replay with no listed player draws the same: grid and axes only.
    fixtures::ReplaySpec empty = windows_test::teamGame();
    empty.slots = {{0, 2, 1, 0, 0, 0x01, 1, 100}, {3, 2, 0, 12, 12, 0x01, 1, 100}};
    empty.records.timeSlot(60000, {{3, clicks(20)}}).timeSlot(60000);
    auto noPlayers = parse(empty);
    const QImage grid = actionGraphImage(*noPlayers, QSize(270, 190));
    QVERIFY(near(grid, 30, 100, Qt::white));
    QCOMPARE(countColour(grid, colourOf(0)), 0);
}

void ActionsFormTest::invalidReplayStaysBlack() {
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'p', 'l', 'a', 'y'};
    Wc3Info replay(junk, sizeof junk);
    QVERIFY(!replay.valid);
    const QImage image = actionGraphImage(replay, QSize(200, 120));
    QCOMPARE(countColour(image, Qt::black), 200 * 120);

    TFormActions form(replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(TFormActionsTest::ActionBasicView(form)->rowCount(), 0);
    TFormActionsTest::PaintBox1(form)->repaint();
    QCOMPARE(TFormActionsTest::Label1(form)->text(), QString("SCALE : "));
}

void ActionsFormTest::labelReadsActionsPerMinute() {
    auto replay = parse(graphGame());
    QLabel label("SCALE : ");
    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    QCOMPARE(drawActionGraph(*replay, painter, 300, 200, &label), 0);
    painter.end();
    QCOMPARE(label.text(), QString("Actions per Minute"));

    // The window's paint box sets it when it paints.
    TFormActions form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TFormActionsTest::PaintBox1(form)->repaint();
    QCOMPARE(TFormActionsTest::Label1(form)->text(), QString("Actions per Minute"));
}

void ActionsFormTest::hoverTellsTheMinute_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("aliceDrawn");
    QTest::addColumn<QString>("text");
    // A graph 400 wide draws 240 000 ms of active time over 370 pixels.
    QTest::newRow("first minute") << 10 << true << "Minute 1 (0:00-1:00)\nBob: 4\nAlice: 0";
    QTest::newRow("second minute") << 139 << true << "Minute 2 (1:00-2:00)\nBob: 6\nAlice: 2";
    QTest::newRow("third minute") << 240 << true << "Minute 3 (2:00-3:00)\nBob: 10\nAlice: 3";
    QTest::newRow("a quiet minute") << 300 << true << "Minute 4 (3:00-4:00)\nBob: 0\nAlice: 0";
    QTest::newRow("a player not drawn") << 139 << false << "Minute 2 (1:00-2:00)\nBob: 6";
    QTest::newRow("past the end") << 380 << true << "";
}

void ActionsFormTest::hoverTellsTheMinute() {
    QFETCH(int, x);
    QFETCH(bool, aliceDrawn);
    QFETCH(QString, text);
    auto replay = parse(graphGame());
    replay->slots[1].graphVisible = aliceDrawn;
    QCOMPARE(actionGraphHoverText(*replay, x, 400), text);
}

void ActionsFormTest::hoverOverTheWindowsGraph() {
    auto replay = parse(graphGame());
    TFormActions form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* box = TFormActionsTest::PaintBox1(form);
    QVERIFY(box->hasMouseTracking());
    const int x = box->width() / 2; // 2 minutes of the 4 drawn over the width less the margin
    const int y = box->height() / 2;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), box->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    const QString expected = actionGraphHoverText(*replay, x, box->width());
    QVERIFY(expected.startsWith("Minute "));
    QCOMPARE(box->toolTip(), expected);
    QMouseEvent away(QEvent::MouseMove, QPointF(box->width() - 1, 5),
                     box->mapToGlobal(QPointF(box->width() - 1, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &away);
    QCOMPARE(box->toolTip(), QString());
}

namespace {

// Bob builds a Barracks at 0:05 and trains a Footman at 1:05 and one at 10:05 (past the view);
// Alice trains a Peon at 0:05; the observer Watcher orders a Farm, which nobody lists.
fixtures::ReplaySpec buildGame() {
    fixtures::ReplaySpec game = windows_test::teamGame();
    game.records
        .timeSlot(5000, {{1, fixtures::Actions().buildAt("hbar")},
                         {2, fixtures::Actions().ability(0x40, "opeo")},
                         {3, fixtures::Actions().buildAt("hhou")}})
        .timeSlot(60000, {{1, fixtures::Actions().ability(0x40, "hfoo")}});
    for (int i = 0; i < 9; ++i) {
        game.records.timeSlot(60000);
    }
    game.records.timeSlot(0, {{1, fixtures::Actions().ability(0x40, "hfoo")}});
    return game;
}

} // namespace

void ActionsFormTest::buildLinesOfTheFirstTenMinutes() {
    auto replay = parse(buildGame());
    const replay::GameDetails details(*replay);
    QCOMPARE(details.player(1).build.size(), size_t{3});
    QCOMPARE(buildLines(details.player(1), kBuildViewMs), (QStringList{"0:05 Barracks", "1:05 Footman"}));
    QCOMPARE(buildLines(details.player(1), 60000), (QStringList{"0:05 Barracks"}));
    QCOMPARE(buildLines(details.player(2), kBuildViewMs), (QStringList{"0:05 Peon"}));
    QVERIFY(buildLines(details.player(5), kBuildViewMs).isEmpty());
}

void ActionsFormTest::buildViewFilledWhenShown() {
    auto replay = parse(buildGame());
    TFormActions form(*replay);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* tabs = form.findChild<QTabWidget*>("ViewTabs");
    auto* view = form.findChild<QTableWidget*>("BuildView");
    QVERIFY(tabs && view);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("Graph"));
    QCOMPARE(tabs->tabText(1), QString("Build"));
    QCOMPARE(tabs->currentIndex(), 0); // the graph first, as before
    QCOMPARE(view->columnCount(), 0);  // worked out only when asked for
    tabs->setCurrentIndex(1);
    QCOMPARE(view->columnCount(), 2); // the two listed players; not the observer
    QCOMPARE(view->horizontalHeaderItem(0)->text(), QString("Bob"));
    QCOMPARE(view->horizontalHeaderItem(1)->text(), QString("Alice"));
    QCOMPARE(view->rowCount(), 2);
    QCOMPARE(view->item(0, 0)->text(), QString("0:05 Barracks"));
    QCOMPARE(view->item(1, 0)->text(), QString("1:05 Footman"));
    QCOMPARE(view->item(0, 1)->text(), QString("0:05 Peon"));
    QVERIFY(!view->item(1, 1));
    // Back to the graph and again: filled once.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    QCOMPARE(view->columnCount(), 2);
}

QTEST_MAIN(ActionsFormTest)
#include "ActionsFormTest.moc"
