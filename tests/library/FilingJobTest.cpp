// Filing many replays on a worker thread: outcomes in list order on the owner's thread, the catalogue
// following every move, a cancel that leaves each file filed or untouched, and the dry run's names.
#include "FilingJob.h"
#include "LibraryTestUtil.h"
#include "Naming.h"
#include "naming/NamingTestUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct App {
    int argc = 1;
    char name[5] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
};

// Runs the event loop until done() or 60 s passed.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The catalogue's paths and the replay files on disk below folder, as sets.
QSet<QString> cataloguePaths(const library::Catalogue& c) {
    QSet<QString> paths;
    for (const library::ReplayFacts& f : c.all()) {
        paths.insert(f.path);
    }
    return paths;
}

QSet<QString> diskPaths(const QString& folder) {
    const QStringList files = library::listLibraryFiles({folder});
    return QSet<QString>(files.begin(), files.end());
}

// Every file below folder, hidden ones too (interrupted copies would show here).
QStringList everyFile(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

// count hard links (copies where links cannot be made) of the corpus replays of the small library in
// folder, as dl<i>_<name>; returns their paths.
QStringList linkReplays(const QString& folder, int count) {
    QDir().mkpath(folder);
    QStringList paths;
    const QStringList& names = librarytest::smallLibrary();
    for (int i = 0; i < count; ++i) {
        const QString& name = names[i % names.size()];
        const QString to = folder + QStringLiteral("/dl%1_%2").arg(i).arg(name);
        const QString from = librarytest::corpusReplay(name);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to)) {
            return {};
        }
        paths << to;
    }
    return paths;
}

struct JobRun {
    QVector<library::FilingOutcome> outcomes;
    int filed = -1;
    int done = -1;
    bool cancelled = false;
    bool ended = false;
    bool onOwnerThread = true;
    int lastProgress = -1;
};

void watch(library::FilingJob& job, JobRun& run) {
    QObject::connect(&job, &library::FilingJob::filesDone,
                     [&run](const QVector<library::FilingOutcome>& batch) {
                         run.outcomes += batch;
                         run.onOwnerThread = run.onOwnerThread && QThread::currentThread() == qApp->thread();
                     });
    QObject::connect(&job, &library::FilingJob::progress,
                     [&run](int done, int, const QString&) { run.lastProgress = done; });
    QObject::connect(&job, &library::FilingJob::finished, [&run](int filed, int done, bool cancelled) {
        run.filed = filed;
        run.done = done;
        run.cancelled = cancelled;
        run.ended = true;
    });
}

} // namespace

TEST(FilingJob, FilesInListOrderAndTheCatalogueFollowsEveryMove) {
    App app;
    librarytest::Library lib;
    const QString replayFolder = lib.folder;
    // Two catalogued replays of the library, one replay from a downloads folder outside it (no row
    // yet), and the library's broken file.
    const QString catalogued1 = lib.path("w3gjs__twistedmeadows.w3g");
    const QString catalogued2 = lib.path("w3gjs__standard_130.w3g");
    const QStringList downloaded = linkReplays(lib.dir.filePath("downloads"), 1);
    ASSERT_EQ(downloaded.size(), 1);
    const QString broken = lib.folder + "/broken.w3g";
    library::Catalogue catalogue(lib.database);
    lib.scan(catalogue);
    const library::ReplayFacts before = catalogue.find(catalogued1);
    ASSERT_TRUE(before.valid);

    library::FilingJob job(lib.database);
    JobRun run;
    watch(job, run);
    const QStringList paths = {catalogued1, broken, downloaded[0], catalogued2};
    ASSERT_TRUE(job.start(paths, namingtest::defaultTemplates(), replayFolder));
    EXPECT_FALSE(job.start(paths, namingtest::defaultTemplates(), replayFolder)); // one run at a time
    ASSERT_TRUE(waitFor([&] { return run.ended; }));
    EXPECT_FALSE(job.isRunning());
    EXPECT_TRUE(run.onOwnerThread);
    EXPECT_EQ(run.filed, 3);
    EXPECT_EQ(run.done, 4);
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.lastProgress, 4);
    ASSERT_EQ(run.outcomes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.outcomes[i].path, paths[i]);
    }
    EXPECT_EQ(job.outcomes().size(), 4);
    EXPECT_FALSE(run.outcomes[1].filed());
    EXPECT_FALSE(run.outcomes[1].reason.isEmpty());
    EXPECT_TRUE(QFile::exists(broken));

    // The moved row kept its facts at the new place; the downloaded replay got a row of its own.
    const QString moved = replayFolder + "/" + run.outcomes[0].result;
    EXPECT_TRUE(QFile::exists(moved));
    const library::ReplayFacts after = catalogue.find(moved);
    EXPECT_EQ(after.gameName, before.gameName);
    EXPECT_EQ(after.hash, before.hash);
    EXPECT_TRUE(catalogue.find(catalogued1).path.isEmpty());
    const library::ReplayFacts arrived = catalogue.find(replayFolder + "/" + run.outcomes[2].result);
    EXPECT_TRUE(arrived.valid);
    EXPECT_TRUE(arrived.fullRead);
    EXPECT_EQ(cataloguePaths(catalogue), diskPaths(replayFolder));

    // The catalogue agrees with the disk so well that a scan finds nothing to read.
    const library::ScanResult rescan = lib.scan(catalogue);
    EXPECT_EQ(rescan.read, 0);
    EXPECT_EQ(rescan.removed, 0);
}

