// A private home for a dialog test or picture program: HOME, the XDG folders and the Wine prefix
// point into one temporary folder, so the settings store and the autostart entry are written there.
// Must be built before anything touches QSettings.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class DialogTestEnv {
public:
    DialogTestEnv() {
        const QString root = m_dir.path();
        for (const char* sub : {"home", "config", "data", "wine"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("WINEPREFIX", QFile::encodeName(root + "/wine"));
        // No desktop keyring: the store keeps its key in a file under XDG_DATA_HOME.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    bool isValid() const { return m_dir.isValid(); }
    QString configHome() const { return m_dir.path() + "/config"; }
    QString autostartEntry() const { return configHome() + "/autostart/KESTA.desktop"; }
    QString storeFile() const { return configHome() + "/Marvek/KESTA.conf"; }

private:
    QTemporaryDir m_dir;
};

// The corpus of real replays, maps and images.
inline QString corpusDir() {
    const QByteArray fromEnv = qgetenv("KESTA_CORPUS");
    if (!fromEnv.isEmpty())
        return QFile::decodeName(fromEnv);
#ifdef KESTA_CORPUS_DIR
    return QStringLiteral(KESTA_CORPUS_DIR);
#else
    return QString();
#endif
}
