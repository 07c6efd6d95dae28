// Writes PNG pictures of the main window showing a real replay, its library list narrowed by a search
// and a first scan's progress, and of the About box, into the
// folder given as the argument, for review. Runs in a private world like the window tests, so the
// user's own settings are neither read nor written.
#include "AboutForm.h"
#include "BackgroundScan.h"
#include "Catalogue.h"
#include "LibraryBar.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTextStream>
#include <QTreeView>
#include <cstdio>

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool save(QWidget& widget, const QString& path) {
    const bool ok = widget.grab().save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesta_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KESTA"));
    QApplication::setOrganizationName(QStringLiteral("Marvek"));
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    uitest::Env env;
    const QStringList names = {QStringLiteral("deerchao__1.18-ladder.w3g"),
                               QStringLiteral("deerchao__1.21-ffa.w3g"),
                               QStringLiteral("w3gjs__observers.w3g"), QStringLiteral("w3gjs__reforged2.w3g"),
                               QStringLiteral("w3bigdata__test.w3g")};
    // The map of the last replay, below the install folder where the game keeps it, for its preview.
    const QString installFolder = QFileInfo(env.replayFolder()).path();
    const QString mapFolder = installFolder + QStringLiteral("/Maps/dz/sj");
    QDir().mkpath(mapFolder);
    QFile::copy(uitest::corpusDir() + QStringLiteral("/maps/w3gPlus__2_EchoIsles_stats.w3x"),
                mapFolder + QStringLiteral("/(2)EchoIsles.w3x"));
    QStringList paths;
    for (const QString& name : names) {
        paths << env.addCorpusReplay(name);
    }
    if (!env.ok() || paths.contains(QString())) {
        std::fprintf(stderr, "cannot set up the replay folder from the corpus at %s\n",
                     qPrintable(uitest::corpusDir()));
        return 1;
    }

    int failures = 0;
    {
        TFormMain w;
        w.showAtStart(false);
        if (!uitest::waitForFiles(w, static_cast<int>(paths.size()))) {
            std::fprintf(stderr, "the file list did not show the replays\n");
            return 1;
        }
        struct Shot {
            int replay;
            const char* file;
        };
        for (const Shot& shot : {Shot{0, "main-window.png"}, Shot{2, "main-window-observers.png"},
                                 Shot{4, "main-window-minimap.png"}}) {
            uitest::selectFiles(w, {paths[shot.replay]});
            TFormMainTest::PlayerView(w)->selectRow(0);
            settle(300);
            failures += save(w, out + QLatin1Char('/') + QLatin1String(shot.file)) ? 0 : 1;
        }
        // The library's columns narrowed by the search box, over the whole library.
        w.resize(1280, 720);
        if (auto* columns = w.findChild<QSplitter*>(QStringLiteral("Splitter2"))) {
            columns->setSizes({760, 520}); // room for the list's columns
        }
        TFormMainTest::libraryBar(w)->search()->setText(QStringLiteral("race:orc"));
        settle(300);
        failures += save(w, out + QStringLiteral("/main-window-search.png")) ? 0 : 1;
        TFormMainTest::libraryBar(w)->search()->clear();

        // A first scan of a larger library: its progress in the status bar while the list fills.
        QFile::remove(library::Catalogue::defaultPath());
        for (int i = 0; i < 150; ++i) {
            QFile::copy(paths[i % paths.size()],
                        env.replayFolder() + QStringLiteral("/copy%1.w3g").arg(i, 3, 10, QLatin1Char('0')));
        }
        bool taken = false;
        QObject::connect(TFormMainTest::scan(w), &library::BackgroundScan::progress, &w,
                         [&](int done, int total) {
                             if (taken || done * 3 < total || done >= total) {
                                 return;
                             }
                             taken = true;
                             QApplication::processEvents(); // the status bar places the progress
                             failures += save(w, out + QStringLiteral("/main-window-scan.png")) ? 0 : 1;
                         });
        w.ToolButton12Click();
        if (!uitest::waitForScan(w) || !taken) {
            std::fprintf(stderr, "no picture of the scan's progress\n");
            ++failures;
        }
    }
    {
        TFormAbout about;
        about.show();
        settle(200);
        failures += save(about, out + QStringLiteral("/about.png")) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
