// The main window's file list over the replay library, with real widgets and real files: the
// catalogue's rows with their columns, sorting by a header click, the column menu, the search box,
// files that come and go while the window runs, further library folders, and a first scan's progress.
#include "BackgroundScan.h"
#include "Catalogue.h"
#include "LibraryBar.h"
#include "ReplayListModel.h"
#include "SettingsStore.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using library::ReplayListModel;

namespace {

// Drives a real main window over temporary replay folders and checks its library list through the
// list model. Each test builds a fresh uitest::Env, puts corpus replays or plain files into it,
// constructs TFormMain and waits on its scan before touching widgets. Cells are looked up by file
// path rather than by row, so sorting and filtering never change which file a check reads. Widgets
// the window keeps to itself are reached through TFormMainTest accessors. State that must outlive
// a window is checked by building a second window while the same Env is still alive.
const QString kSheik = QStringLiteral("w3gjs__standard_130.w3g"); // sheik (UD) vs 123456789012345 (NE)
const QString kLadder = QStringLiteral("deerchao__1.18-ladder.w3g");
const QString kObservers = QStringLiteral("w3gjs__observers.w3g");

// Finds the file's current row with rowOf and reads that column's display text, so a check stays
// tied to one file whatever order sorting or filtering has left the rows in.
QString cellText(TFormMain& w, const QString& path, int column) {
    ReplayListModel* model = TFormMainTest::listModel(w);
    return model->data(model->index(model->rowOf(path), column)).toString();
}

// Reads a replay from the corpus folder's replays subfolder. A file that cannot be opened gives an
// empty array, so a caller that needs real bytes checks isEmpty first.
QByteArray corpus(const QString& name) {
    QFile f(uitest::corpusDir() + QStringLiteral("/replays/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QTest runs each private slot as a separate test case, in declaration order, and each slot builds
// its own Env and window.
class MainWindowLibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two real replays and two files that cannot be parsed; waiting for four files proves that
    // unreadable files are listed too, not skipped.
    void listShowsTheCataloguesColumns() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString sheik = env.addCorpusReplay(kSheik);
        const QString ladder = env.addCorpusReplay(kLadder);
        const QString broken = env.addFile(QStringLiteral("broken.w3g"), "no replay at all");
        const QString notes = env.addFile(QStringLiteral("notes.txt"), "not a replay either\n");
        TFormMain w;
        QVERIFY(uitest::waitForScan(w));
        QVERIFY(uitest::waitForFiles(w, 4));
        // The catalogue lives in the cache folder.
        QVERIFY(
            QFile::exists(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/KESTA/library.sqlite")));

        // Header texts come from the model rather than the view, so a hidden column would still be
        // counted; the expected list fixes both the names and their order.
        QTreeView* list = TFormMainTest::VirtualExplorerListview1(w);
        QStringList headers;
        for (int c = 0; c < list->header()->count(); ++c) {
            headers << list->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"Name", "Date", "Length", "Map", "Type", "Players", "Matchup",
                                       "Winner", "Version", "Size"}));
        // Expected display text per column for the sheik replay; Date and Size are not compared
        // exactly here.
        const struct {
            int column;
            QString text;
        } cells[] = {{ReplayListModel::Name, kSheik},
                     {ReplayListModel::Length, QStringLiteral("32:56")},
                     {ReplayListModel::Map, QStringLiteral("TwistedMeadows")},
                     {ReplayListModel::Type, QStringLiteral("1v1 bnet")},
                     {ReplayListModel::Players, QStringLiteral("sheik (UD) vs 123456789012345 (NE)")},
                     {ReplayListModel::Matchup, QStringLiteral("UDvNE")},
                     {ReplayListModel::Winner, QStringLiteral("123456789012345")},
                     {ReplayListModel::Version, QStringLiteral("1.30")}};
        for (const auto& c : cells) {
            QCOMPARE(cellText(w, sheik, c.column), c.text);
        }
        // Only the shape of the date is checked: a four-digit year, month and day, then hours and
        // minutes, with nothing before or after.
        QVERIFY(cellText(w, ladder, ReplayListModel::Date)
                    .contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))));
        // Files that are no replays are listed with the reason.
        QCOMPARE(cellText(w, broken, ReplayListModel::Players), QStringLiteral("not a replay"));
        QCOMPARE(cellText(w, notes, ReplayListModel::Players), QStringLiteral("not a replay"));
        // The reason appears only in the Players column; the Map column stays empty.
        QVERIFY(cellText(w, notes, ReplayListModel::Map).isEmpty());

