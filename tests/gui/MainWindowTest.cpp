// The main window on real widgets and real files: layout, start-up, the summary views, the rename
// command, the tray fallback, the gateway menu and the About box.
#include "AboutForm.h"
#include "FolderTreeModel.h"
#include "ImageIndex.h"
#include "ImageLists.h"
#include "ReplayText.h"
#include "SettingsStore.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"
#include "fixtures/ReplayWriter.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Checks the main window's widgets and commands on real files in a temporary uitest::Env,
// comparing what the window shows with fixed values and with the JSON that the command-line tool
// prints for the same replay. Replays come either from the synthetic 1v1 that
// fixtures::buildReplay writes, with an optional game name to tell two files apart, or from the
// shared corpus. Modal dialogs are answered by uitest::ModalAnswerer callbacks, which are set up
// before the command that opens the dialog so the answer runs while it is open. Widgets the window
// keeps to itself are reached through TFormMainTest.
QByteArray fixtureReplay(const std::string& gameName = "Fixture Game") {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.gameName = gameName;
    const fixtures::Bytes bytes = fixtures::buildReplay(game);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The first JSON object kesta-cli prints for `info --json path`.
QJsonObject cliInfo(const QString& path) {
    // Runs the tool as a separate process. A run that does not finish within 60 seconds gives an
    // empty object. Only the first line of standard output is parsed, so later lines are ignored.
    // Invalid JSON or no output also gives an empty object, whose valid field then reads false.
    QProcess cli;
    cli.start(QStringLiteral(KESTA_CLI_PATH), {QStringLiteral("info"), QStringLiteral("--json"), path});
    if (!cli.waitForFinished(60000)) {
        return {};
    }
    const QByteArray line = cli.readAllStandardOutput().split('\n').value(0);
    return QJsonDocument::fromJson(line).object();
}

QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QString cell(QTableWidget* view, int row, int column) {
    const QTableWidgetItem* item = view->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// An image index as kesta-cli prints it: a number or its text; null or "" for no picture (-1).
int jsonImage(const QJsonValue& v) {
    // A JSON number is taken as it is; anything else goes through its text. Null, a missing field
    // and "" all give empty text and so -1, while non-numeric text gives 0 through toInt. For
    // example, 7 or "7" gives 7.
    if (v.isDouble()) {
        return v.toInt();
    }
    const QString text = v.toString();
    return text.isEmpty() ? -1 : text.toInt();
}

// Reads the image index stored under Qt::UserRole + 1. A missing item gives -2, which differs from
// the -1 used for no picture.
int imageIndex(QTableWidget* view, int row, int column) {
    const QTableWidgetItem* item = view->item(row, column);
    return item ? item->data(Qt::UserRole + 1).toInt() : -2;
}

} // namespace

// Each _data slot supplies rows for the slot of the same name without the suffix, and QTest runs
// that slot once per row.
class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutNamesAndSizes();
    void treeRootedAtReplayFolder();
    void treeRootedAtHomeWithoutInstall();
    void selectionFillsViewsAsCliDoes_data();
    void selectionFillsViewsAsCliDoes();
    void nonReplayEmptiesViewsAndKeepsPicture();
    void sameFileIsNotReadAgain();
    void renameFilesSelectedReplays();
    void renameCancelChangesNothing();
    void renameWithNothingSelectedAsksNothing();
    void renameWithoutReplayFolderFilesNothing();
    void replayFolderChangesAtRunTime();
    void startWithArgumentStaysOutOfSight();
    void gatewayMenuShowsStoredDefault_data();
    void gatewayMenuShowsStoredDefault();
    void focusFollowsTheMouse();
    void refreshKeepsFolderAndSeesNewFiles();
    void aboutBox();
    void imageList2();
};

