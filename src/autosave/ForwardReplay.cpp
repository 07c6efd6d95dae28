#include "ForwardReplay.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/socket.h>

namespace autosave {

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, CurlDeleter>;

// A list of strings for curl; appending keeps the list whole when an append fails.
class StringList {
public:
    bool append(const QByteArray& text) {
        curl_slist* next = curl_slist_append(m_list.get(), text.constData());
        if (next == nullptr) {
            return false;
        }
        static_cast<void>(m_list.release()); // next heads the same list: it keeps every node
        m_list.reset(next);
        return true;
    }
    curl_slist* get() const { return m_list.get(); }

private:
    std::unique_ptr<curl_slist, CurlDeleter> m_list;
};

bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// A mailbox address as SMTP and the headers take it: printable ASCII with no blanks, brackets or
// separators, so that it can change neither the dialogue nor the header it stands in.
bool isPlainAddress(const QString& address) {
    if (address.isEmpty() || !isPrintableAscii(address)) {
        return false;
    }
    for (const QChar c : address) {
        if (c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\' || c == '(' ||
            c == ')') {
            return false;
        }
    }
    return true;
}

// Text for a header as one or more RFC 2047 encoded words (UTF-8, base64), each within the
// length a header word may have.
QByteArray encodedWords(const QString& text) {
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!out.isEmpty()) {
            out += ' ';
        }
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            length = 2;
        }
        const QByteArray bytes = text.mid(i, length).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            flush();
        }
        chunk += bytes;
        i += length - 1;
    }
    if (!chunk.isEmpty() || out.isEmpty()) {
        flush();
    }
    return out;
}

// The subject as a header value: as it is when it is plain printable text, else encoded.
QByteArray subjectHeader(const QString& subject) {
    return isPrintableAscii(subject) ? subject.toLatin1() : encodedWords(subject);
}

// The sender: the address, with the display name before it when one is set.
QByteArray fromHeader(const QString& name, const QString& address) {
    if (name.isEmpty()) {
        return address.toLatin1();
    }
    QByteArray display;
    if (isPrintableAscii(name)) {
        QString quoted = name;
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        display = '"' + quoted.toLatin1() + '"';
    } else {
        display = encodedWords(name);
    }
    return display + " <" + address.toLatin1() + '>';
}

// How the attachment is announced: under its file name alone, quoted when it is plain text, else
// in the RFC 2231 form, so that no character of the name can leave its header.
QByteArray contentDisposition(const QString& fileName) {
    if (isPrintableAscii(fileName) && !fileName.contains('"') && !fileName.contains('\\')) {
        return "Content-Disposition: attachment; filename=\"" + fileName.toLatin1() + '"';
    }
    return "Content-Disposition: attachment; filename*=UTF-8''" +
           fileName.toUtf8().toPercentEncoding("!#$&+^`|");
}

// The four entries of the body, lines ended with CRLF.
QByteArray bodyText(const QString& body) {
    QString text = body;
    text.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines = text.split('\n');
    lines << QString() << QStringLiteral("Auto forwarding provided by KESTA replay tool.");
    if (*kDownloadAddress != '\0') {
        lines << QStringLiteral("Download from ") + QLatin1String(kDownloadAddress);
    }
    return lines.join("\r\n").toUtf8() + "\r\n";
}

// The server's replies as the mail went on: the last complete one is kept.
struct ReplyLog {
    QByteArray partial;
    QByteArray lastError; // the last reply with a code of 400 or more
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) {
        return 0; // what the client sends (a login among it) is not looked at
    }
    auto* log = static_cast<ReplyLog*>(user);
    for (const QByteArray& raw : QByteArray(data, qsizetype(size)).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        log->partial += (log->partial.isEmpty() ? "" : " ") + line;
        // "250-..." continues a reply, "250 ..." (or the code alone) ends it.
        if (line.size() < 4 || line[3] != '-') {
            if (log->partial.left(3).toInt() >= 400) {
                log->lastError = log->partial.left(400);
            }
            log->partial.clear();
        }
    }
    return 0;
}

