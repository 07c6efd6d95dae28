// kesta-cli: the command-line front end over KESTA's core.
#include "CliParts.h"
#include "Command.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {

// The registry is a function-local static, so it exists before any KESTA_CLI_COMMAND initializer
// in another file calls registerCommand, whatever order the files are initialized in.
static std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

bool registerCommand(const Command& command) {
    registry().push_back(command);
    return true;
}

const std::vector<Command>& commands() {
    return registry();
}

int usageError(const char* command, const QString& message) {
    std::fprintf(stderr, "kesta-cli %s: %s\n", command, message.toLocal8Bit().constData());
    return kExitUsage;
}

} // namespace cli

// Lists the registered commands together with the entries of cli::kParts that are not registered
// here, sorted by name, with each name padded to ten columns.
static void printHelp(FILE* out) {
    std::fprintf(out, "usage: kesta-cli COMMAND [OPTIONS] [ARGS]\n\ncommands:\n");
    std::vector<cli::Part> sorted;
    for (const auto& c : cli::commands()) {
        sorted.push_back({c.name, c.summary});
    }
    for (const cli::Part& part : cli::kParts) {
        const bool here = std::any_of(sorted.begin(), sorted.end(), [&](const cli::Part& p) {
            return std::strcmp(p.name, part.name) == 0;
        });
        if (!here) {
            sorted.push_back(part);
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const cli::Part& a, const cli::Part& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : sorted) {
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    }
    std::fprintf(out, "\nRun 'kesta-cli COMMAND --help' for a command's options.\n");
}

// The folder this program runs from.
static std::string programFolder() {
    // readlink does not add a terminating null, so one byte is kept spare and the returned length
    // n is used instead.
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    std::string folder(path, size_t(n));
    // Keeps everything up to the last slash. For a path without a slash, rfind returns npos and
    // the whole path is kept.
    return folder.substr(0, folder.rfind('/'));
}

// A command of its own program (see CliParts.h) that this program does not hold: runs that program in
// this process's place with the same arguments. Returns only when it could not be run.
static int runPart(const char* name, char** argv) {
    // Looks first beside this program, then in KESTA_CLI_PART_SUBDIR one level up. For minimap run
    // from a folder F, that is F/kesta-cli-minimap, then
    // F/../KESTA_CLI_PART_SUBDIR/kesta-cli-minimap.
    const std::string folder = programFolder();
    std::string file = "kesta-cli-";
    file += name;
    std::string beside = folder;
    beside.append("/").append(file);
    std::string installed = folder;
    installed.append("/../" KESTA_CLI_PART_SUBDIR "/").append(file);
    for (const std::string& path : {beside, installed}) {
        ::execv(path.c_str(), argv);
        if (errno != ENOENT) {
            std::fprintf(stderr, "kesta-cli: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
            return cli::kExitFailed;
        }
    }
    std::fprintf(stderr, "kesta-cli: the command '%s' is not installed (%s)\n", name, file.c_str());
    return cli::kExitFailed;
}

int main(int argc, char** argv) {
    // Parts are dispatched before QCoreApplication is created, and only when no registered command
    // has the same name, so a command built into this program always wins.
    if (argc > 1) {
        const bool here =
            std::any_of(cli::commands().begin(), cli::commands().end(),
                        [&](const cli::Command& c) { return std::strcmp(c.name, argv[1]) == 0; });
        for (const cli::Part& part : cli::kParts) {
            if (!here && std::strcmp(part.name, argv[1]) == 0) {
                return runPart(part.name, argv);
            }
        }
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("KESTA");
    QCoreApplication::setOrganizationName("Marvek");

    // The arguments come from QCoreApplication, which has already decoded them, and the program
    // name is dropped.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr, "kesta-cli: missing command (try --help)\n");
        return cli::kExitUsage;
    }
    // The first argument names the command, and the rest are passed to it.
    const QString name = args.takeFirst();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return cli::kExitOk;
    }
    for (const auto& c : cli::commands()) {
        if (name == QLatin1String(c.name)) {
            // The command's own exit status becomes the program's exit status.
            return c.run(args);
        }
    }
    std::fprintf(stderr, "kesta-cli: unknown command '%s' (try --help)\n", name.toLocal8Bit().constData());
    return cli::kExitUsage;
}
