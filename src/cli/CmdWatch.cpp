// kesta-cli watch [--replay-folder DIR]: the replay-folder watcher and the LastReplay auto-save
// without a window, one status line per filed replay, until SIGINT or SIGTERM.
#include "AutoSave.h"
#include "CliText.h"
#include "Command.h"
#include "DirChange.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void printHelp() {
    std::printf("usage: kesta-cli watch [--replay-folder DIR]\n\n"
                "Watches the replay folder and files each LastReplay.w3g the game writes (and mails it\n"
                "when forwarding is enabled in the settings), printing one status line per replay,\n"
                "until interrupted (SIGINT or SIGTERM).\n\n"
                "  --replay-folder DIR  watch DIR instead of the replay folder from the settings\n");
}

int runWatch(const QStringList& args) {
    QString folderOption;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return cli::kExitOk;
        }
        if (arg == "--replay-folder") {
            if (i + 1 >= args.size()) {
                return cli::usageError("watch", "--replay-folder needs a folder");
            }
            folderOption = args[++i];
        } else if (arg.startsWith("--replay-folder=")) {
            folderOption = arg.mid(int(sizeof("--replay-folder=")) - 1);
        } else {
            return cli::usageError("watch", QStringLiteral("unexpected argument '%1'").arg(arg));
        }
    }

    Settings settings;
    QString gateway;
    settings::readStore(settings, gateway);
    const QString folder = folderOption.isEmpty() ? settings::replayFolder(settings) : folderOption;

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "kesta-cli watch: cannot set up signal handling\n");
        return cli::kExitFailed;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
    ::sigaction(SIGINT, &action, &oldInt);
    ::sigaction(SIGTERM, &action, &oldTerm);

    int status = cli::kExitOk;
    {
        TDirChange watcher(folder);
        bool renameBusy = false;
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] {
            const autosave::PassResult pass = autosave::DirChanged(settings, folder, renameBusy);
            if (!pass.status.isEmpty()) {
                cli::printLine(pass.status);
            }
        });
        QSocketNotifier stopNotifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });

        if (!watcher.start()) {
            std::fprintf(stderr, "kesta-cli watch: cannot watch the replay folder '%s'\n",
                         folder.toLocal8Bit().constData());
            status = cli::kExitFailed;
        } else {
            std::fprintf(stderr, "kesta-cli watch: watching '%s'\n", folder.toLocal8Bit().constData());
            std::fflush(stderr);
            QCoreApplication::exec();
            watcher.stop();
        }
    }

    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return status;
}

} // namespace

KESTA_CLI_COMMAND("watch", "watch the replay folder and file each LastReplay.w3g", runWatch);