TEST(FilingJob, ACancelLeavesEachFileFiledOrUntouchedAndTheCatalogueAgrees) {
    App app;
    QTemporaryDir dir;
    const QString replayFolder = dir.filePath("replay");
    const QString database = dir.filePath("cache/library.sqlite");
    const QStringList paths = linkReplays(replayFolder, 100);
    ASSERT_EQ(paths.size(), 100);
    QHash<QString, QByteArray> bytes;
    for (const QString& p : paths) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes.insert(p, f.readAll());
    }
    library::Catalogue catalogue(database);
    library::ScanOptions o;
    o.folders = {replayFolder};
    o.threads = 2;
    library::scan(catalogue, o);
    ASSERT_EQ(catalogue.count(), 100);

    library::FilingJob job(database);
    JobRun run;
    watch(job, run);
    // Cancelled from the owner's thread once a few files are through, as the dialog's Cancel does.
    QObject::connect(&job, &library::FilingJob::progress, &job, [&job](int done, int, const QString&) {
        if (done >= 10) {
            job.cancel();
        }
    });
    ASSERT_TRUE(job.start(paths, namingtest::defaultTemplates(), replayFolder));
    ASSERT_TRUE(waitFor([&] { return run.ended; }));
    EXPECT_TRUE(run.cancelled);
    EXPECT_GE(run.done, 10);
    EXPECT_LT(run.done, 100);
    EXPECT_EQ(run.outcomes.size(), run.done);

    // Every file either stands where it stood, untouched, or was filed whole; nothing else is there.
    int filed = 0;
    QSet<QString> expected;
    for (int i = 0; i < paths.size(); ++i) {
        const bool tried = i < run.outcomes.size();
        if (tried && run.outcomes[i].filed()) {
            ++filed;
            EXPECT_FALSE(QFile::exists(paths[i]));
            const QString target = replayFolder + "/" + run.outcomes[i].result;
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << target.toStdString();
            EXPECT_EQ(f.readAll(), bytes[paths[i]]);
            expected.insert(target);
        } else {
            QFile f(paths[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << paths[i].toStdString();
            EXPECT_EQ(f.readAll(), bytes[paths[i]]);
            expected.insert(paths[i]);
        }
    }
    EXPECT_EQ(filed, run.filed);
    EXPECT_GT(filed, 0);
    const QStringList left = everyFile(replayFolder);
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()), expected);
    EXPECT_EQ(cataloguePaths(catalogue), expected);
}

