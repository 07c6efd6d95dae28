// The replay-folder watcher on real temporary folders.
#include "DirChange.h"
#include "SmtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using testing_autosave::ensureApplication;
using testing_autosave::waitUntil;

namespace {

// True only if the open succeeds and every byte is written. The default WriteOnly truncates, and
// Append adds to the end.
bool writeFile(const QString& path, const QByteArray& bytes,
               QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// Lets any call that is on its way arrive.
void settle(int ms = 300) {
    // The sleep lets the watcher's thread hand a call over, and processEvents then runs any queued
    // calls on this thread.
    QThread::msleep(ms);
    QCoreApplication::processEvents();
}

class DirChangeTest : public ::testing::Test {
protected:
    // The application object is made first because the watcher's calls arrive as queued events.
    // "outside" is a sibling of the watched folder, so a rename between them moves a file across
    // the folder's edge.
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(m_tmp.isValid());
        m_folder = m_tmp.filePath("replay");
        m_outside = m_tmp.filePath("outside");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QDir().mkpath(m_outside));
    }
    QString in(const QString& name) const { return QDir(m_folder).filePath(name); }
    QString out(const QString& name) const { return QDir(m_outside).filePath(name); }

    QTemporaryDir m_tmp;
    QString m_folder;
    QString m_outside;
};

// prepare runs before the watcher starts, so its changes must give no call; only change is
// expected to give one.
struct ChangeCase {
    const char* what;
    std::function<bool(const QString& folder, const QString& outside)> prepare;
    std::function<bool(const QString& folder, const QString& outside)> change;
};

const auto nothing = [](const QString&, const QString&) { return true; };

// Eight kinds of change, each of which must give at least one call: new, written, renamed and
// deleted files, new and removed subfolders, and files moved in and out.
const ChangeCase kChanges[] = {
    {"new file", nothing, [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "x"); }},
    {"write to a file", [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "x"); },
     [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "more", QIODevice::Append); }},
    {"rename a file", [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "x"); },
     [](const QString& f, const QString&) { return QFile::rename(f + "/a.w3g", f + "/b.w3g"); }},
    {"delete a file", [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "x"); },
     [](const QString& f, const QString&) { return QFile::remove(f + "/a.w3g"); }},
    {"new subfolder", nothing, [](const QString& f, const QString&) { return QDir().mkdir(f + "/bnet"); }},
    {"removed subfolder", [](const QString& f, const QString&) { return QDir().mkdir(f + "/bnet"); },
     [](const QString& f, const QString&) { return QDir().rmdir(f + "/bnet"); }},
    {"moved in", [](const QString&, const QString& o) { return writeFile(o + "/a.w3g", "x"); },
     [](const QString& f, const QString& o) { return QFile::rename(o + "/a.w3g", f + "/LastReplay.w3g"); }},
    {"moved out", [](const QString& f, const QString&) { return writeFile(f + "/a.w3g", "x"); },
     [](const QString& f, const QString& o) { return QFile::rename(f + "/a.w3g", o + "/a.w3g"); }},
};

TEST_F(DirChangeTest, EachKindOfChangeGivesACall) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.what);
        // Each case has its own temporary folder, so leftovers from one case cannot trigger or
        // hide a call in the next.
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("replay");
        const QString outside = tmp.filePath("outside");
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
        ASSERT_TRUE(c.prepare(folder, outside));

        TDirChange watcher(folder);
        int calls = 0;
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
        ASSERT_TRUE(watcher.start());
        // After a short wait, no call may have come from the start alone or from prepare.
        settle(50);
        EXPECT_EQ(calls, 0) << "a call without a change";

        ASSERT_TRUE(c.change(folder, outside));
        EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
        watcher.stop();
    }
}

