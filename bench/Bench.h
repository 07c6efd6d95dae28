// kesta_bench: each benchmark registers itself with KESTA_BENCH in its own bench/*.cpp file.
#pragma once

#include <functional>
#include <string>

namespace bench {

struct Benchmark {
    const char* name;
    std::function<void()> run; // prints its own results
};

bool registerBenchmark(const Benchmark& b);
// The folder of the shared corpus (KESTA_CORPUS, else the configured default).
std::string corpusDir();
// Seconds of wall-clock time of fn, best of `repeats` runs.
double bestSeconds(const std::function<void()>& fn, int repeats = 3);

} // namespace bench

#define KESTA_BENCH_CONCAT2(a, b) a##b
#define KESTA_BENCH_CONCAT(a, b) KESTA_BENCH_CONCAT2(a, b)
#define KESTA_BENCH(name, fn)                                                                                \
    static const bool KESTA_BENCH_CONCAT(kestaBenchRegistered_, __LINE__) =                                  \
        bench::registerBenchmark({name, fn})
