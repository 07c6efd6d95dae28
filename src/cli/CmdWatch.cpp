// kesta-cli watch [--replay-folder DIR]: the replay-folder watcher and the LastReplay auto-save
// without a window, one status line per filed replay, until SIGINT or SIGTERM.
#include "AutoSave.h"
#include "AutoSaveText.h"
#include "CliParts.h"
#include "CliText.h"
#include "Command.h"
#include "DirChange.h"
#include "FolderWatchSet.h"
#include "MailQueue.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the replay auto-save from the command line until a stop signal arrives. runWatch reads the
// settings, chooses the replay folder, and routes SIGINT and SIGTERM through the self-pipe
// g_signalPipe into a QSocketNotifier that quits the event loop. A TDirChange watcher on the main
// folder, and optionally a FolderWatchSet over other accounts' folders, call fileLastReplay on
// each change. Each result goes through report, which prints filed replays on stdout and warns
// once per distinct message per folder. After exec returns, the watchers and the mail queue are
// stopped, the old signal actions are restored and the pipe is closed.
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte, the signal number, to the pipe and
// restores errno. The pipe is non-blocking, so a full pipe drops the byte rather than blocking,
// and the result of the write is ignored.
extern "C" void onStopSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void printHelp() {
    std::printf("usage: kesta-cli watch [--replay-folder DIR]\n\n"
                "Watches the replay folder and files each LastReplay.w3g the game writes (and mails it\n"
                "in the background when forwarding is enabled in the settings), printing one status line\n"
                "per replay, until interrupted (SIGINT or SIGTERM). Mail failures, and a replay folder\n"
                "that is removed or moved away (the watcher waits for it to come back), are reported on\n"
                "stderr. With \"Save replays of every account\" on in the settings, every other replay\n"
                "folder of the later clients found in the Wine prefixes is watched too (folders that appear\n"
                "later included), each game filed into its own folder's tree.\n\n"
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
            // sizeof on the literal counts its terminating null, so subtracting one gives the
            // length of the prefix, and mid keeps the rest.
            folderOption = arg.mid(int(sizeof("--replay-folder=")) - 1);
        } else {
            return cli::usageError("watch", QStringLiteral("unexpected argument '%1'").arg(arg));
        }
    }

    Settings settings;
    QString gateway;
    settings::readStore(settings, gateway);
    // An empty --replay-folder= value falls back to the folder from the settings.
    const QString folder = folderOption.isEmpty() ? settings::replayFolder(settings) : folderOption;

    // O_CLOEXEC keeps the pipe from being inherited by programs started from here, and O_NONBLOCK
    // keeps the handler's write from blocking.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "kesta-cli watch: cannot set up signal handling\n");
        return cli::kExitFailed;
    }
    // The previous actions are kept in oldInt and oldTerm and put back before returning.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
    ::sigaction(SIGINT, &action, &oldInt);
    ::sigaction(SIGTERM, &action, &oldTerm);

    int status = cli::kExitOk;
    {
        // Text is escaped for control characters and flushed at once, so each warning appears
        // while the loop is running.
        const auto warn = [](const QString& text) {
            std::fprintf(stderr, "kesta-cli watch:%s\n", cli::escapeControls(text).toLocal8Bit().constData());
            std::fflush(stderr);
        };
        autosave::MailQueue mail;
        mail.setSettings(settings);
        // Emitted on the queue's thread; shown on this one.
        QObject context;
        // Passing context as the receiver makes Qt queue the call to this thread's event loop, so
        // warn runs on this thread and not on the mail queue's thread.
        QObject::connect(&mail, &autosave::MailQueue::mailFailed, &context,
                         [&](const QString& path, const QString& error, int tries, bool dropped) {
                             warn(view::mailFailureText(path, error, tries, dropped));
                         });
        autosave::PassOptions passOptions;
        passOptions.mailQueue = &mail;
        // renameBusy is shared by reference across every filing pass, from the main folder and
        // from all the others.
        bool renameBusy = false;
        // A LastReplay.w3g left in place is reported once, not at every change in its folder.
        QMap<QString, QString> lastNotice;
        // A Filed outcome goes to stdout and clears the notice remembered for that folder, and
        // NoReplay clears it silently. Any other non-empty text is warned only when it differs
        // from the last warning for the same folder. The folder name is added to the text only for
        // folders other than the main one.
        const auto report = [&](const autosave::PassResult& pass, const QString& in) {
            const QString text = in == folder ? view::passStatusText(pass) : view::passStatusText(pass, in);
            if (pass.outcome == autosave::PassOutcome::Filed) {
                cli::printLine(cli::escapeControls(text));
                lastNotice.remove(in);
            } else if (pass.outcome == autosave::PassOutcome::NoReplay) {
                lastNotice.remove(in);
            } else if (!text.isEmpty() && text != lastNotice.value(in)) {
                warn(text);
                lastNotice.insert(in, text);
            }
        };

        TDirChange watcher(folder);
        QObject::connect(&watcher, &TDirChange::dirChanged, [&] {
            report(autosave::fileLastReplay(settings, folder, renameBusy, passOptions), folder);
        });
        QObject::connect(&watcher, &TDirChange::folderGone, [&] { warn(view::folderGoneText(folder)); });
        QObject::connect(&watcher, &TDirChange::folderBack, [&] { warn(view::folderBackText(folder)); });
        // Read end of the self-pipe: a byte written by the handler makes it activate, which quits
        // the application.
        QSocketNotifier stopNotifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });

        // If the main folder cannot be watched, the mail queue, the other folders and the event
        // loop are all skipped, and the status becomes kExitFailed.
        if (!watcher.start()) {
            std::fprintf(stderr, "kesta-cli watch: cannot watch the replay folder '%s'\n",
                         folder.toLocal8Bit().constData());
            status = cli::kExitFailed;
        } else {
            mail.start();
            // Replays a former run took but did not file.
            for (const autosave::PassResult& pass :
                 autosave::fileTakenReplays(settings, folder, renameBusy, passOptions)) {
                report(pass, folder);
            }
            // Every other account's replay folder, when the settings ask for it.
            autosave::FolderWatchSet others(
                [folder] { return autosave::laterClientFolders(QDir::homePath(), folder); });
            // The callable lists the later clients' folders and is given folder so that the main
            // one can be left out. A change in any of those folders files that folder's
            // LastReplay.
            QObject::connect(&others, &autosave::FolderWatchSet::dirChanged, [&](const QString& other) {
                report(autosave::fileLastReplay(settings, other, renameBusy, passOptions), other);
            });
            // A newly added folder first gets the same pass over replays that a former run took
            // but did not file.
            QObject::connect(&others, &autosave::FolderWatchSet::folderAdded,
                             [&](const QString& other, bool) {
                                 std::fprintf(stderr, "kesta-cli watch: also watching '%s'\n",
                                              cli::escapeControls(other).toLocal8Bit().constData());
                                 std::fflush(stderr);
                                 for (const autosave::PassResult& pass :
                                      autosave::fileTakenReplays(settings, other, renameBusy, passOptions)) {
                                     report(pass, other);
                                 }
                             });
            QObject::connect(&others, &autosave::FolderWatchSet::folderGone,
                             [&](const QString& other) { warn(view::folderGoneText(other)); });
            QObject::connect(&others, &autosave::FolderWatchSet::folderBack,
                             [&](const QString& other) { warn(view::folderBackText(other)); });
            // The connections are made either way, but the other folders are watched only when the
            // settings ask for every account.
            if (autosave::savesEveryAccount(settings)) {
                others.start();
            }
            std::fprintf(stderr, "kesta-cli watch: watching '%s'\n", folder.toLocal8Bit().constData());
            std::fflush(stderr);
            // Blocks until the stop notifier calls quit; the watchers are then stopped before the
            // mail queue.
            QCoreApplication::exec();
            others.stop();
            watcher.stop();
            mail.stop();
        }
    }

    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    // Resetting the descriptors to -1 means a later run of this function starts from the same
    // state as the first.
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return status;
}

} // namespace

KESTA_CLI_COMMAND("watch", cli::partSummary("watch"), runWatch);
