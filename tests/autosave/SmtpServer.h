// A real SMTP server on 127.0.0.1 for the mail tests (aiosmtpd under Debian's Python), and the
// helpers the auto-save tests share.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>

namespace testing_autosave {

struct SmtpServerOptions {
    QString certFile; // with keyFile: offer STARTTLS
    QString keyFile;
    QString user; // when set: AUTH accepted for this user and password only
    QString password;
    // "refuse", "drop-data" or "silent": a server that fails that way (see smtp_server.py).
    QString mode;
};

class SmtpServer {
public:
    SmtpServer() = default;
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Starts the server writing its log into folder; false (with reason) when it did not come up.
    bool start(const QString& folder, const SmtpServerOptions& options = {}, QString* reason = nullptr);
    void stop();
    int port() const { return m_port; }

    // The logged events of one kind ("connect", "auth", "message"), in order.
    QList<QJsonObject> events(const QString& kind) const;
    // Waits until at least count events of that kind were logged.
    bool waitForEvents(const QString& kind, int count, int timeoutMs = 10'000) const;

private:
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in folder.
bool makeCertificate(const QString& folder, QString* certFile, QString* keyFile, QString* reason = nullptr);

// Runs the event loop until pred is true or timeoutMs have passed; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5'000);

// Makes sure a QCoreApplication exists (the watcher hands its calls through the event loop).
void ensureApplication();

} // namespace testing_autosave