MailResult failure(const QString& error, bool mayPass, int replyCode = 0) {
    return MailResult{true, false, error, mayPass, replyCode};
}

// The mail's socket, so that a cancel can cut the connection: removing a live transfer from libcurl
// would first finish the SMTP dialogue (and wait for the server).
int onSocket(void* user, curl_socket_t fd, curlsocktype) {
    *static_cast<curl_socket_t*>(user) = fd;
    return CURL_SOCKOPT_OK;
}

struct CurlMultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

} // namespace

bool startMailLibrary() {
    // The process's one owner of the library's global state; ended with the process.
    static const struct Library {
        bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        ~Library() {
            if (ok) {
                curl_global_cleanup();
            }
        }
    } library;
    return library.ok;
}

void MailCancel::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_multi != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    }
}

void MailCancel::reset() {
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

void MailCancel::attach(void* multi) {
    std::lock_guard lock(m_mutex);
    m_multi = multi;
}

int smtpPortNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 65535) {
            return 0;
        }
    }
    return digits ? static_cast<int>(value) : 0;
}

QString mailSubject(const QString& replayPath) {
    return QStringLiteral("Wc3 replay ") + QFileInfo(replayPath).completeBaseName() +
           QStringLiteral(" attached.");
}

namespace {

// A mail as the settings and the replay give it, checked before connecting.
struct Outgoing {
    QUrl url;
    QString from;
    QStringList recipients;
    QByteArray replay;
    QString attachmentName;
    QString subject;
    bool login = false;
};

// Fills mail from the settings and the replay file; the failure when something is wrong.
std::optional<MailResult> prepare(const QString& path, const Settings& s, Outgoing& mail) {
    const int port = smtpPortNumber(s.smtpPort);
    if (port == 0) {
        return failure(QStringLiteral("no valid port in \"%1\"").arg(s.smtpPort), false);
    }
    mail.url.setScheme(QStringLiteral("smtp"));
    mail.url.setHost(s.smtpHost.trimmed(), QUrl::StrictMode);
    mail.url.setPort(port);
    if (!mail.url.isValid() || mail.url.host().isEmpty()) {
        return failure(QStringLiteral("no valid server in \"%1\"").arg(s.smtpHost), false);
    }
    mail.from = s.smtpFromAddress.trimmed();
    if (!isPlainAddress(mail.from)) {
        return failure(QStringLiteral("no valid sender address in \"%1\"").arg(s.smtpFromAddress), false);
    }
    for (const QString& part : s.smtpRecipients.split(',')) {
        const QString address = part.trimmed();
        if (address.isEmpty()) {
            continue;
        }
        if (!isPlainAddress(address)) {
            return failure(QStringLiteral("not a valid recipient address: \"%1\"").arg(address), false);
        }
        mail.recipients << address;
    }
    if (mail.recipients.isEmpty()) {
        return failure(QStringLiteral("no recipients"), false);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), false);
    }
    mail.replay = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), false);
    }
    mail.attachmentName = QFileInfo(path).fileName();
    mail.subject = mailSubject(path);
    mail.login = s.smtpAuthType == QLatin1String("Login");
    return std::nullopt;
}

// One mail's transfer: the client handle and everything it points into, which lives as long as it.
class Transfer {
public:
    // Whether the client could be made.
    bool open() {
        m_curl.reset(curl_easy_init());
        return m_curl != nullptr;
    }

