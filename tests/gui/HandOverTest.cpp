// Opening a replay from outside: what a start's arguments ask for, the window opening a file, and the
// hand-over from a later start to the running program, with real KESTA processes.
#include "ReplayListModel.h"
#include "SingleInstance.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

QString kesta() {
    return QStringLiteral(KESTA_PATH);
}

// Starts KESTA with arguments; the process is not waited for.
std::unique_ptr<QProcess> startKesta(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(kesta(), arguments);
    return process;
}

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // The hand-over socket lives in XDG_RUNTIME_DIR: one of the test's own.
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void startArguments() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString file = env.addCorpusReplay(QStringLiteral("deerchao__1.18-ladder.w3g"));
        QVERIFY(!file.isEmpty());
        const struct {
            QStringList arguments;
            QStringList files;
            bool minimised;
        } cases[] = {
            {{}, {}, false},
            {{QStringLiteral("--minimized")}, {}, true},
            {{QStringLiteral("1")}, {}, true}, // any argument that is no file
            {{file}, {file}, false},
            {{QStringLiteral("--minimized"), file}, {file}, false},
            {{env.root() + QStringLiteral("/missing.w3g")}, {}, true},
            {{env.replayFolder()}, {}, true}, // a folder is no file
        };
        for (const auto& c : cases) {
            const StartRequest request = parseStartArguments(c.arguments);
            QCOMPARE(request.files, c.files);
            QCOMPARE(request.minimised, c.minimised);
        }
        // A relative path is made absolute.
        QVERIFY(QDir::setCurrent(QFileInfo(file).path()));
        QCOMPARE(parseStartArguments({QFileInfo(file).fileName()}).files, QStringList{file});
    }

    // A file outside the replay folder: the tree and the list open on its folder, the file selected
    // and its summary shown.
    void openFileOutsideTheTree() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString other = QFileInfo(env.root()).canonicalFilePath() + QStringLiteral("/Downloads");
        QFile source(uitest::corpusDir() + QStringLiteral("/replays/deerchao__1.18-ladder.w3g"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        QVERIFY(QDir().mkpath(other));
        const QString file = env.addFile(QStringLiteral("game.w3g"), bytes, other);
        QVERIFY(!env.addFile(QStringLiteral("another.w3g"), bytes, other).isEmpty());

        TFormMain w;
        w.show();
        QCOMPARE(w.treeRoot(), env.replayFolder());
        w.openReplayFile(file);
        QCOMPARE(TFormMainTest::currentReplayPath(w), file);
        QCOMPARE(w.GetSelectedPaths(), QStringList{file});
        QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);
        QVERIFY(TFormMainTest::PlayerView(w)->rowCount() > 0);
        QCOMPARE(w.treeRoot(), other);
        QVERIFY(w.isVisible());

        // A file in a folder below the tree's root keeps the root and opens that folder.
        QVERIFY(QDir().mkpath(other + QStringLiteral("/older")));
        const QString deeper =
            env.addFile(QStringLiteral("deeper.w3g"), bytes, other + QStringLiteral("/older"));
        w.openReplayFile(deeper);
        QCOMPARE(w.treeRoot(), other);
        QCOMPARE(TFormMainTest::currentReplayPath(w), deeper);
        QCOMPARE(TFormMainTest::listModel(w)->folder(), other + QStringLiteral("/older"));

        // Not a file: nothing changes.
        w.openReplayFile(other + QStringLiteral("/missing.w3g"));
        QCOMPARE(TFormMainTest::currentReplayPath(w), deeper);
    }

    // The window in this process runs the program; a real later start hands its file over and ends.
    void laterStartHandsItsFileOver() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString file = env.addCorpusReplay(QStringLiteral("deerchao__1.18-ladder.w3g"));
        SingleInstance instance;
        QVERIFY(instance.listen());
        TFormMain w;
        w.acceptHandOvers(instance);
        w.showAtStart(true);

        auto later = startKesta({file});
        // The later start waits for the answer, which this process gives from its event loop.
        QTRY_VERIFY_WITH_TIMEOUT(later->state() == QProcess::NotRunning, 60000);
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE(TFormMainTest::currentReplayPath(w), file);
        QCOMPARE(w.GetSelectedPaths(), QStringList{file});
        QVERIFY(TFormMainTest::MainView(w)->rowCount() > 0);
        QVERIFY(w.isVisible());

        // A start without a file brings the window to the front and ends too.
        w.hide();
        auto plain = startKesta({});
        QTRY_VERIFY_WITH_TIMEOUT(plain->state() == QProcess::NotRunning, 60000);
        QCOMPARE(plain->exitCode(), 0);
        QTRY_VERIFY(w.isVisible());
    }

    // Two real programs: the first keeps running, the later ones end at once.
    void twoRealPrograms() {
        uitest::Env env;
        QVERIFY(env.ok());
        const QString first = env.addCorpusReplay(QStringLiteral("deerchao__1.18-ladder.w3g"));
        const QString second = env.addFile(QStringLiteral("copy.w3g"), QByteArray("not a replay"));
        QVERIFY(!SingleInstance::running());

        auto running = startKesta({first});
        QTRY_VERIFY_WITH_TIMEOUT(SingleInstance::running(), 60000);
        for (const QStringList& arguments :
             {QStringList{second}, QStringList{QStringLiteral("--minimized")}}) {
            auto later = startKesta(arguments);
            QVERIFY(later->waitForFinished(60000));
            QCOMPARE(later->exitCode(), 0);
            QCOMPARE(running->state(), QProcess::Running);
        }
        // The running one still takes hand-overs.
        QVERIFY(SingleInstance::handOver({first}));

        running->terminate();
        QVERIFY(running->waitForFinished(30000));
        QTRY_VERIFY(!SingleInstance::running());
        // After it ended (its socket file may be left behind), a new start listens again.
        SingleInstance next;
        QVERIFY(next.listen());
        QVERIFY(SingleInstance::running());
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_MAIN(HandOverTest)
#include "HandOverTest.moc"
