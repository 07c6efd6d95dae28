// One KESTA per user: the first start listens on a local socket; a later start hands the files it
// was given (a replay the file manager opens with KESTA) to the running one and exits.
//
// The socket lives in $XDG_RUNTIME_DIR (private to the user), else in the temporary folder under a
// name holding the user id; only the user may connect. A later start writes each path on a line of
// its own (UTF-8), ends with an empty line and waits for the running one to answer "ok".
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// What a start with these arguments (without the program's name) asks for: the existing files among
// them (absolute paths), and whether the window starts in the tray (any argument, none of which is
// an existing file: the autostart entry passes --minimized).
struct StartRequest {
    QStringList files;
    bool minimised = false;
};
StartRequest parseStartArguments(const QStringList& arguments);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user.
    static QString socketPath();

    // True when a program listens on the socket.
    static bool running(int timeoutMs = 1000);

    // Hands paths (possibly none: then the running program only comes to the front) to the running
    // program; true when it took them, false when none runs or it did not answer within timeoutMs.
    static bool handOver(const QStringList& paths, int timeoutMs = 3000);

    // Starts listening; a socket left behind by a program that ended without closing it is
    // replaced. False when it cannot listen (another program listens: handOver first).
    bool listen();

Q_SIGNALS:
    // A later start handed over these paths (absolute, possibly none).
    void filesReceived(const QStringList& paths);

private:
    void accept();

    QLocalServer* m_server = nullptr;
};
