// kesta-cli start-up: a script that calls it once per replay pays this on every call. Times `--help`
// and `info` of a small replay, each started afresh, and reports the median of the runs.
#include "Bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 41;

// Milliseconds from start to exit of the program with the arguments, its output thrown away; -1 when
// it could not be started or failed.
double runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void report(const char* what, const std::vector<std::string>& args) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = runOnce(args);
        if (ms < 0) {
            std::printf("kesta-cli %s: FAILED TO RUN\n", what);
            return;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "kesta-cli %s start to exit: median %.1f ms, fastest %.1f ms over %d runs (target <= 15 ms)\n", what,
        times[times.size() / 2], times.front(), kRuns);
}

void startup() {
    const std::string cli = KESTA_CLI_PATH;
    report("--help", {cli, "--help"});
    report("info (small replay)", {cli, "info", bench::corpusDir() + "/replays/w3bigdata__altqq_hadzu.w3g"});
}

} // namespace

KESTA_BENCH("cli-startup", startup);
