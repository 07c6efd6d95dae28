// The list's companions with real widgets on the offscreen platform: the search bar, the column menu
// remembered in the store, sorting by a header click, and the scan's progress in a status bar.
#include "LibraryBar.h"
#include "../library/LibraryTestUtil.h"
#include "BackgroundScan.h"
#include "ReplayListModel.h"
#include "UiTestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

using library::ReplayListModel;

namespace {

// Opens the header's context menu and toggles the entry named text; false when there is none.
bool toggleColumn(QHeaderView* header, const QString& text) {
    // Written by the queued lambda; it is read after the emit returns, which sees it set only if
    // the context menu's handler blocks while the menu is open.
    bool toggled = false;
    // The zero timer runs inside the menu's own event loop once the menu is up, and every action
    // with a matching text is toggled.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                a->toggle();
                toggled = true;
            }
        }
        menu->close();
    });
    // Emitting the signal directly shows the menu without a real right click; (5, 5) lies within
    // the header.
    Q_EMIT header->customContextMenuRequested(QPoint(5, 5));
    return toggled;
}

} // namespace

class LibraryBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Created before anything else, so the placement store the columns use stays inside the
        // test environment.
        m_env = std::make_unique<uitest::Env>(); // the column placement's store is private
        QVERIFY(m_env->ok());
        m_lib = std::make_unique<librarytest::Library>();
        library::Catalogue catalogue(m_lib->database);
        m_lib->scan(catalogue);
        m_rows = catalogue.all();
        // The scanned catalogue holds the small library plus one more replay.
        QCOMPARE(m_rows.size(), librarytest::smallLibrary().size() + 1);
    }

    void searchBoxScopeAndHideDuplicates() {
        ReplayListModel model;
        model.setRows(m_rows);
        LibraryBar bar(&model);
        // Scoped to the games folder, the list shows 4 rows before any search.
        bar.setFolder(m_lib->folder + "/games");
        bar.show();
        QCOMPARE(model.rowCount(), 4);
        // The list follows every keystroke.
        QTest::keyClicks(bar.search(), "race:n");
        // The list is filtered after every key, so the partial query already matches nothing.
        QCOMPARE(model.rowCount(), 0); // "n" names no race
        QTest::keyClicks(bar.search(), "e");
        QCOMPARE(model.query(), QStringLiteral("race:ne"));
        const int inFolder = model.rowCount();
        bar.scope()->setCurrentIndex(1);
        QVERIFY(model.wholeLibrary());
        // Scope index 1 selects the whole library: 5 rows, more than the same query had in the
        // folder.
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(inFolder < 5);
        bar.search()->clear();
        QTest::keyClicks(bar.search(), "Lanyue");
        QCOMPARE(model.rowCount(), 2);
        QTest::mouseClick(bar.hideDuplicates(), Qt::LeftButton, {},
                          QPoint(4, bar.hideDuplicates()->height() / 2));
        QVERIFY(bar.hideDuplicates()->isChecked());
        QCOMPARE(model.rowCount(), 1);
    }

    void columnMenuSortingAndTheirPlacementRemembered() {
        ReplayListModel model;
        model.setRows(m_rows);
        model.setScope(m_lib->folder, true);
        {
            QTreeView view;
            view.setModel(&model);
            // Columns, their order and the sort are kept under the name "FormMain", so a second
            // view with the same name restores them.
            installReplayColumns(&view, "FormMain");
            view.resize(900, 400);
            view.show();
            QHeaderView* header = view.header();
            // Newest first at the start; a click on Length sorts by length.
            QCOMPARE(header->sortIndicatorSection(), int(ReplayListModel::Date));
            // 5 pixels inside the section so the click is not on a boundary, where it could resize
            // the section instead of sorting.
            const int x = header->sectionViewportPosition(ReplayListModel::Length) + 5;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
            QCOMPARE(header->sortIndicatorSection(), int(ReplayListModel::Length));
            // The sign lets one comparison cover both directions: with -1 (descending) each row's
            // length must be at most the previous one's.
            const qint64 order = header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1;
            for (int r = 1; r < model.rowCount(); ++r) {
                QVERIFY(order * model.facts(model.filePath(r))->length >=
                        order * model.facts(model.filePath(r - 1))->length);
            }
            // Hide Map from the menu, move Winner to second place.
            QVERIFY(toggleColumn(header, "Map"));
            QVERIFY(view.isColumnHidden(ReplayListModel::Map));
            header->moveSection(header->visualIndex(ReplayListModel::Winner), 1);
            QCOMPARE(header->logicalIndex(1), int(ReplayListModel::Winner));
        }
        // A new list (the next start) comes back the same.
        QTreeView again;
        again.setModel(&model);
        installReplayColumns(&again, "FormMain");
        QVERIFY(again.isColumnHidden(ReplayListModel::Map));
        QCOMPARE(again.header()->logicalIndex(1), int(ReplayListModel::Winner));
        QCOMPARE(again.header()->sortIndicatorSection(), int(ReplayListModel::Length));
        // ... and the menu shows Map again.
        QVERIFY(toggleColumn(again.header(), "Map"));
        QVERIFY(!again.isColumnHidden(ReplayListModel::Map));
    }

    void scanProgressInTheStatusBar() {
        librarytest::Library fresh;
        library::BackgroundScan scan(fresh.database);
        QStatusBar status;
        // The status bar becomes the parent, so the widget is deleted with it.
        auto* progress = new LibraryProgress(&scan, &status);
        status.addPermanentWidget(progress);
        status.show();
        QStringList texts;
        bool ended = false;
        // The progress widget is the context, so each progress emit records the text the widget
        // shows at that moment.
        connect(&scan, &library::BackgroundScan::progress, progress, [&] { texts << progress->text(); });
        connect(&scan, &library::BackgroundScan::finished, progress, [&] { ended = true; });
        scan.start({fresh.folder}, Settings{});
        // Up to 60 seconds for the scan to report finished.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.first().startsWith("Reading replays 0/"), qPrintable(texts.first()));
        // The widget is hidden once the scan has finished.
        QVERIFY(!progress->isVisible());
    }

private:
    std::unique_ptr<uitest::Env> m_env;
    std::unique_ptr<librarytest::Library> m_lib;
    QVector<library::ReplayFacts> m_rows;
};

QTEST_MAIN(LibraryBarTest)
#include "LibraryBarTest.moc"