// Reads only properties the window sets while it is built, so it is never shown.
void MainWindowTest::layoutNamesAndSizes() {
    uitest::Env env;
    QVERIFY(env.ok());
    TFormMain w;
    QCOMPARE(w.windowTitle(), QStringLiteral("KESTA By Marvek"));
    QCOMPARE(w.objectName(), QStringLiteral("FormMain"));
    QCOMPARE(w.geometry(), QRect(313, 253, 800, 580));

    // The seven toolbar buttons in order, with their hints, and the wide gap before "Actions".
    QStringList names;
    QStringList hints;
    int gapBeforeActions = 0;
    // Walks the toolbar's actions in order. Buttons give names and hints, and a widget that is
    // neither a button nor a separator, met once exactly four buttons have been seen, gives the
    // gap width.
    for (QAction* action : TFormMainTest::ToolBar1(w)->actions()) {
        QWidget* widget = TFormMainTest::ToolBar1(w)->widgetForAction(action);
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            names << button->objectName();
            hints << button->toolTip();
        } else if (widget && !action->isSeparator() && names.size() == 4) {
            gapBeforeActions = widget->width();
        }
    }
    QCOMPARE(names, QStringList({"ToolButton3", "ToolButton6", "ToolButton12", "ToolButton4", "ToolButton5",
                                 "ToolButton9", "ToolButton11"}));
    QCOMPARE(hints, QStringList({"Rename all selected replays", "Settings", "Refresh directory tree", "About",
                                 "Player Actions", "In game chat", "Player ladder lookup"}));
    QCOMPARE(gapBeforeActions, 128);
    QCOMPARE(TFormMainTest::ToolButton5(w)->text(), QStringLiteral("Actions"));

    // Every control is found by its name.
    for (const char* name : {"ToolBar1", "VirtualExplorerTreeview1", "VirtualExplorerListview1", "Image2",
                             "MainView", "PlayerView", "StatusBar1", "PopupMenu1", "PopupMenu2", "Panel1"}) {
        // QVERIFY2 names the control whose lookup failed.
        QVERIFY2(w.findChild<QObject*>(QString::fromLatin1(name)), name);
    }
    QCOMPARE(TFormMainTest::Panel1(w)->size(), QSize(258, 258));
    QCOMPARE(TFormMainTest::Image2(w)->size(), QSize(256, 256));
    QVERIFY(TFormMainTest::Image2(w)->hasScaledContents());

    // A width of -1 marks a column whose title is checked but whose width is not.
    struct Column {
        QTableWidget* view;
        int index;
        const char* title;
        int width;
    };
    const Column columns[] = {
        {TFormMainTest::MainView(w), 0, "Key", 100},    {TFormMainTest::MainView(w), 1, "Value", 150},
        {TFormMainTest::PlayerView(w), 0, "", 25},      {TFormMainTest::PlayerView(w), 1, "Name", 200},
        {TFormMainTest::PlayerView(w), 2, "Race", 60},  {TFormMainTest::PlayerView(w), 3, "Team", -1},
        {TFormMainTest::PlayerView(w), 4, "HCap", 45},  {TFormMainTest::PlayerView(w), 5, "Type", 65},
        {TFormMainTest::PlayerView(w), 6, "Result", -1}};
    QCOMPARE(TFormMainTest::MainView(w)->columnCount(), 2);
    QCOMPARE(TFormMainTest::PlayerView(w)->columnCount(), 7);
    for (const Column& c : columns) {
        QCOMPARE(c.view->horizontalHeaderItem(c.index)->text(), QString::fromLatin1(c.title));
        if (c.width >= 0) {
            QCOMPARE(c.view->columnWidth(c.index), c.width);
        }
    }
    // Both summary tables are read-only and select whole rows.
    for (QTableWidget* view : {TFormMainTest::MainView(w), TFormMainTest::PlayerView(w)}) {
        QVERIFY(view->showGrid());
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    QCOMPARE(TFormMainTest::PlayerView(w)->toolTip(),
             QStringLiteral("Double click or right click name for ladder info. Space bar for hero usage."));
    QCOMPARE(TFormMainTest::VirtualExplorerListview1(w)->selectionMode(),
             QAbstractItemView::ExtendedSelection);

    QStringList tray;
    // The tray menu holds just the two commands, with their accelerator ampersands.
    for (QAction* a : TFormMainTest::PopupMenu1(w)->actions()) {
        tray << a->text();
    }
    QCOMPARE(tray, QStringList({"&Open", "E&xit"}));
    QStringList gatewayTexts;
    QStringList gatewayNames;
    for (QAction* a : TFormMainTest::PopupMenu2(w)->actions()) {
        gatewayTexts << a->text();
        gatewayNames << a->objectName();
    }
    // The four gateways, then apart from them the W3Champions profile.
    QCOMPARE(gatewayTexts,
             QStringList({"&Lordaeron", "&Azeroth", "&Northrend", "&Kalimdor", "", "W3Champions"}));
    QCOMPARE(gatewayNames, QStringList({"Lordaeron", "Azeroth", "Northrend", "Kalimdor", "", "W3Champions"}));
    // The fifth entry, with empty text and name, is a separator.
    QVERIFY(TFormMainTest::PopupMenu2(w)->actions()[4]->isSeparator());
    QCOMPARE(TFormMainTest::TrayIcon(w)->toolTip(), QStringLiteral("KESTA By Marvek"));
}

