// Mail forwarding: sends a filed replay to the recipients of the settings over SMTP.
#pragma once

#include "Settings.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace autosave {

// Starts the network library (libcurl) once for the whole process; true when it is usable. Every
// user of the library calls this first; the first call does the work and later calls return its
// result.
bool startMailLibrary();

// Ends a mail in progress from another thread: the mail's wait is woken at once and the mail fails.
class MailCancel {
public:
    void cancel();
    void reset();
    bool cancelled() const { return m_cancelled.load(); }

    // For ForwardReplay: the wait that cancel() wakes (a curl multi handle), or null.
    void attach(void* multi);

private:
    std::mutex m_mutex;
    void* m_multi = nullptr; // guarded by m_mutex
    std::atomic<bool> m_cancelled{false};
};

// The project's home page (the build's KESTA_HOMEPAGE), named in the last line of every forwarded
// mail; empty when none is configured, and the mail then ends with the line naming the program.
inline constexpr const char* kDownloadAddress = KESTA_HOMEPAGE;

struct MailOptions {
    // A file of trusted certificates (PEM) for checking the server after STARTTLS; empty: the
    // system's.
    QString caFile;
    // Connecting, up to the server's greeting.
    long connectTimeoutMs = 15'000;
    // Each reply of the server; also the longest time the upload may stall.
    long replyTimeoutMs = 15'000;
    long totalTimeoutMs = 120'000;
    // When set, cancel() on it ends the mail at once.
    MailCancel* cancel = nullptr;
};

struct MailResult {
    bool attempted = false; // false when forwarding is off (smtpEnabled is not exactly "1")
    bool sent = false;
    QString error;        // why the mail was not sent; empty when it was sent or not attempted
    bool mayPass = false; // the failure may pass (no connection, no answer, a 4xx reply): try again
    int replyCode = 0;    // the server's last reply code, 0 when it gave none
};

// The port a setting text gives: the decimal number it begins with after any leading blanks;
// 0 when there is none or it is not a valid port.
int smtpPortNumber(const QString& text);

// The subject of the mail for a replay: "Wc3 replay " + file name without folder and extension +
// " attached.".
QString mailSubject(const QString& replayPath);

// Mails the replay at path (a full path) when s.smtpEnabled is exactly "1": one message from
// smtpFromAddress (display name smtpFromName when set) to every comma-separated address of
// smtpRecipients, the subject above, the body (smtpBody, an empty line and two fixed lines) and
// the replay attached base64 under its file name alone. "Login" in smtpAuthType logs in with
// AUTH LOGIN; the password is only ever sent after STARTTLS. STARTTLS is used whenever the
// server offers it, and the server's certificate is checked. Blocks until the mail went out, failed
// or was cancelled. A server's error reply is given with its code and text.
MailResult ForwardReplay(const QString& path, const Settings& s, const MailOptions& options = {});

} // namespace autosave