    // The server, its timeouts and security, the login, and the hooks for replies and the socket.
    void setConnection(const Outgoing& mail, const Settings& s, const MailOptions& options) {
        m_urlText = mail.url.toString(QUrl::FullyEncoded).toUtf8();
        set(CURLOPT_ERRORBUFFER, m_errorBuffer);
        set(CURLOPT_URL, m_urlText.constData());
        set(CURLOPT_PROTOCOLS_STR, "smtp");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        set(CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, options.replyTimeoutMs / 1000));
        // An upload that stalls (a server that stopped reading) ends as a reply would.
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, std::max(1L, options.replyTimeoutMs / 1000));
        set(CURLOPT_FORBID_REUSE, 1L);
        // The server's replies, for the text of an error reply.
        set(CURLOPT_DEBUGFUNCTION, onDebug);
        set(CURLOPT_DEBUGDATA, &m_replies);
        set(CURLOPT_VERBOSE, 1L);
        set(CURLOPT_SOCKOPTFUNCTION, onSocket);
        set(CURLOPT_SOCKOPTDATA, &m_socket);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        m_caFile = QFile::encodeName(options.caFile);
        if (!options.caFile.isEmpty()) {
            set(CURLOPT_CAINFO, m_caFile.constData());
        }
        // STARTTLS whenever the server offers it; a login never goes out without it.
        set(CURLOPT_USE_SSL,
            mail.login ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
        if (mail.login) {
            m_user = s.smtpUserId.toUtf8();
            m_password = s.smtpPassword.toUtf8();
            set(CURLOPT_USERNAME, m_user.constData());
            set(CURLOPT_PASSWORD, m_password.constData());
            set(CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
    }

    // The envelope, the headers, the body text and the replay attached.
    void setMessage(const Outgoing& mail, const Settings& s) {
        m_mailFrom = '<' + mail.from.toLatin1() + '>';
        set(CURLOPT_MAIL_FROM, m_mailFrom.constData());
        for (const QString& address : mail.recipients) {
            m_ok = m_rcpt.append('<' + address.toLatin1() + '>') && m_ok;
        }
        set(CURLOPT_MAIL_RCPT, m_rcpt.get());

        const QByteArray date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
        m_ok = m_headers.append("From: " + fromHeader(s.smtpFromName.trimmed(), mail.from)) && m_ok;
        m_ok = m_headers.append("To: " + mail.recipients.join(", ").toLatin1()) && m_ok;
        m_ok = m_headers.append("Subject: " + subjectHeader(mail.subject)) && m_ok;
        m_ok = m_headers.append("Date: " + date) && m_ok;
        set(CURLOPT_HTTPHEADER, m_headers.get());

        m_mime.reset(curl_mime_init(m_curl.get()));
        m_body = bodyText(s.smtpBody);
        curl_mimepart* text = m_mime ? curl_mime_addpart(m_mime.get()) : nullptr;
        curl_mimepart* attachment = m_mime ? curl_mime_addpart(m_mime.get()) : nullptr;
        if (text == nullptr || attachment == nullptr ||
            curl_mime_data(text, m_body.constData(), static_cast<size_t>(m_body.size())) != CURLE_OK ||
            curl_mime_type(text, "text/plain; charset=UTF-8") != CURLE_OK ||
            curl_mime_encoder(text, "quoted-printable") != CURLE_OK ||
            curl_mime_data(attachment, mail.replay.constData(), static_cast<size_t>(mail.replay.size())) !=
                CURLE_OK ||
            !m_attachmentHeaders.append(contentDisposition(mail.attachmentName)) ||
            curl_mime_headers(attachment, m_attachmentHeaders.get(), 0) != CURLE_OK ||
            curl_mime_type(attachment, "application/octet-stream") != CURLE_OK ||
            curl_mime_encoder(attachment, "base64") != CURLE_OK) {
            m_ok = false;
        }
        set(CURLOPT_MIMEPOST, m_mime.get());
    }

    // Whether every option and part was taken.
    bool ready() const { return m_ok; }

    // Connects, sends and disconnects in one go, in a wait that a cancel wakes at once. The result
    // code; nothing when the mail was cancelled or the client could not run it.
    std::optional<CURLcode> perform(MailCancel* cancel) {
        std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
        if (!multi || curl_multi_add_handle(multi.get(), m_curl.get()) != CURLM_OK) {
            return std::nullopt;
        }
        struct Detach {
            CURLM* multi;
            CURL* easy;
            MailCancel* cancel;
            ~Detach() {
                if (cancel != nullptr) {
                    cancel->attach(nullptr);
                }
                curl_multi_remove_handle(multi, easy);
            }
        } detach{multi.get(), m_curl.get(), cancel};
        if (cancel != nullptr) {
            cancel->attach(multi.get());
        }
        const auto cancelled = [&] { return cancel != nullptr && cancel->cancelled(); };
        int running = 1;
        int afterCancel = 0;
        while (running > 0) {
            if (cancelled()) {
                // Cut the connection: the transfer then fails at once and ends without a goodbye.
                if (m_socket != CURL_SOCKET_BAD) {
                    ::shutdown(m_socket, SHUT_RDWR);
                }
                if (++afterCancel > 20) {
                    break;
                }
            }
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                break;
            }
            if (running > 0 &&
                curl_multi_poll(multi.get(), nullptr, 0, afterCancel > 0 ? 50 : 1000, nullptr) != CURLM_OK) {
                break;
            }
        }
        if (cancelled()) {
            return std::nullopt;
        }
        CURLcode code = CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl.get()) {
                code = message->data.result;
            }
        }
        return code;
    }

    // What a transfer that ended with code comes to: sent, or why not and whether that may pass.
    MailResult result(CURLcode code, bool login) const {
        if (code == CURLE_OK) {
            return MailResult{true, true, {}, false, 0};
        }
        long replyCode = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &replyCode);
        QString reason = QString::fromUtf8(m_errorBuffer).trimmed();
        if (reason.isEmpty()) {
            reason = QString::fromUtf8(curl_easy_strerror(code));
        }
        if (replyCode >= 400 && m_replies.lastError.startsWith(QByteArray::number(replyCode))) {
            // The server's own words: its code and text.
            reason = QStringLiteral("the server replied \"%1\"").arg(QString::fromUtf8(m_replies.lastError));
        }
        if (code == CURLE_USE_SSL_FAILED && login) {
            reason += QStringLiteral(" (the password is only sent over an encrypted connection)");
        }
        // A 5xx reply is final; anything else (no connection, no answer, 4xx) may pass.
        return failure(reason, replyCode < 500, int(replyCode));
    }

