// A private world for window tests and the screenshot program: temporary HOME, XDG folders and
// settings store, and a Wine prefix whose game install folder holds a replay folder.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

class QAbstractItemView;
class TFormMain;

namespace uitest {

class Env {
public:
    // Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, WINEPREFIX and the settings store into a fresh
    // temporary folder. With withInstall, the prefix names a game install folder that holds
    // "replay/"; otherwise the prefix knows no game.
    explicit Env(bool withInstall = true);
    bool ok() const { return m_ok; }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_home; }
    QString replayFolder() const { return m_replayFolder; } // empty without an install

    // Writes a file into the replay folder (or the given folder); returns its full path.
    QString addFile(const QString& name, const QByteArray& bytes, const QString& folder = {}) const;
    // Copies a replay of the shared corpus into the replay folder; returns its full path.
    QString addCorpusReplay(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_replayFolder;
    bool m_ok = false;
};

// The folder holding the shared corpus of real replays.
QString corpusDir();

// Waits until the main window's file list shows exactly the given number of files.
bool waitForFiles(TFormMain& w, int count);
// Selects the files of the main window's file list with these full paths (clearing the selection first).
bool selectFiles(TFormMain& w, const QStringList& paths);

// Answers the next modal dialog: calls answer with it as soon as one is shown. Stops at destruction.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    ~ModalAnswerer();
    bool answered() const { return m_answered; }

private:
    QTimer m_timer;
    std::function<void(QWidget*)> m_answer;
    bool m_answered = false;
};

} // namespace uitest
