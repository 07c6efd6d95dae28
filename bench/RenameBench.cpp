// The rename command at scale in the real main window (offscreen platform): 2,000 hard links to the
// corpus replays (KESTA_BENCH_RENAME to change) selected in the file list of a private world, a
// catalogue that a scan filled, and the command answered with OK. A 10 ms timer on the window's thread
// measures its longest stall from the click to the end of filing; also when the question came and how
// long filing took.
#include "Bench.h"
#include "Catalogue.h"
#include "Scan.h"
#include "Wc3Main.h"
#include "gui/UiTestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cstdio>
#include <unistd.h>

namespace {

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The private world of uitest::Env changes the process's environment; the benchmarks after this one
// see the one they started with.
class SavedEnvironment {
public:
    SavedEnvironment() {
        for (const char* name : kNames) {
            m_values.append(qgetenv(name));
            m_set.append(qEnvironmentVariableIsSet(name));
        }
    }
    ~SavedEnvironment() {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (m_set[i]) {
                qputenv(kNames[i], m_values[i]);
            } else {
                qunsetenv(kNames[i]);
            }
        }
        const QString config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                   ? qEnvironmentVariable("XDG_CONFIG_HOME")
                                   : QDir::homePath() + QStringLiteral("/.config");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

private:
    static constexpr std::array<const char*, 6> kNames = {
        "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "WINEPREFIX", "QT_QPA_PLATFORM"};
    QList<QByteArray> m_values;
    QList<bool> m_set;
};

// Runs the event loop until a second passes without a stall of more than 50 ms (the file list has
// taken in its files), at most 60 s.
void settle() {
    QElapsedTimer quiet, gap, limit;
    quiet.start();
    gap.start();
    limit.start();
    while (quiet.elapsed() < 1000 && limit.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (gap.elapsed() > 50) {
            quiet.restart();
        }
        gap.restart();
    }
}

// One rename of count replays in the window as it is: the folder tree watching the replay folder that
// filing empties and fills, the file list following each move.
void renameOnce(int count) {
    uitest::Env env;
    if (!env.ok()) {
        std::printf("no private world; skipped\n");
        return;
    }
    const QDir corpus(QString::fromStdString(bench::corpusDir()) + QStringLiteral("/replays"));
    const QStringList names = corpus.entryList({QStringLiteral("*.w3g")}, QDir::Files, QDir::Name);
    for (int i = 0; i < count && !names.isEmpty(); ++i) {
        const QString to = env.replayFolder() + QStringLiteral("/%1_%2").arg(i).arg(names[i % names.size()]);
        if (::link(QFile::encodeName(corpus.filePath(names[i % names.size()])).constData(),
                   QFile::encodeName(to).constData()) != 0) {
            std::printf("cannot make hard links in %s\n", QFile::encodeName(env.root()).constData());
            return;
        }
    }
    {
        library::Catalogue catalogue;
        library::ScanOptions o;
        o.folders = {env.replayFolder()};
        o.quickFirst = false;
        library::scan(catalogue, o);
    }

    TFormMain w;
    w.show();
    // Every file of the folder selected at once, as Ctrl+A or a Shift+click does.
    QTreeView* list = TFormMainTest::VirtualExplorerListview1(w);
    // A folder of thousands of files takes the list a while to take in on a busy machine.
    QElapsedTimer listing;
    listing.start();
    while (list->model()->rowCount(list->rootIndex()) != count && listing.elapsed() < 300000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!uitest::waitForFiles(w, count)) {
        std::printf("the file list did not show the %d files; skipped\n", count);
        return;
    }
    settle();
    list->selectAll();
    settle();
    if (w.GetSelectedPaths().size() != count) {
        std::printf("the file list did not select the %d files; skipped\n", count);
        return;
    }
    QElapsedTimer clock, gap;
    double worst = 0, worstAsking = 0, questionAt = -1, filingFrom = 0, worstEndedAt = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (ms(gap) > worst) {
            worst = ms(gap);
            worstEndedAt = ms(clock);
        }
        gap.restart();
    });
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        questionAt = ms(clock);
        worstAsking = std::max(worst, ms(gap));
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Ok)->click();
        }
        filingFrom = ms(clock);
    });
    clock.start();
    gap.start();
    probe.start();
    w.ToolButton1Click();
    while (TFormMainTest::RenameBusy(w) && clock.elapsed() < 900000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    probe.stop();
    const double filingSeconds = (ms(clock) - filingFrom) / 1e3;
    std::printf("%d selected:%s\n", count, qPrintable(w.statusText()));
    std::printf("  question shown after %.0f ms (longest stall until then %.0f ms); filing took %.2f s "
                "(%.0f replays/s)\n",
                questionAt, worstAsking, filingSeconds, count / filingSeconds);
    std::printf("  longest main-thread stall from the click to the end of filing: %.0f ms, ended %.2f s "
                "after the click "
                "(target <= 100 ms)\n",
                worst, worstEndedAt / 1e3);
}

void renameBench() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::printf("needs the widgets build; skipped\n");
        return;
    }
    const int count = qEnvironmentVariableIntValue("KESTA_BENCH_RENAME") > 0
                          ? qEnvironmentVariableIntValue("KESTA_BENCH_RENAME")
                          : 2000;
    SavedEnvironment saved;
    renameOnce(count);
}

} // namespace

KESTA_BENCH("rename", renameBench);