// A hidden file and an empty subfolder are added. The tree must show only the folder, and the list
// only files, hidden one included.
void MainWindowTest::treeRootedAtReplayFolder() {
    uitest::Env env;
    QVERIFY(env.ok());
    QVERIFY(!env.addFile(QStringLiteral("a.w3g"), fixtureReplay()).isEmpty());
    QVERIFY(!env.addFile(QStringLiteral(".hidden.w3g"), fixtureReplay()).isEmpty());
    QVERIFY(QDir(env.replayFolder()).mkdir(QStringLiteral("sub")));
    TFormMain w;
    QCOMPARE(w.replayFolder(), env.replayFolder());
    QCOMPARE(w.treeRoot(), env.replayFolder());

    // The tree's one top item is the replay folder; below it its folders; the list shows its files,
    // hidden ones included, and no folders.
    QTreeView* tree = TFormMainTest::VirtualExplorerTreeview1(w);
    // Polled, since the tree's rows may be filled in after construction.
    QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 1);
    const QModelIndex top = tree->model()->index(0, 0, tree->rootIndex());
    QCOMPARE(top.data(FolderTreeModel::FilePathRole).toString(), env.replayFolder());
    QTRY_COMPARE(tree->model()->rowCount(top), 1);
    QCOMPARE(tree->model()->index(0, 0, top).data().toString(), QStringLiteral("sub"));
    // The two files are a.w3g and .hidden.w3g; the subfolder is not counted.
    QVERIFY(uitest::waitForFiles(w, 2));
}

// Env(false) gives no replay folder, so the window's replay folder is empty and its tree is rooted
// at the home directory.
void MainWindowTest::treeRootedAtHomeWithoutInstall() {
    uitest::Env env(false);
    QVERIFY(env.ok());
    TFormMain w;
    QVERIFY(w.replayFolder().isEmpty());
    QCOMPARE(w.treeRoot(), QDir(env.home()).absolutePath());
}

// Rows are labelled by game version; the corpus files span several versions and game types.
void MainWindowTest::selectionFillsViewsAsCliDoes_data() {
    QTest::addColumn<QString>("corpusName"); // empty: the synthetic 1v1
    QTest::newRow("fixture 1v1") << QString();
    QTest::newRow("1.18 ladder") << QStringLiteral("deerchao__1.18-ladder.w3g");
    QTest::newRow("1.21 ffa") << QStringLiteral("deerchao__1.21-ffa.w3g");
    QTest::newRow("1.29 observers") << QStringLiteral("w3gjs__observers.w3g");
    QTest::newRow("1.32 reforged") << QStringLiteral("w3gjs__reforged2.w3g");
}

