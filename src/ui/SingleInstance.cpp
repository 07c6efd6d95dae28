/*
 * Keeps one running program per user by way of a local socket. The first start calls listen, which
 * claims the path from socketPath and clears a socket file that nothing answers on. Later starts
 * call running or handOver to reach it. handOver sends absolute UTF-8 paths, one per line, ended
 * by an empty line, then waits for "ok\n". accept keeps each connection's bytes in a dynamic
 * property on its socket until the empty line arrives, then answers and emits filesReceived, so
 * several clients can be served at once.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

// A hand-over is a few paths; anything longer is not one.
constexpr qint64 kMaxMessage = 1024 * 1024;

} // namespace

StartRequest parseStartArguments(const QStringList& arguments) {
    StartRequest request;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        // Only arguments naming an existing regular file are kept; folders, options and missing
        // files are dropped.
        if (info.isFile()) {
            request.files.append(info.absoluteFilePath());
        }
    }
    // Examples: {"--minimized"} gives true; an empty list gives false; an existing file together
    // with "--minimized" gives false, because a file was found.
    request.minimised = request.files.isEmpty() && !arguments.isEmpty();
    return request;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is set and really is a folder; otherwise the
    // temporary folder is used, with the user id in the name so that users do not share one
    // socket.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("KESTA.socket"));
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("KESTA-%1.socket").arg(::getuid()));
}

bool SingleInstance::running(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // A connection made within the timeout means something listens; the socket closes as it leaves
    // scope.
    return socket.waitForConnected(timeoutMs);
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message;
    for (const QString& path : paths) {
        // Relative paths are made absolute here against this process's current folder, since the
        // running program's current folder may differ.
        QString line = QFileInfo(path).absoluteFilePath();
        // A line break inside a name would split it; such a file is not handed over.
        if (line.contains(u'\n')) {
            continue;
        }
        message += line.toUtf8() + '\n';
    }
    // The closing empty line ends the message; with no paths the message is just "\n", which
    // accept reads as an empty hand-over.
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    QByteArray answer;
    // The answer may arrive in pieces, so reading goes on until a line break; anything other than
    // exactly "ok\n" gives false.
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
        answer += socket.readAll();
    }
    return answer == "ok\n";
}

bool SingleInstance::listen() {
    const QString path = socketPath();
    m_server = new QLocalServer(this);
    // Only this user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // A socket file with no program behind it is left from a program that ended abruptly.
        QLocalSocket probe;
        probe.connectToServer(path);
        // If the probe connects, a live program owns the path, and it must not be removed.
        if (probe.waitForConnected(500)) {
            return false;
        }
        // Deletes the leftover socket file so that the second listen can bind the same path.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    // One newConnection can stand for several waiting clients, so all pending connections are
    // taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Set once the message was handled or too large; bytes that arrive later are ignored.
            if (socket->property("done").toBool()) {
                return;
            }
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            // More than 1 MiB without the closing empty line is not a hand-over; the connection is
            // dropped without an answer.
            if (buffer.size() > kMaxMessage) {
                socket->setProperty("done", true);
                socket->abort();
                return;
            }
            // The message ends with an empty line.
            const qsizetype end = buffer.startsWith('\n') ? 0 : buffer.indexOf("\n\n");
            if (end < 0) {
                socket->setProperty("buffer", buffer);
                return;
            }
            socket->setProperty("done", true);
            QStringList paths;
            for (const QByteArray& line : buffer.left(end).split('\n')) {
                if (!line.isEmpty()) {
                    paths.append(QString::fromUtf8(line));
                }
            }
            socket->write("ok\n");
            socket->flush();
            // Emitted only after the answer has been flushed, so the sender's wait ends even if
            // handling the paths takes a while.
            Q_EMIT filesReceived(paths);
        });
    }
}