        // Selecting a row still shows its summary.
        QVERIFY(uitest::selectFiles(w, {sheik}));
        // Selecting the file makes it the window's current replay, and the player table is filled
        // from it.
        QCOMPARE(TFormMainTest::currentReplayPath(w), sheik);
        QVERIFY(TFormMainTest::PlayerView(w)->rowCount() > 0);
    }

    // The first window lives in an inner scope so that it is destroyed before a second window is
    // built, which must then come back with the same sort column and hidden columns.
    void headerClickSortsAndTheColumnMenuIsRemembered() {
        uitest::Env env;
        QVERIFY(env.ok());
        for (const QString& name : {kSheik, kLadder, kObservers}) {
            QVERIFY(!env.addCorpusReplay(name).isEmpty());
        }
        {
            TFormMain w;
            // Shown so that the header has real geometry for the click position to land on.
            w.show();
            QVERIFY(uitest::waitForScan(w));
            QVERIFY(uitest::waitForFiles(w, 3));
            QTreeView* list = TFormMainTest::VirtualExplorerListview1(w);
            QHeaderView* header = list->header();
            QCOMPARE(header->sortIndicatorSection(), int(ReplayListModel::Date)); // newest first
            // Clicks 5 pixels inside the left edge of the Length section, halfway down;
            // sectionViewportPosition is in viewport coordinates, the same space the click is sent
            // to.
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(ReplayListModel::Length) + 5, header->height() / 2));
            QCOMPARE(header->sortIndicatorSection(), int(ReplayListModel::Length));
            ReplayListModel* model = TFormMainTest::listModel(w);
            // order turns the check into one comparison for either direction. Ascending gives 1,
            // so each length must be >= the one above it. Descending gives -1 and flips the sides:
            // lengths 300 then 200 become -200 >= -300, which holds.
            const qint64 order = header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1;
            for (int r = 1; r < model->rowCount(); ++r) {
                QVERIFY(order * model->facts(model->filePath(r))->length >=
                        order * model->facts(model->filePath(r - 1))->length);
            }
            // The column menu lists the columns; unticking Map hides it.
            bool shown = false;
            QStringList entries;
            // Queued on a zero timer so that it runs from the event loop after the signal below is
            // emitted. If no popup is active by then, shown stays false and the check after the
            // emit fails.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) {
                    return;
                }
                shown = true;
                for (QAction* a : menu->actions()) {
                    entries << a->text();
                    if (a->text() == QLatin1String("Map")) {
                        // toggle flips the checked state and emits toggled but not triggered, so
                        // this passes only if the window hides the column when toggled fires.
                        a->toggle();
                    }
                }
                // Closes the popup so that it does not stay open over the rest of the test.
                menu->close();
            });
            Q_EMIT header->customContextMenuRequested(QPoint(5, 5));
            QVERIFY(shown);
            // One entry per model column, so the menu may hold no separators or extra actions.
            QCOMPARE(entries.size(), int(ReplayListModel::ColumnCount));
            QVERIFY(list->isColumnHidden(ReplayListModel::Map));
        }
        // The next start shows the list as it was left.
        TFormMain again;
        QTreeView* list = TFormMainTest::VirtualExplorerListview1(again);
        QVERIFY(list->isColumnHidden(ReplayListModel::Map));
        QCOMPARE(list->header()->sortIndicatorSection(), int(ReplayListModel::Length));
    }

    // Three replays, of which each query below must keep exactly one.
    void searchBoxNarrowsTheListAsYouType() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString sheik = env.addCorpusReplay(kSheik);
        QVERIFY(!env.addCorpusReplay(kLadder).isEmpty());
        QVERIFY(!env.addCorpusReplay(kObservers).isEmpty());
        TFormMain w;
        w.show();
        QVERIFY(uitest::waitForScan(w));
        QVERIFY(uitest::waitForFiles(w, 3));
        // Looked up by object name, so the widget must keep that name.
        auto* search = w.findChild<QLineEdit*>(QStringLiteral("LibrarySearch"));
        QVERIFY(search);
        ReplayListModel* model = TFormMainTest::listModel(w);
        int previous = model->rowCount();
        // No event loop runs between a key press and the row count check, so the filter has to be
        // applied synchronously inside the key event itself.
        for (const QChar c : QStringLiteral("sheik")) {
            QTest::keyClick(search, c.toLatin1());
            QVERIFY(model->rowCount() <= previous); // each keystroke narrows at once
            previous = model->rowCount();
        }
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->filePath(0), sheik);
        search->clear();
        // A field:value query restricts the match to one fact of the replay.
        QTest::keyClicks(search, QStringLiteral("player:123456789012345"));
        QCOMPARE(model->rowCount(), 1);
        // Clearing the box must drop the filter and bring all three rows back.
        search->clear();
        QCOMPARE(model->rowCount(), 3);
        QTest::keyClicks(search, QStringLiteral("matchup:UDvNE"));
        QCOMPARE(model->rowCount(), 1);
    }

    // Only the ladder replay exists at start, so any other row must come from the window noticing
    // changes while it runs.
    void filesThatComeAndGoAreFollowed() {
        uitest::Env env;
        QVERIFY(env.ok());
        QVERIFY(!env.addCorpusReplay(kLadder).isEmpty());
        TFormMain w;
        QVERIFY(uitest::waitForScan(w));
        QVERIFY(uitest::waitForFiles(w, 1));
        ReplayListModel* model = TFormMainTest::listModel(w);
        // A replay saved into the folder while the program runs appears, read in full, by itself.
        const QString arrived = env.addFile(QStringLiteral("arrived.w3g"), corpus(kSheik));
        // QTRY keeps the event loop running for up to 10 seconds. The row may first appear with
        // quick facts only, so the full read is waited for separately before the winner is
        // compared.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowOf(arrived) >= 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model->facts(arrived)->fullRead, 10000);
        QCOMPARE(cellText(w, arrived, ReplayListModel::Winner), QStringLiteral("123456789012345"));
        // In a new subfolder too (the whole library shows it).
        const QString season = env.replayFolder() + QStringLiteral("/season");
        QVERIFY(QDir().mkpath(season));
        // The new folder has to be watched before a file is saved into it; otherwise the file's
        // arrival would not be noticed.
        QTRY_VERIFY_WITH_TIMEOUT(TFormMainTest::libraryWatcher(w)->directories().contains(season), 10000);
        const QString deeper = env.addFile(QStringLiteral("deeper.w3g"), corpus(kObservers), season);
        // Index 1 of the scope box widens the list from the replay folder to the whole library,
        // where files in subfolders show.
        TFormMainTest::libraryBar(w)->scope()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(model->rowOf(deeper) >= 0, 10000);
        // A removed file goes.
        QVERIFY(QFile::remove(arrived));
        QTRY_VERIFY_WITH_TIMEOUT(model->rowOf(arrived) < 0, 10000);
        // The other file must stay, so a removal drops only the deleted path.
        QVERIFY(model->rowOf(deeper) >= 0);
    }

    // One replay goes into a second library folder outside the replay folder and one into the
    // replay folder. Settings are stored before the window is built, so that its first scan reads
    // them.
    void furtherLibraryFoldersAreScanned() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString more = env.root() + QStringLiteral("/more replays");
        QVERIFY(QDir().mkpath(more));
        const QString kept = env.addFile(kSheik, corpus(kSheik), more);
        QVERIFY(!env.addCorpusReplay(kLadder).isEmpty());
        Settings s = settings::defaultSettings();
        settings::setLibraryFolders(s, {more});
        // writeStore takes a gateway alongside the settings, matching the settings and gateway
        // pair that readStore returns.
        QVERIFY(settings::writeStore(s, QStringLiteral("Lordaeron")));
        TFormMain w;
        QVERIFY(uitest::waitForScan(w));
        ReplayListModel* model = TFormMainTest::listModel(w);
        // Only the replay folder's own file is listed at first; widening the scope adds the other
        // folder's file.
        QCOMPARE(model->rowCount(), 1); // this folder: the replay folder
        TFormMainTest::libraryBar(w)->scope()->setCurrentIndex(1);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(model->rowOf(kept) >= 0);
        // Without it, the next scan drops its rows.
        settings::setLibraryFolders(TFormMainTest::settings(w), {});
        w.setReplayFolder(w.replayFolder());
        QVERIFY(uitest::waitForScan(w));
        QTRY_COMPARE(model->rowCount(), 1);
        QCOMPARE(model->rowOf(kept), -1);
    }

    // 120 copies of one replay give the scan enough work that progress steps strictly between
    // start and end can be observed.
    void firstScanShowsItsProgressAndCanBeCancelled() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QByteArray bytes = corpus(kObservers);
        QVERIFY(!bytes.isEmpty());
        constexpr int kFiles = 120;
        for (int i = 0; i < kFiles; ++i) {
            // Names are zero-padded to width 3 in base 10, game000 to game119, so every copy has
            // its own path.
            QVERIFY(
                !env.addFile(QStringLiteral("game%1.w3g").arg(i, 3, 10, QLatin1Char('0')), bytes).isEmpty());
        }
        TFormMain w;
        w.show();
        LibraryProgress* progress = TFormMainTest::libraryProgress(w);
        library::BackgroundScan* scan = TFormMainTest::scan(w);
        auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("LibraryProgressBar"));
        QVERIFY(bar);
        QStringList texts;
        bool shownWhileReading = false;
        int rowsWhileReading = 0;
        // Connected before any wait so that early signals are caught. Each signal records the
        // label text at that moment. For steps strictly between start and end, it also notes
        // whether the progress widget was visible and the largest row count the list reached so
        // far.
        connect(scan, &library::BackgroundScan::progress, this, [&](int done, int total) {
            texts << progress->text();
            if (done > 0 && done < total) {
                shownWhileReading = shownWhileReading || progress->isVisible();
                rowsWhileReading = std::max(rowsWhileReading, TFormMainTest::listModel(w)->rowCount());
            }
        });
        QVERIFY(uitest::waitForScan(w));
        QVERIFY(texts.size() >= 2);
        // The first text recorded must be the zero-count start, such as Reading replays 0/120;
        // QVERIFY2 prints the actual text if it is not.
        QVERIFY2(texts.first().startsWith(QStringLiteral("Reading replays 0/")), qPrintable(texts.first()));
        QVERIFY(shownWhileReading);
        QVERIFY(rowsWhileReading > 0); // quick facts are listed while the scan goes on
        // Once the scan ends the progress widget is hidden, and each copy is its own row because
        // the paths differ.
        QVERIFY(!progress->isVisible());
        QCOMPARE(TFormMainTest::listModel(w)->rowCount(), kFiles);

        // A new catalogue, and Cancel at the first progress: the scan stops and the bar goes.
        QVERIFY(QFile::remove(library::Catalogue::defaultPath()));
        bool cancelled = false;
        // The fourth argument of finished tells whether the scan ended by cancel; the other three
        // are ignored here.
        connect(scan, &library::BackgroundScan::finished, this,
                [&](int, int, int, bool wasCancelled) { cancelled = wasCancelled; });
        auto* cancel = progress->findChild<QToolButton*>(QStringLiteral("LibraryCancel"));
        QVERIFY(cancel);
        bool clicked = false;
        // A second handler clicks Cancel once, at the first step strictly inside the run while the
        // button is shown; clicked stops it from clicking again on later signals. The first
        // handler stays connected and keeps recording.
        connect(scan, &library::BackgroundScan::progress, this, [&](int done, int total) {
            if (!clicked && done > 0 && done < total && cancel->isVisible()) {
                clicked = true;
                cancel->click();
            }
        });
        // The refresh button starts the scan over the emptied catalogue.
        w.ToolButton12Click();
        QVERIFY(uitest::waitForScan(w));
        QVERIFY(clicked);
        QVERIFY(cancelled);
        QVERIFY(!progress->isVisible());
        library::Catalogue catalogue;
        QVERIFY(catalogue.count() < 2 * kFiles);
    }
};

// QTEST_MAIN supplies main, creates the application object the widgets need and runs every test
// slot.
QTEST_MAIN(MainWindowLibraryTest)
#include "MainWindowLibraryTest.moc"