// The window's tables must match, row for row, what the command-line tool prints for the same
// file.
void MainWindowTest::selectionFillsViewsAsCliDoes() {
    QFETCH(QString, corpusName);
    uitest::Env env;
    QVERIFY(env.ok());
    const QString path = corpusName.isEmpty() ? env.addFile(QStringLiteral("fixture.w3g"), fixtureReplay())
                                              : env.addCorpusReplay(corpusName);
    QVERIFY(!path.isEmpty());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {path}));
    QCOMPARE(TFormMainTest::currentReplayPath(w), path);
    QVERIFY(TFormMainTest::currentReplay(w) && TFormMainTest::currentReplay(w)->valid);

    // A failed run gives an empty object, so valid reads false and the check fails with its
    // message.
    const QJsonObject json = cliInfo(path);
    QVERIFY2(json.value(QStringLiteral("valid")).toBool(), "kesta-cli info --json read the replay");
    const QJsonArray mainView = json.value(QStringLiteral("mainView")).toArray();
    QVERIFY(!mainView.isEmpty());
    QCOMPARE(TFormMainTest::MainView(w)->rowCount(), mainView.size());
    for (int r = 0; r < mainView.size(); ++r) {
        const QJsonArray pair = mainView[r].toArray();
        QCOMPARE(cell(TFormMainTest::MainView(w), r, 0), pair[0].toString());
        QCOMPARE(cell(TFormMainTest::MainView(w), r, 1), pair[1].toString());
    }
    const QJsonArray playerView = json.value(QStringLiteral("playerView")).toArray();
    QVERIFY(!playerView.isEmpty());
    QCOMPARE(TFormMainTest::PlayerView(w)->rowCount(), playerView.size());
    // keys maps table columns to JSON fields. Column 0, the colour square, has no text, so its key
    // is null and the loop starts at 1.
    const char* keys[] = {nullptr, "name", "race", "team", "hcap", "type", "result"};
    for (int r = 0; r < playerView.size(); ++r) {
        const QJsonObject row = playerView[r].toObject();
        QCOMPARE(cell(TFormMainTest::PlayerView(w), r, 0), QString());
        for (int c = 1; c < 7; ++c) {
            QCOMPARE(cell(TFormMainTest::PlayerView(w), r, c),
                     row.value(QString::fromLatin1(keys[c])).toString());
        }
        // Column 0 carries the colour picture and column 1 the race picture, compared as indices
        // with -1 meaning none.
        QCOMPARE(imageIndex(TFormMainTest::PlayerView(w), r, 0),
                 jsonImage(row.value(QStringLiteral("colorImage"))));
        QCOMPARE(imageIndex(TFormMainTest::PlayerView(w), r, 1),
                 jsonImage(row.value(QStringLiteral("raceImage"))));
        // Each row carries its slot entry of the current replay.
        const SlotEntry* entry = w.playerRowEntry(r);
        // The entry pointer must lie inside the current replay's own slots array of kMaxSlots
        // entries, so it points into that replay rather than into a copy.
        QVERIFY(entry >= TFormMainTest::currentReplay(w)->slots &&
                entry < TFormMainTest::currentReplay(w)->slots + Wc3Info::kMaxSlots);
        QVERIFY(entry->isUsed());
    }
    // The picture's tooltip carries the map name.
    QCOMPARE(TFormMainTest::Image2(w)->toolTip(), json.value(QStringLiteral("mapName")).toString());
    // Selecting player row 0 makes its entry the selected slot entry.
    TFormMainTest::PlayerView(w)->selectRow(0);
    QCOMPARE(w.selectedSlotEntry(), w.playerRowEntry(0));
}

