// The context menus of the folder tree and the file list on real widgets and real files; the trash
// is the desktop's, in the test's own XDG_DATA_HOME. With KESTA_SCREENSHOT_DIR set, the menus are
// also saved there as pictures.
#include "FolderTreeModel.h"
#include "ReplayListModel.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>

// Receives what the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs handed over by QDesktopServices, in the order they were asked for.
    QList<QUrl> urls;
public Q_SLOTS:
    // Has to stay a slot: setUrlHandler names it only as the string "open" and calls it through
    // the meta-object.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// An unreadable corpus file gives an empty array instead of stopping here, so the failure shows up
// in the checks that follow.
QByteArray corpusBytes() {
    QFile source(uitest::corpusDir() + QStringLiteral("/replays/deerchao__1.18-ladder.w3g"));
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

// Searches the window's whole object tree by objectName and returns null when nothing matches.
QAction* action(TFormMain& w, const char* name) {
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

// The freedesktop trash layout keeps the file under Trash/files and its record under Trash/info as
// name.trashinfo.
QString trashed(const QString& name) {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/") + name;
}

QString listFolder(TFormMain& w) {
    return TFormMainTest::listModel(w)->folder();
}

// The line edit of an in-place rename, once it is open.
QLineEdit* openEditor(QWidget* view) {
    // The editor opens through the event loop after the action, so this polls up to 100 times
    // every 10 ms, about a second. It returns null on timeout so the caller's QVERIFY fails.
    for (int i = 0; i < 100; ++i) {
        if (auto* edit = view->findChild<QLineEdit*>(); edit && edit->isVisible()) {
            return edit;
        }
        QTest::qWait(10);
    }
    return nullptr;
}

// Selecting everything and setting the text replaces the whole name; Return commits the edit.
void typeAndCommit(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class ContextMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sends every file: URL to m_catcher, so opening a folder starts no file manager;
    // cleanupTestCase removes the handler again.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void fileActionsFollowTheSelection() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString a = env.addFile(QStringLiteral("a.w3g"), corpusBytes());
        const QString b = env.addFile(QStringLiteral("b.w3g"), corpusBytes());
        TFormMain w;
        QVERIFY(uitest::waitForFiles(w, 2));
        auto* menu = w.findChild<QMenu*>(QStringLiteral("FileMenu"));
        QVERIFY(menu);
        QStringList names;
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator()) {
                names << item->objectName();
            }
        }
        // The menu's order, separators left out.
        QCOMPARE(names, (QStringList{"FileWatch", "FileOpenFolder", "FileRename", "FileTrash", "FileCopy",
                                     "FileCopyPath", "FileFileNow"}));
        QCOMPARE(action(w, "FileRename")->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(action(w, "FileTrash")->shortcut(), QKeySequence(QKeySequence::Delete));

        // Selections of none, one and two files. Watch and Rename need exactly one; the rest need
        // at least one.
        const struct {
            QStringList selected;
            bool one;
            bool any;
        } cases[] = {{{}, false, false}, {{a}, true, true}, {{a, b}, false, true}};
        for (const auto& c : cases) {
            QVERIFY(uitest::selectFiles(w, c.selected));
            // Emitting aboutToShow by hand runs the code that enables the actions without opening
            // the menu.
            Q_EMIT menu->aboutToShow();
            QCOMPARE(action(w, "FileWatch")->isEnabled(), c.one);
            QCOMPARE(action(w, "FileRename")->isEnabled(), c.one);
            for (const char* name : {"FileTrash", "FileCopy", "FileCopyPath", "FileFileNow"}) {
                QCOMPARE(action(w, name)->isEnabled(), c.any);
            }
        }
        // The menu opens where it is asked for.
        QVERIFY(uitest::selectFiles(w, {a}));
        w.show();
        // Emits the signal a right click would send; QTRY waits because the popup appears through
        // the event loop.
        Q_EMIT TFormMainTest::VirtualExplorerListview1(w)->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        saveScreenshot(menu, "context-menu-file");
        menu->hide();
    }

    void copyAndOpenFolder() {
        uitest::Env env;
        QVERIFY(env.ok());
        // A space and a non-ASCII letter in the names test how the paths are encoded as URLs.
        const QString a = env.addFile(QStringLiteral("a b.w3g"), corpusBytes());
        const QString b = env.addFile(QString::fromUtf8("ø.w3g"), corpusBytes());
        TFormMain w;
        QVERIFY(uitest::waitForFiles(w, 2));
        QVERIFY(uitest::selectFiles(w, {a, b}));

        // In list order.
        const QStringList selected = w.GetSelectedPaths();
        // Compared as a set because the order follows the list, not the order the files were
        // added; first and second then give the expected clipboard order.
        QCOMPARE(QSet<QString>(selected.begin(), selected.end()), (QSet<QString>{a, b}));
        const QString& first = selected[0];
        const QString& second = selected[1];

        action(w, "FileCopy")->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        // The GNOME format: "copy", then one encoded URL per line, with no closing newline.
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + QUrl::fromLocalFile(first).toEncoded() + "\n" +
                     QUrl::fromLocalFile(second).toEncoded());

        action(w, "FileCopyPath")->trigger();
        // Plain paths joined by newlines, with no newline after the last.
        QCOMPARE(QApplication::clipboard()->text(), first + u'\n' + second);

        // Cleared so only this trigger's URLs are counted.
        m_catcher.urls.clear();
        action(w, "FileOpenFolder")->trigger();
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(env.replayFolder())});
    }

    void moveToTrash() {
        uitest::Env env;
        QVERIFY(env.ok());
        QStringList files;
        for (int i = 0; i < 8; ++i) {
            files << env.addFile(QStringLiteral("game%1.w3g").arg(i), corpusBytes());
        }
        TFormMain w;
        QVERIFY(uitest::waitForFiles(w, 8));
        // Two files, the shown one among them: no question, both in the trash, the summary cleared.
        QVERIFY(uitest::selectFiles(w, {files[0]}));
        QCOMPARE(TFormMainTest::currentReplayPath(w), files[0]);
        QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);
        QVERIFY(uitest::selectFiles(w, {files[0], files[1]}));
        action(w, "FileTrash")->trigger();
        for (int i : {0, 1}) {
            QVERIFY(!QFile::exists(files[i]));
            QVERIFY(QFile::exists(trashed(QFileInfo(files[i]).fileName())));
            QVERIFY(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/info/") +
                                  QFileInfo(files[i]).fileName() + QStringLiteral(".trashinfo")));
        }
        QCOMPARE(TFormMainTest::currentReplayPath(w), QString());
        QCOMPARE(TFormMainTest::MainView(w)->rowCount(), 0);
        QCOMPARE(TFormMainTest::PlayerView(w)->rowCount(), 0);
        // Waits until the list shows the six files that are left.
        QVERIFY(uitest::waitForFiles(w, 6));

        // Six files: asked first; No keeps them, Yes moves them.
        const QStringList six = files.mid(2);
        // No comes first: it leaves the six files, so the same six can be selected again for the
        // Yes round.
        for (const bool yes : {false, true}) {
            QVERIFY(uitest::selectFiles(w, six));
            QString question;
            // Gets whatever modal opens, records its question and presses the chosen button.
            uitest::ModalAnswerer answer([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                question = box->text();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            action(w, "FileTrash")->trigger();
            QVERIFY(answer.answered());
            QCOMPARE(question, QStringLiteral("Move 6 files to the trash?"));
            for (const QString& f : six) {
                QCOMPARE(QFile::exists(f), !yes);
            }
        }
        // After Yes, the folder is empty.
        QVERIFY(uitest::waitForFiles(w, 0));
    }

    void renameInPlace() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString a = env.addFile(QStringLiteral("a.w3g"), corpusBytes());
        // Not a replay; its contents show whether a rename overwrote it.
        const QString taken = env.addFile(QStringLiteral("taken.w3g"), QByteArray("keep me"));
        TFormMain w;
        w.show();
        QVERIFY(uitest::waitForFiles(w, 2));
        QVERIFY(uitest::selectFiles(w, {a}));
        QCOMPARE(TFormMainTest::currentReplayPath(w), a);

        action(w, "FileRename")->trigger();
        QLineEdit* edit = openEditor(TFormMainTest::VirtualExplorerListview1(w));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("a.w3g"));
        // Enter ends the rename only: it starts no game, so no message about the game either.
        uitest::ModalAnswerer noDialog([](QWidget* modal) { modal->close(); });
        typeAndCommit(edit, QStringLiteral("final game.w3g"));
        const QString renamed = env.replayFolder() + QStringLiteral("/final game.w3g");
        // The rename lands through the event loop, so the check retries until it does.
        QTRY_VERIFY(QFile::exists(renamed));
        QVERIFY(!noDialog.answered());
        QVERIFY(!QFile::exists(a));
        // The shown replay follows its file.
        QCOMPARE(TFormMainTest::currentReplayPath(w), renamed);
        QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);

        // A name that is taken: nothing is replaced.
        QVERIFY(uitest::selectFiles(w, {renamed}));
        action(w, "FileRename")->trigger();
        edit = openEditor(TFormMainTest::VirtualExplorerListview1(w));
        QVERIFY(edit);
        typeAndCommit(edit, QStringLiteral("taken.w3g"));
        // A fixed wait, because a refused rename changes nothing that could be polled for.
        QTest::qWait(100);
        QVERIFY(QFile::exists(renamed));
        QFile kept(taken);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        QCOMPARE(TFormMainTest::currentReplayPath(w), renamed);
    }

    void folderActions() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString sub = env.replayFolder() + QStringLiteral("/season");
        QVERIFY(QDir().mkpath(sub));
        const QString inSub = env.addFile(QStringLiteral("g.w3g"), corpusBytes(), sub);
        TFormMain w;
        w.show();
        QTreeView* tree = TFormMainTest::VirtualExplorerTreeview1(w);
        auto* dirs = qobject_cast<FolderTreeModel*>(tree->model());
        QVERIFY(dirs);
        // Selects a folder through the model's path index and reports whether the tree took it.
        const auto select = [&](const QString& folder) {
            tree->setCurrentIndex(dirs->index(folder));
            return tree->currentIndex().isValid();
        };
        auto* menu = w.findChild<QMenu*>(QStringLiteral("FolderMenu"));
        QVERIFY(menu);

        // The root can be opened and gets new folders, but is neither renamed nor trashed.
        QVERIFY(select(env.replayFolder()));
        Q_EMIT menu->aboutToShow();
        QVERIFY(action(w, "FolderOpen")->isEnabled());
        QVERIFY(action(w, "FolderNew")->isEnabled());
        QVERIFY(!action(w, "FolderRename")->isEnabled());
        QVERIFY(!action(w, "FolderTrash")->isEnabled());
        m_catcher.urls.clear();
        action(w, "FolderOpen")->trigger();
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(env.replayFolder())});

        // New folder: named first (the name offered is free), then made and selected; a taken name
        // makes nothing.
        QVERIFY(QDir().mkpath(env.replayFolder() + QStringLiteral("/New folder")));
        // "2026" is free and gets made and selected; "season" exists, so nothing is made and the
        // status line says so.
        for (const auto& [typed, made] :
             {std::pair{QStringLiteral("2026"), true}, std::pair{QStringLiteral("season"), false}}) {
            QVERIFY(select(env.replayFolder()));
            QString offered;
            uitest::ModalAnswerer named([&, name = typed](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog);
                offered = dialog->textValue();
                dialog->setTextValue(name);
                dialog->accept();
            });
            action(w, "FolderNew")->trigger();
            QVERIFY(named.answered());
            // The offer is the same in both rounds because "New folder 2" is never made: the typed
            // name replaces it.
            QCOMPARE(offered, QStringLiteral("New folder 2"));
            if (made) {
                QVERIFY(QFileInfo(env.replayFolder() + u'/' + typed).isDir());
                QTRY_COMPARE(tree->currentIndex().data().toString(), typed);
            } else {
                QVERIFY(w.statusText().contains(QStringLiteral("Could not make the folder season")));
            }
        }
        QVERIFY(!QFileInfo::exists(env.replayFolder() + QStringLiteral("/New folder 2")));

        // Renaming the listed folder: the list and the shown replay follow.
        QVERIFY(select(sub));
        QTRY_COMPARE(listFolder(w), sub);
        QVERIFY(uitest::waitForFiles(w, 1));
        QVERIFY(uitest::selectFiles(w, {inSub}));
        QCOMPARE(TFormMainTest::currentReplayPath(w), inSub);
        Q_EMIT menu->aboutToShow();
        QVERIFY(action(w, "FolderRename")->isEnabled());
        action(w, "FolderRename")->trigger();
        QLineEdit* edit = openEditor(tree);
        QVERIFY(edit);
        typeAndCommit(edit, QStringLiteral("old season"));
        const QString moved = env.replayFolder() + QStringLiteral("/old season");
        QTRY_VERIFY(QFileInfo(moved).isDir());
        QTRY_COMPARE(listFolder(w), moved);
        QCOMPARE(TFormMainTest::currentReplayPath(w), moved + QStringLiteral("/g.w3g"));

        // Moving it to the trash (asked first): the list shows its parent, the summary is cleared.
        QVERIFY(select(moved));
        uitest::ModalAnswerer answer(
            [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
        action(w, "FolderTrash")->trigger();
        QVERIFY(answer.answered());
        QVERIFY(!QFileInfo::exists(moved));
        QVERIFY(QFileInfo(trashed(QStringLiteral("old season"))).isDir());
        QCOMPARE(listFolder(w), env.replayFolder());
        QCOMPARE(TFormMainTest::currentReplayPath(w), QString());

        // Opened through the tree's signal only so it can be photographed.
        Q_EMIT tree->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY(menu->isVisible());
        saveScreenshot(menu, "context-menu-folder");
        menu->hide();
    }

    void fileNowFilesTheSelection() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString a = env.addFile(QStringLiteral("a.w3g"), corpusBytes());
        TFormMain w;
        QVERIFY(uitest::waitForFiles(w, 1));
        QVERIFY(uitest::selectFiles(w, {a}));
        // Presses Ok on the message box shown before filing begins.
        uitest::ModalAnswerer answer(
            [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); });
        action(w, "FileFileNow")->trigger();
        QVERIFY(answer.answered());
        // Filing runs on a worker thread; the count comes when it is through.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(a), 10000);
        // The status text begins with a space and gives the count of renamed replays.
        QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral(" 1 replays renamed."), 10000);
    }

private:
    // Does nothing unless KESTA_SCREENSHOT_DIR is set. A failed QVERIFY here returns from this
    // helper only: the test is marked failed, but the caller carries on.
    static void saveScreenshot(QWidget* widget, const char* name) {
        const QString folder = qEnvironmentVariable("KESTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(widget->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png")));
        }
    }

    // Shared by every test function; each check clears urls before triggering.
    UrlCatcher m_catcher;
};

QTEST_MAIN(ContextMenuTest)
#include "ContextMenuTest.moc"