private:
    template <typename T> void set(CURLoption option, T value) {
        if (curl_easy_setopt(m_curl.get(), option, value) != CURLE_OK) {
            m_ok = false;
        }
    }

    // Declared before the handles: their cleanup (which says goodbye to the server) may still use
    // them.
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    StringList m_rcpt;
    StringList m_headers;
    StringList m_attachmentHeaders;
    QByteArray m_urlText, m_caFile, m_user, m_password, m_mailFrom, m_body;
    ReplyLog m_replies;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    bool m_ok = true;
    CurlHandle m_curl;
    MimeHandle m_mime;
};

} // namespace

MailResult ForwardReplay(const QString& path, const Settings& s, const MailOptions& options) {
    if (s.smtpEnabled != QLatin1String("1")) {
        return {};
    }
    Outgoing mail;
    if (auto problem = prepare(path, s, mail)) {
        return *problem;
    }
    if (!startMailLibrary()) {
        return failure(QStringLiteral("cannot start the network library"), false);
    }
    Transfer transfer;
    if (!transfer.open()) {
        return failure(QStringLiteral("cannot start the mail client"), true);
    }
    transfer.setConnection(mail, s, options);
    transfer.setMessage(mail, s);
    if (!transfer.ready()) {
        return failure(QStringLiteral("cannot set up the mail"), false);
    }
    const std::optional<CURLcode> code = transfer.perform(options.cancel);
    if (!code) {
        const bool cancelled = options.cancel != nullptr && options.cancel->cancelled();
        return failure(
            cancelled ? QStringLiteral("cancelled") : QStringLiteral("cannot start the mail client"), true);
    }
    return transfer.result(*code, mail.login);
}

} // namespace autosave