// A picture set by hand must survive selecting a non-replay: the tables clear, but the image is
// left as it was.
void MainWindowTest::nonReplayEmptiesViewsAndKeepsPicture() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString replayPath = env.addFile(QStringLiteral("a.w3g"), fixtureReplay());
    const QString textPath = env.addFile(QStringLiteral("notes.txt"), "not a replay\n");
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 2));
    QVERIFY(uitest::selectFiles(w, {replayPath}));
    QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);
    QVERIFY(TFormMainTest::PlayerView(w)->rowCount() > 0);
    // An 8x8 red fill, checked at its centre pixel (4,4) below.
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    TFormMainTest::Image2(w)->setPixmap(picture);

    QVERIFY(uitest::selectFiles(w, {textPath}));
    QCOMPARE(TFormMainTest::currentReplayPath(w), textPath);
    // The non-replay still becomes the current replay object, marked invalid, rather than leaving
    // the earlier one current.
    QVERIFY(TFormMainTest::currentReplay(w) && !TFormMainTest::currentReplay(w)->valid);
    QCOMPARE(TFormMainTest::MainView(w)->rowCount(), 0);
    QCOMPARE(TFormMainTest::PlayerView(w)->rowCount(), 0);
    QVERIFY(!TFormMainTest::Image2(w)->pixmap().isNull());
    QCOMPARE(TFormMainTest::Image2(w)->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
    // The status bar says why the file was not read.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("StatusBar1Panel0"))->text(),
             QStringLiteral(" Not read: not a replay"));
}

// Reselecting the shown file must not read it again, because the hand-added row would vanish on a
// re-read.
void MainWindowTest::sameFileIsNotReadAgain() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString a = env.addFile(QStringLiteral("a.w3g"), fixtureReplay("Game A"));
    const QString b = env.addFile(QStringLiteral("b.w3g"), fixtureReplay("Game B"));
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 2));
    QVERIFY(uitest::selectFiles(w, {a}));
    const int rows = TFormMainTest::MainView(w)->rowCount();
    // A row that a re-read would clear.
    w.addInfoRow(QStringLiteral("marker "), QStringLiteral("kept"));

    TFormMainTest::VirtualExplorerListview1(w)->clearSelection(); // clearing changes nothing
    QCOMPARE(TFormMainTest::MainView(w)->rowCount(), rows + 1);
    QCOMPARE(TFormMainTest::currentReplayPath(w), a);
    QVERIFY(uitest::selectFiles(w, {a}));
    QCOMPARE(TFormMainTest::MainView(w)->rowCount(), rows + 1);

    // With several selected, the first in list order is shown.
    QVERIFY(uitest::selectFiles(w, {b, a}));
    QCOMPARE(TFormMainTest::currentReplayPath(w), a);
    // Moving to another file does read it. The marker row goes, the count returns to rows, because
    // both fixtures differ only in name, and the new game name appears once.
    QVERIFY(uitest::selectFiles(w, {b}));
    QCOMPARE(TFormMainTest::currentReplayPath(w), b);
    QCOMPARE(TFormMainTest::MainView(w)->rowCount(), rows);
    QCOMPARE(TFormMainTest::MainView(w)->findItems(QStringLiteral("Game B"), Qt::MatchExactly).size(), 1);
}

// Two replays and a text file are selected. The answer callback is set up before ToolButton1Click
// because the question is modal.
void MainWindowTest::renameFilesSelectedReplays() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString other = env.root() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(other));
    const QString a = env.addFile(QStringLiteral("a.w3g"), fixtureReplay("Game A"));
    const QString b = env.addCorpusReplay(QStringLiteral("deerchao__1.18-ladder.w3g"));
    const QString text = env.addFile(QStringLiteral("notes.txt"), "not a replay\n");
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !text.isEmpty());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 3));
    w.setStatusText(QStringLiteral("before"));
    QVERIFY(uitest::selectFiles(w, {a, b, text}));

    QString question;
    QString details;
    QString title;
    // The callback runs while the box is open. QTRY inside it keeps the event loop running so that
    // the details can fill in before OK is clicked.
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        question = box->text();
        // The names are worked out behind the question; they fill in while it is open.
        QTRY_VERIFY_WITH_TIMEOUT(!box->detailedText().contains(QStringLiteral("working out")), 10000);
        details = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    });
    w.ToolButton1Click();
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Rename"));
    // The question counts all three selected files, the text file included; only the two replays
    // count as renamed afterwards.
    QCOMPARE(question, QStringLiteral("Rename 3 selected replay(s) ?"));
    // Filing runs on a worker thread; the count comes when it is through.
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral(" 2 replays renamed."), 10000);
    // The busy flag must be clear once filing ends.
    QVERIFY(!TFormMainTest::RenameBusy(w));

    // Both replays left for folders below the replay folder; the text file stayed.
    QVERIFY(!QFile::exists(a));
    QVERIFY(!QFile::exists(b));
    QVERIFY(QFile::exists(text));
    // A slash in the relative path means the file now lies in a subfolder; the text file stays at
    // the top level.
    QStringList filed;
    for (const QString& f : filesBelow(env.replayFolder())) {
        if (f.contains(QLatin1Char('/'))) {
            filed << f;
        }
    }
    QCOMPARE(filed.size(), 2);
    // The question's details named the very places the files went to, in list order.
    const QStringList lines = details.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("a.w3g -> ")));
    QVERIFY(lines[2].startsWith(QStringLiteral("notes.txt -> ")));
    QVERIFY(lines[2].contains(QStringLiteral("not filed")));
    // Each filed path must end one of the two replay lines, so the preview named the actual
    // destination. Either line is accepted for each path.
    for (const QString& f : filed) {
        QVERIFY2(lines[0].endsWith(QStringLiteral(" -> ") + f) ||
                     lines[1].endsWith(QStringLiteral(" -> ") + f),
                 qPrintable(details));
    }
}

