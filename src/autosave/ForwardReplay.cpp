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
        m_list.release();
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

MailResult ForwardReplay(const QString& path, const Settings& s, const MailOptions& options) {
    if (s.smtpEnabled != QLatin1String("1")) {
        return {};
    }

    // Everything that can be checked before connecting.
    const int port = smtpPortNumber(s.smtpPort);
    if (port == 0) {
        return failure(QStringLiteral("no valid port in \"%1\"").arg(s.smtpPort), false);
    }
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(s.smtpHost.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    if (!url.isValid() || url.host().isEmpty()) {
        return failure(QStringLiteral("no valid server in \"%1\"").arg(s.smtpHost), false);
    }
    const QString from = s.smtpFromAddress.trimmed();
    if (!isPlainAddress(from)) {
        return failure(QStringLiteral("no valid sender address in \"%1\"").arg(s.smtpFromAddress), false);
    }
    QStringList recipients;
    for (const QString& part : s.smtpRecipients.split(',')) {
        const QString address = part.trimmed();
        if (address.isEmpty()) {
            continue;
        }
        if (!isPlainAddress(address)) {
            return failure(QStringLiteral("not a valid recipient address: \"%1\"").arg(address), false);
        }
        recipients << address;
    }
    if (recipients.isEmpty()) {
        return failure(QStringLiteral("no recipients"), false);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), false);
    }
    const QByteArray replay = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), false);
    }
    file.close();
    const QString attachmentName = QFileInfo(path).fileName();
    const bool login = s.smtpAuthType == QLatin1String("Login");

    // Declared before the handle: its cleanup (which says goodbye to the server) may still use them.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    StringList rcpt;
    StringList headers;
    StringList attachmentHeaders;

    if (!startMailLibrary()) {
        return failure(QStringLiteral("cannot start the network library"), false);
    }
    ReplyLog replies;
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        return failure(QStringLiteral("cannot start the mail client"), true);
    }
    CURL* c = curl.get();
    bool setupOk = true;
    const auto set = [&](CURLoption option, auto value) {
        if (curl_easy_setopt(c, option, value) != CURLE_OK) {
            setupOk = false;
        }
    };

    const QByteArray urlText = url.toString(QUrl::FullyEncoded).toUtf8();
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_URL, urlText.constData());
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
    set(CURLOPT_DEBUGDATA, &replies);
    set(CURLOPT_VERBOSE, 1L);
    curl_socket_t socket = CURL_SOCKET_BAD;
    set(CURLOPT_SOCKOPTFUNCTION, onSocket);
    set(CURLOPT_SOCKOPTDATA, &socket);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(options.caFile);
    if (!options.caFile.isEmpty()) {
        set(CURLOPT_CAINFO, caFile.constData());
    }
    // STARTTLS whenever the server offers it; a login never goes out without it.
    set(CURLOPT_USE_SSL, login ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
    const QByteArray user = s.smtpUserId.toUtf8();
    const QByteArray password = s.smtpPassword.toUtf8();
    if (login) {
        set(CURLOPT_USERNAME, user.constData());
        set(CURLOPT_PASSWORD, password.constData());
        set(CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const QByteArray mailFrom = '<' + from.toLatin1() + '>';
    set(CURLOPT_MAIL_FROM, mailFrom.constData());
    QStringList toHeader;
    for (const QString& address : recipients) {
        setupOk = rcpt.append('<' + address.toLatin1() + '>') && setupOk;
        toHeader << address;
    }
    set(CURLOPT_MAIL_RCPT, rcpt.get());

    setupOk = headers.append("From: " + fromHeader(s.smtpFromName.trimmed(), from)) && setupOk;
    setupOk = headers.append("To: " + toHeader.join(", ").toLatin1()) && setupOk;
    setupOk = headers.append("Subject: " + subjectHeader(mailSubject(path))) && setupOk;
    setupOk = headers.append("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1()) &&
              setupOk;
    set(CURLOPT_HTTPHEADER, headers.get());

    MimeHandle mime(curl_mime_init(c));
    const QByteArray body = bodyText(s.smtpBody);
    curl_mimepart* text = mime ? curl_mime_addpart(mime.get()) : nullptr;
    curl_mimepart* attachment = mime ? curl_mime_addpart(mime.get()) : nullptr;
    if (text == nullptr || attachment == nullptr ||
        curl_mime_data(text, body.constData(), static_cast<size_t>(body.size())) != CURLE_OK ||
        curl_mime_type(text, "text/plain; charset=UTF-8") != CURLE_OK ||
        curl_mime_encoder(text, "quoted-printable") != CURLE_OK ||
        curl_mime_data(attachment, replay.constData(), static_cast<size_t>(replay.size())) != CURLE_OK ||
        !attachmentHeaders.append(contentDisposition(attachmentName)) ||
        curl_mime_headers(attachment, attachmentHeaders.get(), 0) != CURLE_OK ||
        curl_mime_type(attachment, "application/octet-stream") != CURLE_OK ||
        curl_mime_encoder(attachment, "base64") != CURLE_OK) {
        setupOk = false;
    }
    set(CURLOPT_MIMEPOST, mime.get());
    if (!setupOk) {
        return failure(QStringLiteral("cannot set up the mail"), false);
    }

    // Connect, send and disconnect in one go, in a wait that a cancel wakes at once. The handle's
    // cleanup closes the connection on every path.
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) {
        return failure(QStringLiteral("cannot start the mail client"), true);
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
    } detach{multi.get(), c, options.cancel};
    if (options.cancel != nullptr) {
        options.cancel->attach(multi.get());
    }
    const auto cancelled = [&] { return options.cancel != nullptr && options.cancel->cancelled(); };
    int running = 1;
    int afterCancel = 0;
    while (running > 0) {
        if (cancelled()) {
            // Cut the connection: the transfer then fails at once and ends without a goodbye.
            if (socket != CURL_SOCKET_BAD) {
                ::shutdown(socket, SHUT_RDWR);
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
        return failure(QStringLiteral("cancelled"), true);
    }
    CURLcode code = CURLE_FAILED_INIT;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
            code = message->data.result;
        }
    }
    if (code != CURLE_OK) {
        long replyCode = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &replyCode);
        QString reason = QString::fromUtf8(errorBuffer).trimmed();
        if (reason.isEmpty()) {
            reason = QString::fromUtf8(curl_easy_strerror(code));
        }
        if (replyCode >= 400 && replies.lastError.startsWith(QByteArray::number(replyCode))) {
            // The server's own words: its code and text.
            reason = QStringLiteral("the server replied \"%1\"").arg(QString::fromUtf8(replies.lastError));
        }
        if (code == CURLE_USE_SSL_FAILED && login) {
            reason += QStringLiteral(" (the password is only sent over an encrypted connection)");
        }
        // A 5xx reply is final; anything else (no connection, no answer, 4xx) may pass.
        return failure(reason, replyCode < 500, int(replyCode));
    }
    return MailResult{true, true, {}, false, 0};
}

} // namespace autosave
