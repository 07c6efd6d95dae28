// The replay library at scale: a library of hard links to the corpus replays (10,000 by default,
// KESTA_BENCH_LIBRARY to change) in a temporary folder. Cold index against the single-thread parse
// throughput, quick facts of every file, the open of an unchanged library, search times, and the
// longest stall of the main thread's event loop while the index runs on its worker thread.
#include "BackgroundScan.h"
#include "Bench.h"
#include "Catalogue.h"
#include "Query.h"
#include "ReplayFacts.h"
#include "ReplayListModel.h"
#include "Wc3Info.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double seconds(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

void runLibraryBench() {
    const int wanted = qEnvironmentVariableIntValue("KESTA_BENCH_LIBRARY") > 0
                           ? qEnvironmentVariableIntValue("KESTA_BENCH_LIBRARY")
                           : 10000;
    const QString corpus = QString::fromStdString(bench::corpusDir()) + "/replays";
    const QStringList names = QDir(corpus).entryList(QDir::Files, QDir::Name);
    QTemporaryDir dir(QDir::tempPath() + "/kesta-library-bench-XXXXXX");
    const QString folder = dir.filePath("replays");
    // 100 files per folder, as players' archives are split by month or by filing.
    for (int i = 0; i < wanted; ++i) {
        const QString sub = folder + QStringLiteral("/%1").arg(i / 100, 3, 10, QLatin1Char('0'));
        if (i % 100 == 0) {
            QDir().mkpath(sub);
        }
        const QString& name = names[i % names.size()];
        const QString link = sub + QStringLiteral("/%1_%2").arg(i).arg(name);
        if (::link(QFile::encodeName(corpus + "/" + name).constData(), QFile::encodeName(link).constData()) !=
            0) {
            std::printf("cannot make hard links in %s\n", QFile::encodeName(dir.path()).constData());
            return;
        }
    }

    // Single-thread parse throughput over the corpus, from memory (as the replay benchmark reads).
    std::vector<QByteArray> files;
    for (const QString& n : names) {
        QFile f(corpus + "/" + n);
        if (f.open(QIODevice::ReadOnly)) {
            files.push_back(f.readAll());
        }
    }
    const double parseSeconds = bench::bestSeconds(
        [&] {
            for (const QByteArray& b : files) {
                Wc3Info info(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size()));
            }
        },
        3);
    const double parseRate = static_cast<double>(files.size()) / parseSeconds;
    // The same parse on two threads at once, each over every file: what the machine gives a second
    // thread at all.
    const double pairSeconds = bench::bestSeconds(
        [&] {
            const auto parseAll = [&] {
                for (const QByteArray& b : files) {
                    Wc3Info info(reinterpret_cast<const uint8_t*>(b.constData()),
                                 static_cast<size_t>(b.size()));
                }
            };
            std::thread other(parseAll);
            parseAll();
            other.join();
        },
        3);
    const double pairRate = 2.0 * static_cast<double>(files.size()) / pairSeconds;
    // What the index does per file on one thread, from the page cache: the quick facts, the full
    // facts, and the content hash within the latter.
    const QStringList corpusPaths = [&] {
        QStringList paths;
        for (const QString& n : names) {
            paths << corpus + "/" + n;
        }
        return paths;
    }();
    const double quickSeconds = bench::bestSeconds(
        [&] {
            for (const QString& p : corpusPaths) {
                library::readQuickFacts(p, Settings{});
            }
        },
        3);
    const double fullSeconds = bench::bestSeconds(
        [&] {
            for (const QString& p : corpusPaths) {
                library::readFacts(p, Settings{});
            }
        },
        3);
    const double hashSeconds = bench::bestSeconds(
        [&] {
            for (const QByteArray& b : files) {
                library::contentHash(b);
            }
        },
        3);

    // Cold index on the worker thread, with a 10 ms timer on this thread measuring its longest gap.
    const QString database = dir.filePath("cache/library.sqlite");
    library::BackgroundScan scan(database);
    QEventLoop loop;
    QElapsedTimer clock, gap;
    double worstGap = 0, quickAt = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, seconds(gap));
        gap.restart();
    });
    int read = 0;
    // The window's list follows the scan's batches on this thread, as the main window does.
    library::ReplayListModel model;
    model.setScope(folder, true);
    model.sort(library::ReplayListModel::Date, Qt::DescendingOrder);
    QObject::connect(&scan, &library::BackgroundScan::rowsWritten,
                     [&](const QVector<library::ReplayFacts>& batch) { model.updateRows(batch); });
    QObject::connect(&scan, &library::BackgroundScan::progress, [&](int done, int) {
        if (quickAt == 0 && done >= wanted) {
            quickAt = seconds(clock);
        }
    });
    QObject::connect(&scan, &library::BackgroundScan::finished, [&](int, int r, int, bool) {
        read = r;
        loop.quit();
    });
    clock.start();
    gap.start();
    probe.start();
    scan.start({folder}, Settings{});
    loop.exec();
    probe.stop();
    const double coldSeconds = seconds(clock);
    const double indexRate = wanted / coldSeconds;

    // The quick facts listed: the rows as a list reads them once the quick pass is through.
    QElapsedTimer listClock;
    listClock.start();
    int listed = 0;
    {
        library::Catalogue c(database);
        listed = static_cast<int>(c.all().size());
    }
    const double listSeconds = seconds(listClock);

    const int modelRows = model.rowCount();

    // The open of an unchanged library: open, look for changes, list every row (into the model).
    std::vector<double> opens;
    QVector<library::ReplayFacts> rows;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        library::Catalogue c(database);
        library::ScanOptions o;
        o.folders = {folder};
        const library::ScanResult r = library::scan(c, o);
        rows = c.all();
        library::ReplayListModel shown;
        shown.sort(library::ReplayListModel::Date, Qt::DescendingOrder);
        shown.setScope(folder, true);
        shown.setRows(rows);
        opens.push_back(seconds(t));
        if (r.read != 0 || r.completed != 0) {
            std::printf("unexpected: the unchanged library read %d files\n", r.read + r.completed);
        }
    }
    std::sort(opens.begin(), opens.end());

    const QStringList queries = {
        "twistedmeadows",    "player:sheik", "vs:Moon",          "player:Happy vs:Thorzain",
        "race:ne",           "race:random",  "map:echo",         "hero:\"far seer\"",
        "hero:lich race:ud", "type:1v1",     "type:2v2",         "matchup:HUvOR",
        "matchup:NEvUD",     "version:1.32", "after:2020-01-01", "before:2030 length:>20m",
        "length:<10m",       "gg",           "\"need to pee\"",  "player:x vs:y map:z hero:w"};
    std::vector<double> searches;
    size_t hits = 0;
    for (const QString& q : queries) {
        QElapsedTimer t;
        t.start();
        hits += static_cast<size_t>(library::search(rows, q, true).size());
        searches.push_back(seconds(t));
    }
    std::sort(searches.begin(), searches.end());

    std::printf("library: %d hard links to %zu corpus replays, %d read, %d rows listed\n", wanted,
                files.size(), read, listed);
    std::printf(
        "single-thread parse: %.0f replays/s; cold index (%d threads, quick facts first, SQLite): %.2f s, "
        "%.0f replays/s, %.2fx the single-thread parse (target >= 1.7x)\n",
        parseRate, QThread::idealThreadCount(), coldSeconds, indexRate, indexRate / parseRate);
    const double perParse = parseSeconds / static_cast<double>(files.size()) * 1e3;
    const double perQuick = quickSeconds / static_cast<double>(corpusPaths.size()) * 1e3;
    const double perFull = fullSeconds / static_cast<double>(corpusPaths.size()) * 1e3;
    const double perHash = hashSeconds / static_cast<double>(files.size()) * 1e3;
    std::printf("  one thread, per file: parse %.3f ms; index %.3f ms = quick facts %.3f + full facts %.3f "
                "(content hash %.3f); two such threads at best %.2fx the parse\n",
                perParse, perQuick + perFull, perQuick, perFull, perHash,
                2 * perParse / (perQuick + perFull));
    std::printf("  two threads parsing at once: %.2fx the single-thread parse\n", pairRate / parseRate);
    std::printf("quick facts of all %d written after %.2f s, listed in %.3f s more (target <= 3 s)\n", wanted,
                quickAt, listSeconds);
    std::printf(
        "open of the unchanged library (stat every file, list every row): median %.3f s of 5 (%.3f to %.3f; "
        "target <= 0.5 s)\n",
        opens[opens.size() / 2], opens.front(), opens.back());
    std::printf(
        "search, duplicates hidden: median %.1f ms of %lld queries (%.1f to %.1f ms; target <= 50 ms), "
        "%zu hits\n",
        searches[searches.size() / 2] * 1e3, static_cast<long long>(queries.size()), searches.front() * 1e3,
        searches.back() * 1e3, hits);
    std::printf("longest main-thread stall during the cold index, the list following every batch: %.0f ms "
                "(target <= 100 ms); %d rows in the list\n",
                worstGap * 1e3, modelRows);
}

} // namespace

KESTA_BENCH("library", runLibraryBench);