// Cancel must leave both the status text and the folder contents as they were.
void MainWindowTest::renameCancelChangesNothing() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString a = env.addFile(QStringLiteral("a.w3g"), fixtureReplay());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));
    w.setStatusText(QStringLiteral("before"));
    QVERIFY(uitest::selectFiles(w, {a}));
    QString question;
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        question = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    w.ToolButton1Click();
    QVERIFY(answer.answered());
    QCOMPARE(question, QStringLiteral("Rename 1 selected replay(s) ?"));
    QCOMPARE(w.statusText(), QStringLiteral("before"));
    QCOMPARE(filesBelow(env.replayFolder()), QStringList({"a.w3g"}));
}

void MainWindowTest::renameWithNothingSelectedAsksNothing() {
    uitest::Env env;
    QVERIFY(env.ok());
    env.addFile(QStringLiteral("a.w3g"), fixtureReplay());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));
    w.setStatusText(QStringLiteral("before"));
    // If a dialog did open, the answerer would close it and record an answer; qWait gives a queued
    // dialog 100 ms to appear before the check.
    uitest::ModalAnswerer answer([](QWidget* modal) { modal->close(); });
    w.ToolButton1Click();
    QTest::qWait(100);
    QVERIFY(!answer.answered());
    QCOMPARE(w.statusText(), QStringLiteral("before"));
    QCOMPARE(filesBelow(env.replayFolder()), QStringList({"a.w3g"}));
}

void MainWindowTest::renameWithoutReplayFolderFilesNothing() {
    uitest::Env env(false);
    QVERIFY(env.ok());
    const QString path = env.addFile(QStringLiteral("a.w3g"), fixtureReplay(), env.home());
    TFormMain w;
    const QString before = QDir::currentPath();
    // Without a replay folder Rename returns the text 0, leaves the file in place and keeps the
    // process working directory unchanged.
    QCOMPARE(w.Rename(path), QStringLiteral("0"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QDir::currentPath(), before);
}

void MainWindowTest::replayFolderChangesAtRunTime() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString other = env.root() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));
    const QString path = env.addFile(QStringLiteral("a.w3g"), fixtureReplay(), other);
    TFormMain w;
    QCOMPARE(w.treeRoot(), env.replayFolder());
    // Switching the replay folder at run time moves the tree root and the rename target alike.
    w.setReplayFolder(other);
    QCOMPARE(w.replayFolder(), other);
    QCOMPARE(w.treeRoot(), other);
    QVERIFY(uitest::waitForFiles(w, 1));
    const QString filed = w.Rename(path);
    QVERIFY(filed != QLatin1String("0"));
    // Rename returns the new path relative to the replay folder, so joining it to other gives the
    // file's location; nothing may appear below the old folder.
    QVERIFY(QFile::exists(other + QLatin1Char('/') + filed));
    QCOMPARE(filesBelow(env.replayFolder()), QStringList());
}