TEST_F(DirChangeTest, ChangesInsideASubfolderGiveNoCall) {
    // Only the folder itself is watched, not what lies inside its subfolders.
    ASSERT_TRUE(QDir().mkdir(in("bnet")));
    TDirChange watcher(m_folder);
    int calls = 0;
    QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(writeFile(in("bnet/a.w3g"), "x"));
    settle();
    EXPECT_EQ(calls, 0);
    // The watcher still works for the folder itself.
    ASSERT_TRUE(writeFile(in("b.w3g"), "x"));
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
}

TEST_F(DirChangeTest, ABurstDuringASlowCallGivesExactlyOneMoreCall) {
    TDirChange watcher(m_folder);
    int calls = 0;
    // The first call makes 60 file changes and a new folder, then sleeps. All of them must fold
    // into one more call, not one call each.
    QObject::connect(&watcher, &TDirChange::dirChanged, [&] {
        ++calls;
        if (calls == 1) {
            // Many changes of every kind while the call runs, as the filing itself makes.
            for (int i = 0; i < 20; ++i) {
                const QString name = in(QString("burst%1.w3g").arg(i));
                writeFile(name, "x");
                writeFile(name, "y", QIODevice::Append);
                QFile::rename(name, name + ".moved");
            }
            QDir().mkdir(in("bnet"));
            QThread::msleep(200);
        }
    });
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(writeFile(in("LastReplay.w3g"), "x"));
    ASSERT_TRUE(waitUntil([&] { return calls >= 2; }));
    // The long settle gives any third call time to arrive before the count is checked.
    settle(500);
    EXPECT_EQ(calls, 2);
}

