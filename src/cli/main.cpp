// kesta-cli: the command-line front end over KESTA's core.
#include "Command.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace cli {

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

static void printHelp(FILE* out) {
    std::fprintf(out, "usage: kesta-cli COMMAND [OPTIONS] [ARGS]\n\ncommands:\n");
    std::vector<cli::Command> sorted = cli::commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const cli::Command& a, const cli::Command& b) { return qstrcmp(a.name, b.name) < 0; });
    for (const auto& c : sorted) {
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    }
    std::fprintf(out, "\nRun 'kesta-cli COMMAND --help' for a command's options.\n");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("KESTA");
    QCoreApplication::setOrganizationName("Marvek");

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr, "kesta-cli: missing command (try --help)\n");
        return cli::kExitUsage;
    }
    const QString name = args.takeFirst();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return cli::kExitOk;
    }
    for (const auto& c : cli::commands()) {
        if (name == QLatin1String(c.name)) {
            return c.run(args);
        }
    }
    std::fprintf(stderr, "kesta-cli: unknown command '%s' (try --help)\n", name.toLocal8Bit().constData());
    return cli::kExitUsage;
}
