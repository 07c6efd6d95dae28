/*
 * Keeps a process-wide list of benchmarks that KESTA_BENCH fills during static initialisation,
 * before main runs. main then creates the Qt application and runs the chosen entries in the order
 * they registered. bestSeconds times a callable with the steady clock and keeps its fastest run.
 */
#include "Bench.h"

#include <QCoreApplication>
#ifdef KESTA_BENCH_GUI
#include <QApplication>
#endif
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// A function-local static is built on first use, so registrations from other files' static
// initialisers always find the vector constructed, whatever the order files initialise in.
static std::vector<Benchmark>& registry() {
    static std::vector<Benchmark> list;
    return list;
}

// Returns true only so the macro has a value to initialise its static bool with.
bool registerBenchmark(const Benchmark& b) {
    registry().push_back(b);
    return true;
}

std::string corpusDir() {
    const char* env = std::getenv("KESTA_CORPUS");
    return env && *env ? env : KESTA_CORPUS_DIR;
}

double bestSeconds(const std::function<void()>& fn, int repeats) {
    // Starts far above any real time so the first run replaces it; with repeats of zero or less
    // the loop never runs and 1e30 is returned.
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}

} // namespace bench

// Runs every benchmark, or those whose names are given.
int main(int argc, char** argv) {
#ifdef KESTA_BENCH_GUI
    // The window benchmarks run on the offscreen platform: no display is needed or used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    for (const auto& b : bench::registry()) {
        // With no arguments every benchmark is wanted; otherwise any exact name match selects it,
        // and a name given twice still runs it once.
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) {
            wanted = wanted || std::strcmp(argv[i], b.name) == 0;
        }
        if (wanted) {
            std::printf("== %s\n", b.name);
            b.run();
            std::fflush(stdout);
        }
    }
    return 0;
}