void MainWindowTest::startWithArgumentStaysOutOfSight() {
    uitest::Env env;
    QVERIFY(env.ok());
    TFormMain w;
    // True asks the window to start out of sight, in the tray where one exists and otherwise
    // minimised.
    w.showAtStart(true);
    // Lets the show or hide take effect before visibility is read.
    QCoreApplication::processEvents();
    if (w.trayAvailable()) {
        QVERIFY(!w.isVisible());
        QVERIFY(TFormMainTest::TrayIcon(w)->isVisible());
    } else {
        // No tray: the window stays reachable as an ordinary minimised window.
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
    }
    // Open must bring the window back in either case; QTRY waits for the window state to settle.
    w.Open1Click();
    QTRY_VERIFY(w.isVisible() && !w.isMinimized());

    // Without the argument the window shows normally at once.
    TFormMain plain;
    plain.showAtStart(false);
    QVERIFY(plain.isVisible());
    QVERIFY(!plain.isMinimized());
}

void MainWindowTest::gatewayMenuShowsStoredDefault_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Northrend") << QStringLiteral("Northrend") << QStringLiteral("Northrend");
    QTest::newRow("Kalimdor") << QStringLiteral("Kalimdor") << QStringLiteral("Kalimdor");
    // Only the exact names of the gateways are kept; a different case, 0 or nothing stored falls
    // back to Lordaeron, so azeroth shows Lordaeron.
    QTest::newRow("other case") << QStringLiteral("azeroth") << QStringLiteral("Lordaeron");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("Lordaeron");
    QTest::newRow("nothing stored") << QString() << QStringLiteral("Lordaeron");
}

void MainWindowTest::gatewayMenuShowsStoredDefault() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    uitest::Env env;
    QVERIFY(env.ok());
    // A null QString stands for writing nothing at all, which differs from storing an empty value.
    if (!stored.isNull()) {
        settings::writeGateway(stored);
    }
    {
        TFormMain w;
        QVERIFY(TFormMainTest::PopupMenu2(w)->defaultAction());
        QCOMPARE(TFormMainTest::PopupMenu2(w)->defaultAction()->objectName(), shown);
        QCOMPARE(w.gateway(), shown);
        // setGateway must move the menu's default action as well.
        w.setGateway(QStringLiteral("Azeroth"));
        QCOMPARE(TFormMainTest::PopupMenu2(w)->defaultAction(), TFormMainTest::Azeroth(w));
    }
    // The gateway is saved when the window goes.
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    QCOMPARE(gateway, QStringLiteral("Azeroth"));
}

void MainWindowTest::focusFollowsTheMouse() {
    uitest::Env env;
    QVERIFY(env.ok());
    TFormMain w;
    w.showAtStart(false);
    // Waits until the window is exposed, so that focus changes take effect on a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TFormMainTest::PlayerView(w)->setFocus();
    QCOMPARE(w.focusWidget(), TFormMainTest::PlayerView(w));
    // A synthetic mouse move is sent straight to each view's viewport; the move alone must give
    // that view focus. The loop starts away from PlayerView and ends back on it.
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{
             TFormMainTest::VirtualExplorerListview1(w), TFormMainTest::MainView(w),
             TFormMainTest::VirtualExplorerTreeview1(w), TFormMainTest::PlayerView(w)}) {
        // The point (5,5) in viewport coordinates, together with its matching global position.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QCOMPARE(w.focusWidget(), view);
    }
}

// Refresh must pick up a file added after start, and it must keep the tree's current folder at the
// replay folder.
void MainWindowTest::refreshKeepsFolderAndSeesNewFiles() {
    uitest::Env env;
    QVERIFY(env.ok());
    env.addFile(QStringLiteral("a.w3g"), fixtureReplay());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));
    env.addFile(QStringLiteral("b.w3g"), fixtureReplay());
    // The refresh button, which rebuilds the folder and file views.
    w.ToolButton12Click();
    QVERIFY(uitest::waitForFiles(w, 2));
    QTreeView* tree = TFormMainTest::VirtualExplorerTreeview1(w);
    QCOMPARE(tree->currentIndex().data(FolderTreeModel::FilePathRole).toString(), env.replayFolder());
    // The new models still drive the summary views.
    QVERIFY(uitest::selectFiles(w, {env.replayFolder() + QStringLiteral("/b.w3g")}));
    QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);
}

