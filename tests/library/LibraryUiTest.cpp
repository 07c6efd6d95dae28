// The list's companions with real widgets on the offscreen platform: the search bar, the column menu
// remembered in the store, sorting by a header click, and the scan's progress in a status bar.
#include "BackgroundScan.h"
#include "LibraryBar.h"
#include "LibraryTestUtil.h"
#include "ReplayListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using library::ReplayListModel;

namespace {

// Suite-wide state made once for all tests: a private home, the one QApplication, a scanned small
// library and a copy of its rows. Tests must not change these rows.
class LibraryUi : public ::testing::Test {
protected:
    // The environment is set before the QApplication exists, because Qt picks the platform plugin
    // when the application is built.
    static void SetUpTestSuite() {
        home = new QTemporaryDir;
        // The store of the column placement lives in a private configuration folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath("config")));
        qputenv("HOME", QFile::encodeName(home->path()));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen"); // real widgets, no display
        }
        // Static, because QApplication keeps the argc reference and argv for its whole life.
        static int argc = 1;
        static char name[] = "test_library_ui";
        static char* argv[] = {name};
        app = new QApplication(argc, argv);
        lib = new librarytest::Library;
        // Only the copied rows outlive this scope; the catalogue itself is closed when setup ends.
        library::Catalogue catalogue(lib->database);
        lib->scan(catalogue);
        rows = new QVector<library::ReplayFacts>(catalogue.all());
    }
    // Deleted in the reverse order of creation, so the temporary home goes last.
    static void TearDownTestSuite() {
        delete rows;
        delete lib;
        delete app;
        delete home;
    }
    static QTemporaryDir* home;
    static QApplication* app;
    static librarytest::Library* lib;
    static QVector<library::ReplayFacts>* rows;
};
QTemporaryDir* LibraryUi::home = nullptr;
QApplication* LibraryUi::app = nullptr;
librarytest::Library* LibraryUi::lib = nullptr;
QVector<library::ReplayFacts>* LibraryUi::rows = nullptr;

// Opens the header's context menu and toggles the entry named text.
void toggleColumn(QHeaderView* header, const QString& text) {
    // Filled in by the timer's lambda and checked right after the emit, so the header's handler
    // must run the menu modally; that nested loop is what fires the zero-delay timer while the
    // popup is open.
    bool toggled = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT here leaves only the lambda, and the menu then stays open.
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                a->toggle();
                toggled = true;
            }
        }
        menu->close();
    });
    // Emitted by hand: the connected slot runs at once, as a right click would make it run.
    Q_EMIT header->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(toggled) << text.toStdString();
}

} // namespace