TEST_F(DirChangeTest, CallsNeverOverlap) {
    TDirChange watcher(m_folder);
    int depth = 0;
    int maxDepth = 0;
    int calls = 0;
    QObject::connect(&watcher, &TDirChange::dirChanged, [&] {
        // If a second call started inside the first, depth would reach 2.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++calls;
        // Runs the event loop inside the call: a second call must not start in here.
        waitUntil([] { return false; }, 100);
        --depth;
    });
    ASSERT_TRUE(watcher.start());
    // Five writes 30 ms apart, with events processed in between, give several changes while a call
    // may still be running.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writeFile(in(QString("f%1").arg(i)), "x"));
        QThread::msleep(30);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return calls >= 2; }));
    settle();
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(DirChangeTest, NoCallIsHandedOverAfterStop) {
    TDirChange watcher(m_folder);
    int calls = 0;
    QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(writeFile(in("LastReplay.w3g"), "x"));
    // The watcher has handed the call over by now, but the owning thread has not run it yet.
    QThread::msleep(200);
    // The call already handed over must be dropped by stop, and later writes must give none.
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    settle();
    ASSERT_TRUE(writeFile(in("later.w3g"), "x"));
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(DirChangeTest, StopEndsAWaitInProgress) {
    TDirChange watcher(m_folder);
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(watcher.isRunning());
    settle(50);
    watcher.stop(); // would hang here if the wait went on
    EXPECT_FALSE(watcher.isRunning());
    // A second stop on a stopped watcher must return without error.
    watcher.stop(); // twice is fine
}

TEST_F(DirChangeTest, StopFromInsideACall) {
    // Made on the heap so that the stop inside the call acts on the watcher itself; it is deleted
    // only after it has stopped.
    auto* watcher = new TDirChange(m_folder);
    int calls = 0;
    QObject::connect(watcher, &TDirChange::dirChanged, [&] {
        ++calls;
        writeFile(in("during.w3g"), "x"); // would give another call
        watcher->stop();
    });
    ASSERT_TRUE(watcher->start());
    ASSERT_TRUE(writeFile(in("LastReplay.w3g"), "x"));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    settle();
    // The write made inside the call gives no second call, because the same call stopped the
    // watcher.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watcher->isRunning());
    delete watcher;
}

TEST_F(DirChangeTest, DestroyingTheWatcherWithACallOnItsWay) {
    int calls = 0;
    {
        TDirChange watcher(m_folder);
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
        ASSERT_TRUE(watcher.start());
        ASSERT_TRUE(writeFile(in("LastReplay.w3g"), "x"));
        // The scope ends with a call on its way; the destructor must drop it.
        QThread::msleep(200);
    }
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(DirChangeTest, AnUnwatchableFolderGivesNoCallsAndNoError) {
    ASSERT_TRUE(writeFile(in("plain-file"), "x"));
    // Three folders that cannot be watched: a missing path, an empty string and a plain file.
    for (const QString& folder : {m_tmp.filePath("missing"), QString(), in("plain-file")}) {
        SCOPED_TRACE(folder.toStdString());
        TDirChange watcher(folder);
        int calls = 0;
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
        EXPECT_FALSE(watcher.start());
        EXPECT_FALSE(watcher.isRunning());
        if (!folder.isEmpty()) {
            // Making the missing folder later and writing into it must not revive a watcher whose
            // start failed; for the plain-file case the folder already exists from the first case.
            QDir().mkpath(m_tmp.filePath("missing"));
            writeFile(m_tmp.filePath("missing/LastReplay.w3g"), "x");
        }
        settle(100);
        EXPECT_EQ(calls, 0);
        // Stopping a watcher that never started must also be harmless.
        watcher.stop();
    }
}

// A folder removed and made again, or moved away and another put in its place: the watcher says
// it is gone, waits, says it is back, and then sees what happens in the new folder.
TEST_F(DirChangeTest, AFolderThatGoesAndComesBackIsWatchedAgain) {
    struct Case {
        const char* what;
        std::function<bool(const QString& folder, const QString& outside)> remove;
    };
    // Removing and moving away both make the folder gone; only the move leaves the old folder
    // around, where writes can still be made.
    const Case cases[] = {
        {"removed", [](const QString& f, const QString&) { return QDir(f).removeRecursively(); }},
        {"moved away", [](const QString& f, const QString& o) { return QDir().rename(f, o + "/moved"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("replay");
        const QString outside = tmp.filePath("outside");
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
        TDirChange watcher(folder);
        int gone = 0;
        int back = 0;
        int calls = 0;
        QObject::connect(&watcher, &TDirChange::folderGone, [&] { ++gone; });
        QObject::connect(&watcher, &TDirChange::folderBack, [&] { ++back; });
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] { ++calls; });
        ASSERT_TRUE(watcher.start());

        ASSERT_TRUE(c.remove(folder, outside));
        ASSERT_TRUE(waitUntil([&] { return gone == 1; }));
        EXPECT_EQ(back, 0);
        // Only in the moved-away case: writes into the old folder, now elsewhere, must give no
        // call.
        if (QDir(outside + "/moved").exists()) {
            // The folder that moved away is no longer watched.
            settle(100);
            const int before = calls;
            ASSERT_TRUE(writeFile(outside + "/moved/a.w3g", "x"));
            settle();
            EXPECT_EQ(calls, before);
        }

        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(waitUntil([&] { return back == 1; }));
        // Coming back gives one call of its own, because files may have appeared while the folder
        // was gone.
        ASSERT_TRUE(waitUntil([&] { return calls >= 1; })) << "one call when it is back";
        const int before = calls;
        ASSERT_TRUE(writeFile(folder + "/LastReplay.w3g", "x"));
        EXPECT_TRUE(waitUntil([&] { return calls > before; }));
        EXPECT_TRUE(watcher.isRunning());
        watcher.stop();
        // Through the whole case, the folder was reported gone only once.
        EXPECT_EQ(gone, 1);
    }
}

// A stop while the watcher waits for its folder to come back ends the wait at once.
TEST_F(DirChangeTest, StopWhileTheFolderIsGone) {
    TDirChange watcher(m_folder);
    int gone = 0;
    QObject::connect(&watcher, &TDirChange::folderGone, [&] { ++gone; });
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return gone == 1; }));
    // The watcher is now waiting for the folder to come back; stop must end that wait without the
    // folder ever returning.
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
}

} // namespace