TEST(FilingJob, ADryRunMovesNothingAndGivesEachFileItsOwnName) {
    App app;
    QTemporaryDir dir;
    const QString replayFolder = dir.filePath("replay");
    QDir().mkpath(replayFolder);
    // Three copies of one game: the same template name, so three different places.
    const QString game = librarytest::corpusReplay("w3gjs__standard_130.w3g");
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("copy%1.w3g").arg(i));
        ASSERT_TRUE(QFile::copy(game, paths.last()));
    }
    library::FilingJob job({});
    JobRun run;
    watch(job, run);
    ASSERT_TRUE(job.start(paths, namingtest::defaultTemplates(), replayFolder, true));
    ASSERT_TRUE(waitFor([&] { return run.ended; }));
    ASSERT_EQ(run.outcomes.size(), 3);
    EXPECT_EQ(run.filed, 3);
    const QString first = run.outcomes[0].result;
    ASSERT_TRUE(first.endsWith(".w3g"));
    const QString stem = first.chopped(4);
    EXPECT_EQ(run.outcomes[1].result, stem + "~1.w3g");
    EXPECT_EQ(run.outcomes[2].result, stem + "~2.w3g");
    for (const QString& p : paths) {
        EXPECT_TRUE(QFile::exists(p));
    }
    EXPECT_TRUE(everyFile(replayFolder).isEmpty());
    EXPECT_TRUE(QDir(replayFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FilingJob, ARowBehindItsFileStaysBehindAfterTheMove) {
    App app;
    librarytest::Library lib;
    library::Catalogue catalogue(lib.database);
    lib.scan(catalogue);
    const QString path = lib.path("w3gjs__standard_130.w3g");
    qint64 size = 0;
    qint64 modified = 0;
    ASSERT_TRUE(library::fileStamp(path, size, modified));
    const auto touch = [](const QString& file, qint64 ms) {
        QFile f(file);
        return f.open(QIODevice::ReadWrite) &&
               f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime);
    };
    // Up to date before the move: the row takes the stamp the file has at its new place (a copy
    // across file systems may round it).
    const QString to = lib.folder + "/moved.w3g";
    ASSERT_TRUE(QFile::rename(path, to));
    ASSERT_TRUE(touch(to, modified + 5000));
    ASSERT_TRUE(library::followMove(catalogue, path, to, size, modified, Settings{}));
    EXPECT_EQ(catalogue.find(to).modified, modified + 5000);
    // Behind (the file had changed since the scan): the row keeps its old stamp, so that the next
    // scan reads the file again.
    const QString again = lib.folder + "/again.w3g";
    ASSERT_TRUE(QFile::rename(to, again));
    ASSERT_TRUE(touch(again, modified + 9000));
    ASSERT_TRUE(library::followMove(catalogue, to, again, size, modified + 7000, Settings{}));
    EXPECT_EQ(catalogue.find(again).modified, modified + 5000);
    library::ScanOptions o;
    o.folders = {lib.folder};
    EXPECT_EQ(library::scan(catalogue, o).read, 1);
}

TEST(CatalogueFollower, PutsTheFilesItIsGivenOnItsOwnThread) {
    App app;
    librarytest::Library lib;
    const QStringList arrived = linkReplays(lib.folder + "/custom/1v1", 2);
    ASSERT_EQ(arrived.size(), 2);
    library::CatalogueFollower follower(lib.database);
    QStringList added;
    bool onOwnerThread = true;
    QObject::connect(&follower, &library::CatalogueFollower::added, [&](const QString& path, bool written) {
        EXPECT_TRUE(written);
        added << path;
        onOwnerThread = onOwnerThread && QThread::currentThread() == qApp->thread();
    });
    follower.addFile(arrived[0], Settings{});
    follower.addFile(arrived[1], Settings{});
    ASSERT_TRUE(waitFor([&] { return added.size() == 2 && !follower.isBusy(); }));
    EXPECT_EQ(added, arrived);
    EXPECT_TRUE(onOwnerThread);
    library::Catalogue catalogue(lib.database);
    EXPECT_EQ(catalogue.count(), 2); // only what it was given: no scan of the folder
    for (const QString& p : arrived) {
        const library::ReplayFacts f = catalogue.find(p);
        EXPECT_TRUE(f.valid);
        EXPECT_TRUE(f.fullRead);
    }
}