TEST_F(LibraryUi, SearchBoxScopeAndHideDuplicates) {
    ReplayListModel model;
    model.setRows(*rows);
    LibraryBar bar(&model);
    // The games subfolder holds the odd-numbered replays, indices 1, 3, 5 and 7, so 4 rows.
    // broken.w3g lies in the root folder.
    bar.setFolder(lib->folder + "/games");
    bar.show();
    EXPECT_EQ(model.rowCount(), 4);
    // The list follows every keystroke.
    QTest::keyClicks(bar.search(), "race:n");
    EXPECT_EQ(model.rowCount(), 0); // "n" names no race
    QTest::keyClicks(bar.search(), "e");
    EXPECT_EQ(model.query(), "race:ne");
    const int inFolder = model.rowCount();
    // Index 1 of the scope box is the whole library, where 5 rows have an NE player, more than the
    // folder alone held.
    bar.scope()->setCurrentIndex(1);
    EXPECT_TRUE(model.wholeLibrary());
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_LT(inFolder, 5);
    bar.search()->clear();
    // Lanyue's game is there twice, as a .w3g and in its .nwg wrapper, so hiding duplicates leaves
    // 1.
    QTest::keyClicks(bar.search(), "Lanyue");
    EXPECT_EQ(model.rowCount(), 2);
    // x = 4 hits the check box's indicator at its left edge, so the click toggles it.
    QTest::mouseClick(bar.hideDuplicates(), Qt::LeftButton, {},
                      QPoint(4, bar.hideDuplicates()->height() / 2));
    EXPECT_TRUE(bar.hideDuplicates()->isChecked());
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(LibraryUi, ColumnMenuSortingAndTheirPlacementRemembered) {
    ReplayListModel model;
    model.setRows(*rows);
    model.setScope(lib->folder, true);
    {
        // This view is destroyed at the closing brace, so its placement must already be stored
        // when the next view is set up.
        QTreeView view;
        view.setModel(&model);
        installReplayColumns(&view, "FormMain");
        view.resize(900, 400);
        view.show();
        QHeaderView* header = view.header();
        // Newest first at the start; a click on Length sorts by length.
        EXPECT_EQ(header->sortIndicatorSection(), ReplayListModel::Date);
        // Five pixels inside the section's left edge, clear of the resize handle.
        const int x = header->sectionViewportPosition(ReplayListModel::Length) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        EXPECT_EQ(header->sortIndicatorSection(), ReplayListModel::Length);
        // The sign turns either sort direction into one check. Descending lengths 300 then 200
        // give order -1, and -200 >= -300 holds.
        const int order = header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1;
        QVector<uint32_t> lengths;
        for (int r = 0; r < model.rowCount(); ++r) {
            // Model rows are sorted, so each one is matched back to its facts by path.
            for (const library::ReplayFacts& f : *rows) {
                if (f.path == model.filePath(r)) {
                    lengths << f.length;
                }
            }
        }
        // Widened to qint64 before the sign is applied, so that a uint32_t length cannot wrap when
        // negated.
        for (int r = 1; r < lengths.size(); ++r) {
            EXPECT_GE(order * static_cast<qint64>(lengths[r]), order * static_cast<qint64>(lengths[r - 1]));
        }
        // Hide Map from the menu, move Winner to second place.
        toggleColumn(header, "Map");
        EXPECT_TRUE(view.isColumnHidden(ReplayListModel::Map));
        header->moveSection(header->visualIndex(ReplayListModel::Winner), 1);
        EXPECT_EQ(header->logicalIndex(1), ReplayListModel::Winner);
    }
    // A new list (the next start) comes back the same.
    QTreeView again;
    again.setModel(&model);
    installReplayColumns(&again, "FormMain");
    EXPECT_TRUE(again.isColumnHidden(ReplayListModel::Map));
    EXPECT_EQ(again.header()->logicalIndex(1), ReplayListModel::Winner);
    EXPECT_EQ(again.header()->sortIndicatorSection(), ReplayListModel::Length);
    // ... and the menu shows Map again.
    toggleColumn(again.header(), "Map");
    EXPECT_FALSE(again.isColumnHidden(ReplayListModel::Map));
}

TEST_F(LibraryUi, ScanProgressInTheStatusBar) {
    librarytest::Library fresh;
    // A fresh, unscanned library, so the scan reads every file and its progress starts at 0.
    library::BackgroundScan scan(fresh.database);
    QStatusBar status;
    // Parented to the status bar, which owns and deletes it.
    auto* progress = new LibraryProgress(&scan, &status);
    status.addPermanentWidget(progress);
    status.show();
    QStringList texts;
    bool ended = false;
    QObject::connect(&scan, &library::BackgroundScan::progress, progress, [&] { texts << progress->text(); });
    QObject::connect(&scan, &library::BackgroundScan::finished, progress, [&] { ended = true; });
    scan.start({fresh.folder}, Settings{});
    QElapsedTimer waited;
    waited.start();
    // Events are processed by hand until the scan ends or 60 s pass.
    while (!ended && waited.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(ended);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith("Reading replays 0/")) << texts.first().toStdString();
    // Once the scan finishes, the progress widget hides itself.
    EXPECT_FALSE(progress->isVisible());
}
