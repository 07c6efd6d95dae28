// The folder tree's model over real folders in a temporary folder, checked by Qt's model tester at
// every change: folders only, in natural order, read when asked for, following folders that come,
// go and are renamed, and never moved by files.
#include "FolderTreeModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Returns the display texts of parent's rows in model order; it reports only the rows that
// rowCount gives at that moment.
QStringList childNames(const QAbstractItemModel& model, const QModelIndex& parent) {
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        names << model.index(r, 0, parent).data().toString();
    }
    return names;
}

// Writes a one-byte file. A failing QVERIFY returns only from this helper, so the calling test
// records the failure and carries on.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class FolderTreeModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldersInNaturalOrderReadWhenAskedFor() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/Replays");
        for (const char* sub : {"10", "2", "b", "Season 10", "A", "season 9", ".hidden", "2/inner/deep"}) {
            QVERIFY(QDir().mkpath(root + u'/' + QString::fromLatin1(sub)));
        }
        touch(root + QStringLiteral("/game.w3g"));
        FolderTreeModel model(root);
        // The tester re-checks the model's consistency after every change signal and reports each
        // break as a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Before anything is fetched, the model holds a single top row for the root folder itself,
        // named by its last path component.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex top = model.index(0, 0);
        QCOMPARE(top.data().toString(), QStringLiteral("Replays"));
        QCOMPARE(top.data(FolderTreeModel::FilePathRole).toString(), root);
        model.fetchMore(top);
        // Natural order puts 2 before 10 and season 9 before Season 10, ignores case between A and
        // b, and keeps .hidden; game.w3g is a file and does not appear.
        QCOMPARE(childNames(model, top),
                 (QStringList{QStringLiteral(".hidden"), QStringLiteral("2"), QStringLiteral("10"),
                              QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("season 9"),
                              QStringLiteral("Season 10")}));

        // A path is found through folders not read yet; what is outside or missing is not.
        const QModelIndex deep = model.index(root + QStringLiteral("/2/inner/deep"));
        QVERIFY(deep.isValid());
        QCOMPARE(model.filePath(deep), root + QStringLiteral("/2/inner/deep"));
        // Two steps up from deep is /2, so looking up a path builds the rows of the folders
        // between it and the root.
        QCOMPARE(model.filePath(model.parent(model.parent(deep))), root + QStringLiteral("/2"));
        QVERIFY(!model.hasChildren(deep) || model.canFetchMore(deep));
        model.fetchMore(deep);
        // Once read, deep has no subfolders, so it no longer reports children.
        QVERIFY(!model.hasChildren(deep));
        QVERIFY(!model.index(root + QStringLiteral("/missing")).isValid());
        QVERIFY(!model.index(root + QStringLiteral("/game.w3g")).isValid());
        QVERIFY(!model.index(tmp.path()).isValid());
        // root followed by "s/2" starts with the root's text yet lies outside it, so it must not
        // resolve.
        QVERIFY(!model.index(root + QStringLiteral("s/2")).isValid()); // a sibling sharing the prefix
        // The ".." and the trailing slash are resolved, so both spellings reach the same row.
        QCOMPARE(model.index(root + QStringLiteral("/2/../A/")), model.index(root + QStringLiteral("/A")));
    }

    void followsFoldersThatComeAndGoButNotFiles() {
        QTemporaryDir tmp;
        const QString root = tmp.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/keep/old")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/gone/below")));
        FolderTreeModel model(root);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTreeView view;
        view.setModel(&model);
        view.expandAll(); // reads what is shown
        const QPersistentModelIndex keep = model.index(root + QStringLiteral("/keep"));
        view.expand(keep);
        view.expand(model.index(root + QStringLiteral("/gone")));
        view.setCurrentIndex(model.index(root + QStringLiteral("/keep/old")));
        // The persistent index follows /keep/old through later row insertions and removals, so it
        // can be checked after the tree changes.
        const QPersistentModelIndex current = view.currentIndex();

        // Thousands of files arriving and leaving change no row.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        for (int i = 0; i < 2000; ++i) {
            touch(root + QStringLiteral("/keep/%1.w3g").arg(i));
        }
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(QFile::remove(root + QStringLiteral("/keep/%1.w3g").arg(i)));
        }
        // The 600 ms wait gives the model time to act on the file notifications before the signal
        // counts are checked.
        QTest::qWait(600);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);

        // A new folder appears in place; a folder gone with what was read below it goes.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/keep/new")));
        QVERIFY(QDir(root + QStringLiteral("/gone")).removeRecursively());
        // QTRY_COMPARE polls until the watcher has reported both changes or its default timeout
        // runs out.
        QTRY_COMPARE(childNames(model, keep), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
        QTRY_COMPARE(childNames(model, model.index(0, 0)), QStringList{QStringLiteral("keep")});
        QVERIFY(current.isValid());
        QCOMPARE(model.filePath(current), root + QStringLiteral("/keep/old"));
        // The view's current row and the expansion of keep survive the removal of the sibling
        // folder gone.
        QCOMPARE(view.currentIndex(), QModelIndex(current));
        QVERIFY(view.isExpanded(keep));
    }

    void renamesInPlaceWhenAllowed() {
        QTemporaryDir tmp;
        const QString root = tmp.path();
        for (const char* sub : {"a", "m", "z", "m/inside"}) {
            QVERIFY(QDir().mkpath(root + u'/' + QString::fromLatin1(sub)));
        }
        FolderTreeModel model(root);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex top = model.index(0, 0);
        model.fetchMore(top);
        const QPersistentModelIndex m = model.index(root + QStringLiteral("/m"));
        model.fetchMore(m);
        QSignalSpy renamed(&model, &FolderTreeModel::fileRenamed);

        // Read-only (the default), the root, and names that cannot be: nothing happens on disk.
        QVERIFY(!model.setData(m, QStringLiteral("n")));
        model.setReadOnly(false);
        // Even after read-only is turned off, the root row offers no edit flag, so setData on it
        // fails.
        QVERIFY(!(model.flags(top) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(top, QStringLiteral("elsewhere")));
        // These names are rejected: empty, the existing sibling z, a name with a slash, the parent
        // reference and blanks only.
        for (const QString& bad : {QString(), QStringLiteral("z"), QStringLiteral("x/y"),
                                   QStringLiteral(".."), QStringLiteral("  ")}) {
            QVERIFY2(!model.setData(m, bad), qPrintable(bad));
        }
        QVERIFY(QFileInfo(root + QStringLiteral("/m")).isDir());
        QCOMPARE(renamed.count(), 0);

        // A rename moves the row to its new place and keeps its read subfolders, which stay watched.
        QVERIFY(model.setData(m, QStringLiteral("zz")));
        QVERIFY(QFileInfo(root + QStringLiteral("/zz/inside")).isDir());
        QCOMPARE(renamed.count(), 1);
        // fileRenamed carries the parent folder path, the old name and the new name.
        QCOMPARE(renamed.first(), (QVariantList{root, QStringLiteral("m"), QStringLiteral("zz")}));
        QCOMPARE(childNames(model, top),
                 (QStringList{QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("zz")}));
        QCOMPARE(model.filePath(m), root + QStringLiteral("/zz"));
        QCOMPARE(childNames(model, m), QStringList{QStringLiteral("inside")});
        // A folder created under the new path appears, which shows that the watch moved with the
        // rename.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/zz/later")));
        QTRY_COMPARE(childNames(model, m), (QStringList{QStringLiteral("inside"), QStringLiteral("later")}));
        // Nothing else came or went.
        QTest::qWait(400);
        QCOMPARE(childNames(model, top),
                 (QStringList{QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("zz")}));
    }
};

QTEST_MAIN(FolderTreeModelTest)
#include "FolderTreeModelTest.moc"
