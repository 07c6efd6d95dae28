// kesta-cli subcommands register themselves here; main() dispatches on the first argument.
#pragma once

#include <QStringList>
#include <functional>

namespace cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Command {
    const char* name;
    const char* summary; // one line for `kesta-cli --help`
    // args: the arguments after the command name. Returns the exit status.
    std::function<int(const QStringList& args)> run;
};

// Registers a command at static-initialisation time; returns true so it can seed a static.
bool registerCommand(const Command& command);
const std::vector<Command>& commands();

// Prints "kesta-cli <command>: <message>" on stderr and returns kExitUsage.
int usageError(const char* command, const QString& message);

} // namespace cli

#define KESTA_CLI_CONCAT2(a, b) a##b
#define KESTA_CLI_CONCAT(a, b) KESTA_CLI_CONCAT2(a, b)
#define KESTA_CLI_COMMAND(name, summary, fn)                                                                 \
    static const bool KESTA_CLI_CONCAT(kestaCliRegistered_, __LINE__) =                                      \
        cli::registerCommand({name, summary, fn})
