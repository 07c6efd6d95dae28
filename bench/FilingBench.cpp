// Filing against parsing: 1,000 copies of the corpus replays filed below a temporary replay folder,
// compared with parsing the same copies alone. Filing parses each file, builds its name, creates the
// folders and moves it, so the ratio shows what the naming and the move add to the parse.
#include "Bench.h"
#include "Naming.h"
#include "naming/NamingTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kCopies = 1000;
constexpr int kRepeats = 5;

// The corpus replays that parse, by path.
QStringList validReplays() {
    const QDir dir(QString::fromStdString(bench::corpusDir()) + "/replays");
    QStringList valid;
    for (const QString& name : dir.entryList({"*.w3g"}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString())->valid) {
            valid << path;
        }
    }
    return valid;
}

// Fresh copies of the replays in folder, kCopies in all; returns their paths.
QStringList makeCopies(const QStringList& replays, const QString& folder) {
    QDir().mkpath(folder);
    QStringList copies;
    for (int i = 0; i < kCopies; ++i) {
        const QString to = folder + QString("/copy%1.w3g").arg(i);
        QFile::remove(to);
        QFile::copy(replays[i % replays.size()], to);
        copies << to;
    }
    return copies;
}

double seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void filingBench() {
    const QStringList replays = validReplays();
    QTemporaryDir tmp;
    if (replays.isEmpty() || !tmp.isValid()) {
        std::printf("no corpus replays or no temporary folder; skipped\n");
        return;
    }
    const Settings s = namingtest::defaultTemplates();
    const QString copiesFolder = tmp.filePath("downloads");

    // Parsing alone and filing, timed in alternation on fresh copies each round (the copying is not
    // timed), so that a busy moment of the machine falls on both alike; the ratio is the median.
    double parse = 1e30, file = 1e30;
    int parsed = 0, filed = 0;
    std::vector<double> ratios;
    for (int round = 0; round < kRepeats; ++round) {
        QStringList copies = makeCopies(replays, copiesFolder);
        parsed = 0;
        const double p = seconds([&] {
            for (const QString& path : copies) {
                parsed += std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString())->valid ? 1 : 0;
            }
        });
        const QString replayFolder = tmp.filePath(QString("replay%1").arg(round));
        QDir().mkpath(replayFolder);
        copies = makeCopies(replays, copiesFolder);
        filed = 0;
        const double f = seconds([&] {
            for (const QString& path : copies) {
                filed += naming::fileReplay(path, s, replayFolder) != naming::notFiled() ? 1 : 0;
            }
        });
        QDir(replayFolder).removeRecursively();
        parse = std::min(parse, p);
        file = std::min(file, f);
        ratios.push_back(f / p);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%d copies of %lld corpus replays\n", kCopies, static_cast<long long>(replays.size()));
    std::printf("parse only: %8.3f s (%d valid)\n", parse, parsed);
    std::printf("filing:     %8.3f s (%d filed)\n", file, filed);
    std::printf(
        "ratio filing/parse: %.3f, the median of %d alternating rounds (%.3f to %.3f; target <= 1.2)\n",
        ratios[ratios.size() / 2], kRepeats, ratios.front(), ratios.back());
}

} // namespace

KESTA_BENCH("filing", filingBench);
