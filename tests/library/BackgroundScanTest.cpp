// The scan on its worker thread: progress and the end reach the owner's thread as signals, and a
// request during a scan gives one more scan after it.
#include "BackgroundScan.h"
#include "LibraryTestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Ends {
    QVector<int> reads;
    QVector<bool> cancelled;
    int progressCalls = 0;
    bool onOwnerThread = true;
};

// Runs the event loop until count scans ended or 60 s passed.
bool waitForEnds(const Ends& ends, int count) {
    QElapsedTimer t;
    t.start();
    while (ends.reads.size() < count && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return ends.reads.size() >= count;
}

} // namespace

TEST(BackgroundScan, SignalsOnTheOwnersThreadAndOneMoreScanAfterARequest) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    librarytest::Library lib;
    const int files = static_cast<int>(librarytest::smallLibrary().size()) + 1;

    library::BackgroundScan scan(lib.database);
    Ends ends;
    QObject::connect(&scan, &library::BackgroundScan::progress, [&](int, int) {
        ++ends.progressCalls;
        ends.onOwnerThread = ends.onOwnerThread && QThread::currentThread() == app.thread();
    });
    QObject::connect(&scan, &library::BackgroundScan::finished, [&](int, int read, int, bool cancelled) {
        ends.reads << read;
        ends.cancelled << cancelled;
    });
    scan.start({lib.folder}, Settings{});
    EXPECT_TRUE(scan.isRunning());
    // A file arrives while the first scan runs: asked for twice, scanned once more.
    ASSERT_TRUE(QFile::copy(librarytest::corpusReplay("w3gjs__standard.w3g"), lib.folder + "/arrived.w3g"));
    scan.start({lib.folder}, Settings{});
    scan.start({lib.folder}, Settings{});
    ASSERT_TRUE(waitForEnds(ends, 2));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(ends.reads.size(), 2);
    EXPECT_FALSE(scan.isRunning());
    EXPECT_EQ(ends.reads[0] + ends.reads[1], files + 1); // every file read once
    EXPECT_EQ(ends.cancelled, (QVector<bool>{false, false}));
    EXPECT_GE(ends.progressCalls, 2);
    EXPECT_TRUE(ends.onOwnerThread);
    library::Catalogue catalogue(lib.database);
    EXPECT_EQ(catalogue.count(), files + 1);

    // A cancel stops the scan; the destructor waits for it.
    {
        library::BackgroundScan another(lib.dir.filePath("other/library.sqlite"));
        another.start({lib.folder}, Settings{});
        another.cancel();
    }
    library::Catalogue other(lib.dir.filePath("other/library.sqlite"));
    EXPECT_LT(other.count(), files + 1);
}
