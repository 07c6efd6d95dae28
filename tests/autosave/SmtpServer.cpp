/*
 * Runs an SMTP server script as a python3 child process and lets tests read what it logged. start
 * builds the command line from the options, then blocks until the child prints a "PORT n" line on
 * stdout and takes the port from it. stop terminates the child, killing it if it has not exited
 * within five seconds, and the destructor calls it. events rereads the JSON-lines log on every
 * call, so waitForEvents just polls it. The free helpers make a self-signed certificate, spin the
 * event loop until a predicate holds, and create a QCoreApplication when none exists.
 */
#include "SmtpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace testing_autosave {

SmtpServer::~SmtpServer() {
    stop();
}

bool SmtpServer::start(const QString& folder, const SmtpServerOptions& options, QString* reason) {
    // events later reads this same path, so start must run before any events or waitForEvents
    // call.
    m_log = QDir(folder).filePath("smtp-log.jsonl");
    QStringList args{QStringLiteral(KESTA_SMTP_SERVER_SCRIPT), "--log", m_log};
    if (!options.certFile.isEmpty()) {
        args << "--tls" << options.certFile << options.keyFile;
    }
    if (!options.user.isEmpty()) {
        args << "--user" << options.user << "--password" << options.password;
    }
    if (!options.mode.isEmpty()) {
        args << "--mode" << options.mode;
    }
    // The child's stderr goes straight to this process's stderr, while stdout stays readable here
    // for the PORT line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's Python, which has aiosmtpd (a python3 earlier on the PATH may not).
    m_process.start("/usr/bin/python3", args);
    QByteArray line;
    // One 15 s budget covers every read below, because each wait gets only the remaining time.
    QDeadlineTimer deadline(15'000);
    // The PORT line may arrive in pieces, so reads accumulate until a newline is seen; a failed
    // wait (timeout or child gone) ends the loop early.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        line += m_process.readAll();
    }
    // Empty or unexpected output also fails here, and whatever was read goes into reason.
    if (!line.startsWith("PORT ")) {
        if (reason != nullptr) {
            *reason = QStringLiteral("the SMTP server did not start: %1 %2")
                          .arg(m_process.errorString(), QString::fromUtf8(line));
        }
        // Stopping here keeps a half-started child from outliving the failed start.
        stop();
        return false;
    }
    // For "PORT 2525\n", mid(5) gives "2525\n", and trimmed then toInt gives 2525; text that is
    // not a number gives 0, and start returns false.
    m_port = line.mid(5).trimmed().toInt();
    return m_port > 0;
}

void SmtpServer::stop() {
    // Does nothing once the child has exited, so a stop after a failed start followed by the
    // destructor's stop is harmless.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5'000)) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }
}

QList<QJsonObject> SmtpServer::events(const QString& kind) const {
    QList<QJsonObject> out;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    // Lines that are not JSON objects, such as the empty piece after the final newline or a partly
    // written last line, give an empty object and match no non-empty kind.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() == kind) {
            out << event;
        }
    }
    return out;
}

bool SmtpServer::waitForEvents(const QString& kind, int count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // The count is a minimum, so more events than asked still return true; the check comes before
    // the deadline test, so an already-met count succeeds even with a zero timeout.
    while (events(kind).size() < count) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool makeCertificate(const QString& folder, QString* certFile, QString* keyFile, QString* reason) {
    *certFile = QDir(folder).filePath("cert.pem");
    *keyFile = QDir(folder).filePath("key.pem");
    QProcess openssl;
    // Merged channels let readAll on failure return openssl's stdout and stderr together.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", *keyFile, "-out", *certFile, "-days", "2", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // Fails on no exit within 30 s, a crash, or a nonzero exit code.
    const bool ok = openssl.waitForFinished(30'000) && openssl.exitStatus() == QProcess::NormalExit &&
                    openssl.exitCode() == 0;
    if (!ok && reason != nullptr) {
        *reason = QString::fromUtf8(openssl.readAll()) + openssl.errorString();
    }
    return ok;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // pred is tested first, so an already-true predicate returns at once; otherwise queued events
    // get up to 20 ms, then a 5 ms sleep.
    while (!pred()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // argc and argv are static because QCoreApplication keeps references to them; the static
        // app is built on the first call without an instance and lives until program exit.
        static int argc = 1;
        static char name[] = "autosave_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

} // namespace testing_autosave
