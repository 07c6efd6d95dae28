/*
 * Turns auto-save events into the one-line texts shown to the user: the outcome of a filing pass,
 * a failed mail try, and the replay folder going away or coming back. Every text starts with a
 * blank. Both pass overloads handle the same outcomes, and each returns an empty text for outcomes
 * that leave the status as it is. The overload taking a folder names LastReplay.w3g by its full
 * native path in that folder rather than by its bare name.
 */
#include "AutoSaveText.h"

#include <QDir>
#include <QFileInfo>

namespace view {

QString passStatusText(const autosave::PassResult& pass) {
    switch (pass.outcome) {
    case autosave::PassOutcome::Filed:
        return QStringLiteral(" Saved LastReplay.w3g to ") + pass.filed;
    case autosave::PassOutcome::SymbolicLink:
        return QStringLiteral(" LastReplay.w3g is a symbolic link: left where it is, not filed");
    case autosave::PassOutcome::NotRegular:
        return QStringLiteral(" LastReplay.w3g is not a regular file: left where it is, not filed");
    case autosave::PassOutcome::Kept:
        return QStringLiteral(" LastReplay.w3g could not be filed: kept as ") +
               QDir::toNativeSeparators(pass.keptPath);
    // Skipped, NoReplay and NotReady fall through to the empty return, which tells the caller to
    // leave the status bar unchanged.
    case autosave::PassOutcome::Skipped:
    case autosave::PassOutcome::NoReplay:
    case autosave::PassOutcome::NotReady:
        break;
    }
    return {};
}

QString passStatusText(const autosave::PassResult& pass, const QString& folder) {
    // The LastReplay.w3g path is built once from folder and kLastReplayName and given native
    // separators, so every case below names the file the same way.
    const QString lastReplay =
        QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(autosave::kLastReplayName)));
    switch (pass.outcome) {
    case autosave::PassOutcome::Filed:
        return QStringLiteral(" Saved %1 to %2").arg(lastReplay, QDir::toNativeSeparators(pass.filedPath));
    case autosave::PassOutcome::SymbolicLink:
        return QStringLiteral(" %1 is a symbolic link: left where it is, not filed").arg(lastReplay);
    case autosave::PassOutcome::NotRegular:
        return QStringLiteral(" %1 is not a regular file: left where it is, not filed").arg(lastReplay);
    case autosave::PassOutcome::Kept:
        return QStringLiteral(" %1 could not be filed: kept as %2")
            .arg(lastReplay, QDir::toNativeSeparators(pass.keptPath));
    case autosave::PassOutcome::Skipped:
    case autosave::PassOutcome::NoReplay:
    case autosave::PassOutcome::NotReady:
        break;
    }
    return {};
}

// Only the file name of path is shown. The suffix is chosen by dropped first: a mail that is not
// dropped is retried. A dropped one with tries 3 reads "(gave up after 3 tries)", and with tries 1
// or less it reads "(not tried again)".
QString mailFailureText(const QString& path, const QString& error, int tries, bool dropped) {
    QString text = QStringLiteral(" Mail of %1 not sent: %2").arg(QFileInfo(path).fileName(), error);
    if (!dropped) {
        text += QStringLiteral(" (trying again)");
    } else if (tries > 1) {
        text += QStringLiteral(" (gave up after %1 tries)").arg(tries);
    } else {
        text += QStringLiteral(" (not tried again)");
    }
    return text;
}

QString folderGoneText(const QString& folder) {
    return QStringLiteral(" The replay folder %1 is gone: waiting for it to come back")
        .arg(QDir::toNativeSeparators(folder));
}

QString folderBackText(const QString& folder) {
    return QStringLiteral(" The replay folder %1 is back: watching it").arg(QDir::toNativeSeparators(folder));
}

} // namespace view
