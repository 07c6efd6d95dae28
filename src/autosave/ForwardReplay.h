// Mail forwarding: sends a filed replay to the recipients of the settings over SMTP.
#pragma once

#include "Settings.h"

#include <QString>

namespace autosave {

// The project's home page (the build's KESTA_HOMEPAGE), named in the last line of every forwarded
// mail; empty when none is configured, and the mail then ends with the line naming the program.
inline constexpr const char* kDownloadAddress = KESTA_HOMEPAGE;

struct MailOptions {
    // A file of trusted certificates (PEM) for checking the server after STARTTLS; empty: the
    // system's.
    QString caFile;
    long connectTimeoutMs = 30'000;
    long totalTimeoutMs = 120'000;
};

struct MailResult {
    bool attempted = false; // false when forwarding is off (smtpEnabled is not exactly "1")
    bool sent = false;
    QString error; // why the mail was not sent; empty when it was sent or not attempted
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
// server offers it, and the server's certificate is checked. Blocks until the mail went out or
// failed.
MailResult ForwardReplay(const QString& path, const Settings& s, const MailOptions& options = {});

} // namespace autosave
