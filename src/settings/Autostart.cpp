/*
 * Writes and removes the user's XDG autostart desktop entry. writeEntry puts the executable path
 * from runningExecutable through quoteExecArgument, so the Exec line survives both the Exec
 * quoting and the key-file string escapes. It then saves the entry through QSaveFile, so the file
 * at entryPath holds either the old entry or the whole new one. removeEntry deletes that same
 * path.
 */
#include "Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace settings::autostart {

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/KESTA.desktop");
}

QString runningExecutable() {
    // Without a QCoreApplication, applicationFilePath cannot be asked, so the /proc/self/exe link
    // gives the path instead.
    QString path = QCoreApplication::instance() != nullptr
                       ? QCoreApplication::applicationFilePath()
                       : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString real = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved; the unresolved path is then
    // returned as it is.
    return real.isEmpty() ? path : real;
}

QString quoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
            quoted += c;
        } else if (c == u'%') {
            // A single % would start a field code in Exec, so it is written as %%.
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    quoted += u'"';
    // The string escapes of the format, over the whole value.
    QString escaped;
    // This second pass doubles the backslashes the first pass added: /opt/a"b becomes "/opt/a\"b"
    // and then "/opt/a\\"b" in the file.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool writeEntry(const QString& executable) {
    const QString path = entryPath();
    // On a fresh account the autostart folder may not exist yet; mkpath also succeeds when it is
    // already there.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=KESTA\n"
                                        "Comment=Files Warcraft III replays as the game saves them\n"
                                        "Exec=%1 --minimized\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(quoteExecArgument(executable));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    // Nothing reaches entryPath before commit, so when open or commit fails, any earlier entry is
    // left as it was.
    return file.commit();
}

bool removeEntry() {
    const QString path = entryPath();
    // A dangling symlink makes exists false, so isSymLink is checked as well; such a link is
    // removed instead of being taken as already gone.
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) {
        return true;
    }
    return QFile::remove(path);
}

} // namespace settings::autostart