void MainWindowTest::aboutBox() {
    TFormAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About KESTA"));
    // The home page line exists only when the build names one, and then links to it.
    const QString homePage = QStringLiteral(KESTA_HOMEPAGE);
    // Size and label count depend on whether the build defines a home page: 20 pixels taller and
    // one label more when it does.
    QCOMPARE(about.size(), homePage.isEmpty() ? QSize(248, 203) : QSize(248, 223));
    QCOMPARE(about.HomePage != nullptr, !homePage.isEmpty());
    QCOMPARE(about.findChildren<QLabel*>().size(), homePage.isEmpty() ? 5 : 6);
    if (about.HomePage != nullptr) {
        // The link target is the build's home page, and clicking it opens it outside the program.
        QVERIFY(about.HomePage->text().contains(QStringLiteral("href=\"%1\"").arg(homePage)));
        QVERIFY(about.HomePage->openExternalLinks());
    }
    // Equal minimum and maximum sizes keep the box from being resized.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.ProductName->text(), QStringLiteral("KESTA"));
    QVERIFY(about.ProductName->font().bold());
    // The product name is bold and set in a larger type than the author line.
    QVERIFY(about.ProductName->font().pointSizeF() > about.Author->font().pointSizeF());
    QCOMPARE(about.ByLabel->text(), QStringLiteral("By"));
    QCOMPARE(about.Author->text(), QStringLiteral("Marvek"));
    QCOMPARE(about.Version->text(), QStringLiteral("version 5.96"));
    QVERIFY(about.Credits->text().contains(QStringLiteral("StormLib")));

    // The toolbar's About button shows it modally; OK closes it.
    uitest::Env env;
    QVERIFY(env.ok());
    TFormMain w;
    QString shownTitle;
    // Records the dialog's title and clicks its OK button while it is open.
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        shownTitle = modal->windowTitle();
        auto* box = qobject_cast<TFormAbout*>(modal);
        QVERIFY(box);
        box->OKButton->click();
    });
    TFormMainTest::ToolButton4(w)->click();
    QVERIFY(answer.answered());
    QCOMPARE(shownTitle, QStringLiteral("About KESTA"));
}

// Checks the shared image list: count and size, the colour squares and the race marks.
void MainWindowTest::imageList2() {
    const QList<QPixmap> images = ui::ImageList2();
    QCOMPARE(images.size(), view::kImageCount);
    for (const QPixmap& pm : images) {
        QCOMPARE(pm.size(), QSize(16, 16));
    }
    // The colour squares show the colour table, for both lobby sizes.
    for (int lobby : {12, 24}) {
        // The 12-player lobby is checked for one colour more than players, 13 in all (0 to 12);
        // the 24-player lobby is checked for exactly 24 (0 to 23).
        for (int color = 0; color < lobby + (lobby == 12 ? 1 : 0); ++color) {
            const int index = view::colorImageIndex(color, lobby);
            QVERIFY(index >= 0 && index < images.size());
            const replay::Rgb rgb = replay::colorValue(color, lobby);
            // The centre pixel (8,8) of each square must equal its colour table entry.
            QCOMPARE(images[index].toImage().pixelColor(8, 8), QColor(rgb.r, rgb.g, rgb.b));
        }
    }
    // Five different race marks.
    for (int i = view::kRaceImageFirst; i < view::kRaceImageFirst + 5; ++i) {
        for (int j = i + 1; j < view::kRaceImageFirst + 5; ++j) {
            QVERIFY(images[i].toImage() != images[j].toImage());
        }
    }
    // The toolbar's image list holds its own fixed count.
    QCOMPARE(ui::ImageList1().size(), ui::kToolbarImageCount);
}

// QTEST_MAIN supplies main, creates the application object the widgets need and runs every test
// slot.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
