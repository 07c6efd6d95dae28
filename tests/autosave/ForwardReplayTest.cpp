// Mail forwarding against a real SMTP server on 127.0.0.1.
#include "ForwardReplay.h"
#include "SmtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_autosave::SmtpServer;
using testing_autosave::SmtpServerOptions;

namespace {

// The lines every mail ends with: the program's line, then the home page's when the build names one.
const QString kFixedLines =
    QStringLiteral("\nAuto forwarding provided by KESTA replay tool.\n") +
    (QLatin1String(KESTA_HOMEPAGE).isEmpty() ? QString()
                                             : QStringLiteral("Download from " KESTA_HOMEPAGE "\n"));

// Builds server options that set only the server's mode. The tests use "refuse", "drop-data" and
// "silent"; every other option keeps its default.
SmtpServerOptions modeOptions(const QString& mode) {
    SmtpServerOptions options;
    options.mode = mode;
    return options;
}

// Builds options for a plain server that knows these credentials. With no certificate it offers no
// STARTTLS, which the "login without encryption" case relies on.
SmtpServerOptions loginOptions(const QString& user, const QString& password) {
    SmtpServerOptions options;
    options.user = user;
    options.password = password;
    return options;
}

// Each test gets a fresh temporary folder, a 5000-byte replay and settings with forwarding on
// toward 127.0.0.1. The port is left unset until startServer writes in the port of the server that
// test started.
class ForwardReplayTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        // A filed replay deep below the replay folder, with bytes of every value.
        m_replayPath = m_tmp.filePath("install/replay/bnet/1v1/[04-05-12]Bob(HU) vs Alice(RN~NE).w3g");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_replayPath).path()));
        // The factor 7 is odd, so each run of 256 bytes covers all 256 values. The i / 256 term
        // shifts each run by one so the data does not repeat every 256 bytes. For example, i = 1
        // gives 7 and i = 300 gives (2100 + 1) & 0xff = 53.
        for (int i = 0; i < 5000; ++i) {
            m_replayBytes.append(char((i * 7 + i / 256) & 0xff));
        }
        ASSERT_TRUE(writeBytes(m_replayPath, m_replayBytes));

        // Only the exact text "1" turns forwarding on, as NoTrafficUnlessEnabledIsExactlyOne
        // checks.
        m_settings.smtpEnabled = "1";
        m_settings.smtpHost = "127.0.0.1";
        m_settings.smtpAuthType = "None";
        // A user and password are set while the auth type is "None", so
        // NoLoginForNoneEvenWithAUserSet can show they are not sent unless the type asks for a
        // login.
        m_settings.smtpUserId = "bob";
        m_settings.smtpPassword = "s3cret";
        m_settings.smtpFromAddress = "kesta@example.test";
        m_settings.smtpRecipients = "friend@example.test";
    }

    // Reports false both when the file cannot be opened and when fewer bytes are written than
    // given.
    static bool writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    void startServer(const SmtpServerOptions& options = {}) {
        QString reason;
        // The server keeps its files in m_serverDir, or in m_tmp when that is empty.
        // FailingServers sets m_serverDir so each case gets a fresh log and fresh event counts.
        ASSERT_TRUE(m_server.start(m_serverDir.isEmpty() ? m_tmp.path() : m_serverDir, options, &reason))
            << reason.toStdString();
        m_settings.smtpPort = QString::number(m_server.port());
    }

    // A server offering STARTTLS with a fresh certificate, which m_options trusts.
    void startTlsServer(const QString& user = {}, const QString& password = {}) {
        // The certificate and key are made in the same folder the server uses. caFile then points
        // the client at that certificate, so the handshake succeeds unless a case clears caFile
        // afterwards.
        SmtpServerOptions options;
        QString reason;
        ASSERT_TRUE(testing_autosave::makeCertificate(m_serverDir.isEmpty() ? m_tmp.path() : m_serverDir,
                                                      &options.certFile, &options.keyFile, &reason))
            << reason.toStdString();
        options.user = user;
        options.password = password;
        m_options.caFile = options.certFile;
        startServer(options);
    }

    // Waits for one message and fails the test if the server saw more or fewer. An empty object is
    // returned when none came, so the callers' field checks fail instead of reading a missing
    // entry.
    QJsonObject onlyMessage() {
        EXPECT_TRUE(m_server.waitForEvents("message", 1));
        const QList<QJsonObject> messages = m_server.events("message");
        EXPECT_EQ(messages.size(), 1);
        return messages.isEmpty() ? QJsonObject() : messages.first();
    }

    QTemporaryDir m_tmp;
    QString m_serverDir; // where the server keeps its log; m_tmp when empty
    QString m_replayPath;
    QByteArray m_replayBytes;
    Settings m_settings;
    // Client-side mail options passed to every ForwardReplay call: the trusted certificate file
    // and the connect timeout.
    autosave::MailOptions m_options;
    SmtpServer m_server;
};

TEST_F(ForwardReplayTest, NoTrafficUnlessEnabledIsExactlyOne) {
    startServer();
    // None of these is exactly "1": blanks around the 1, "yes" and "true" all leave forwarding
    // off. No connection is made and no error is given.
    for (const char* enabled : {"0", "", "yes", " 1", "1 ", "true"}) {
        SCOPED_TRACE(enabled);
        m_settings.smtpEnabled = enabled;
        const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
        EXPECT_FALSE(result.attempted);
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(result.error.isEmpty());
    }
    // The same server takes a mail once forwarding is on, so the silence above was not a dead server.
    m_settings.smtpEnabled = "1";
    EXPECT_TRUE(autosave::ForwardReplay(m_replayPath, m_settings, m_options).sent);
    // One connection in all proves that the six disabled calls never reached the server.
    EXPECT_EQ(m_server.events("connect").size(), 1);
}

TEST_F(ForwardReplayTest, TheMessage) {
    startServer();
    m_settings.smtpBody = "";
    const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
    ASSERT_TRUE(result.sent) << result.error.toStdString();
    const QJsonObject message = onlyMessage();

    // With no sender name, the envelope sender and the From header are both the bare address.
    EXPECT_EQ(message.value("mail_from").toString(), "kesta@example.test");
    EXPECT_EQ(message.value("from").toString(), "kesta@example.test");
    EXPECT_TRUE(message.value("reply_to").isNull());
    // The subject is the file name without ".w3g", inside "Wc3 replay … attached.".
    EXPECT_EQ(message.value("subject").toString(), "Wc3 replay [04-05-12]Bob(HU) vs Alice(RN~NE) attached.");
    // An empty body still gives four entries: two empty lines and the two fixed lines.
    EXPECT_EQ(message.value("text").toString(), "\n" + kFixedLines);

    const QJsonArray attachments = message.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject attachment = attachments[0].toObject();
    EXPECT_EQ(attachment.value("filename").toString(), "[04-05-12]Bob(HU) vs Alice(RN~NE).w3g");
    EXPECT_EQ(attachment.value("encoding").toString().toLower(), "base64");
    // The attachment must come back byte for byte after base64 decoding, which the all-values
    // payload would expose.
    EXPECT_EQ(QByteArray::fromBase64(attachment.value("data_b64").toString().toLatin1()), m_replayBytes);
    // The folders of the filed replay do not reach the recipients.
    EXPECT_FALSE(message.value("raw").toString().contains(m_tmp.path()));
    EXPECT_FALSE(message.value("raw").toString().contains("bnet/1v1"));
}

TEST_F(ForwardReplayTest, BodySenderNameAndRecipients) {
    startServer();
    // The body mixes CRLF and LF and has no final newline. The check below expects LF line ends
    // and one added newline before the fixed lines.
    m_settings.smtpBody = "GG!\r\nSecond line\nthird";
    m_settings.smtpFromName = "Bob \"the\" Builder";
    // There are blanks around the addresses and a trailing comma. The expected result is three
    // recipients with blanks trimmed and the empty last entry dropped, joined in the To header by
    // ", ".
    m_settings.smtpRecipients = " one@example.test,two@example.test ,  three@example.test,";
    const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
    ASSERT_TRUE(result.sent) << result.error.toStdString();
    const QJsonObject message = onlyMessage();
    EXPECT_EQ(message.value("text").toString(), "GG!\nSecond line\nthird\n" + kFixedLines);
    EXPECT_EQ(message.value("rcpt_tos").toArray(),
              QJsonArray({"one@example.test", "two@example.test", "three@example.test"}));
    EXPECT_EQ(message.value("to").toString(), "one@example.test, two@example.test, three@example.test");
    // Quotes inside the sender name are escaped and the name is quoted in From, while the envelope
    // sender stays the bare address.
    EXPECT_EQ(message.value("from").toString(), "\"Bob \\\"the\\\" Builder\" <kesta@example.test>");
    EXPECT_EQ(message.value("mail_from").toString(), "kesta@example.test");
}

TEST_F(ForwardReplayTest, NamesBeyondAsciiAndControlCharactersStayInTheirHeader) {
    startServer();
    // The file name holds non-ASCII letters and a line break followed by "Bcc:". The line break
    // must not start a new header or add a recipient.
    const QString name = QString::fromUtf8("[05-01-01]Bjørn(HU) vs Ålice\nBcc: evil@example.test");
    const QString path = QFileInfo(m_replayPath).path() + "/" + name + ".w3g";
    ASSERT_TRUE(writeBytes(path, m_replayBytes));
    m_settings.smtpFromName = QString::fromUtf8("Bjørn");
    const autosave::MailResult result = autosave::ForwardReplay(path, m_settings, m_options);
    ASSERT_TRUE(result.sent) << result.error.toStdString();
    const QJsonObject message = onlyMessage();
    // Only the configured recipient is addressed, so the "Bcc:" text in the name added none.
    EXPECT_EQ(message.value("rcpt_tos").toArray(), QJsonArray({"friend@example.test"}));
    EXPECT_FALSE(message.value("raw").toString().contains("\nBcc:"));
    const QJsonArray attachments = message.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value("filename").toString(), name + ".w3g");
    EXPECT_EQ(message.value("from").toString(), QString::fromUtf8("Bjørn <kesta@example.test>"));
    // Only the part of the subject before the line break is checked as a prefix.
    EXPECT_TRUE(message.value("subject").toString().startsWith(
        QString::fromUtf8("Wc3 replay [05-01-01]Bjørn(HU) vs Ålice")));
}

TEST_F(ForwardReplayTest, NoLoginForNoneEvenWithAUserSet) {
    startServer(loginOptions("bob", "s3cret"));
    // The server here knows the credentials but still takes mail without a login. Each of these
    // four types gives a sent mail and no AUTH, because only the exact "Login" asks for a login.
    for (const char* type : {"None", "", "login", "LOGIN"}) {
        SCOPED_TRACE(type);
        m_settings.smtpAuthType = type;
        const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
        EXPECT_TRUE(result.sent) << result.error.toStdString();
    }
    EXPECT_TRUE(m_server.waitForEvents("message", 4));
    EXPECT_TRUE(m_server.events("auth").isEmpty());
}

TEST_F(ForwardReplayTest, LoginUsesAuthLoginAfterStartTls) {
    startTlsServer("bob", "s3cret");
    m_settings.smtpAuthType = "Login";
    const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
    ASSERT_TRUE(result.sent) << result.error.toStdString();
    const QList<QJsonObject> auths = m_server.events("auth");
    ASSERT_EQ(auths.size(), 1);
    // The server records the mechanism and the decoded credentials. The tls flag shows the login
    // came after STARTTLS.
    EXPECT_EQ(auths[0].value("mechanism").toString(), "LOGIN");
    EXPECT_EQ(auths[0].value("login").toString(), "bob");
    EXPECT_EQ(auths[0].value("password").toString(), "s3cret");
    EXPECT_TRUE(auths[0].value("tls").toBool());
    EXPECT_TRUE(onlyMessage().value("tls").toBool());
}

TEST_F(ForwardReplayTest, StartTlsIsUsedWhenOffered) {
    startTlsServer();
    const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
    ASSERT_TRUE(result.sent) << result.error.toStdString();
    // STARTTLS is used even when no login is configured.
    EXPECT_TRUE(onlyMessage().value("tls").toBool());
}

// Servers that fail, each a real server on 127.0.0.1: the mail fails with a reason, says whether
// trying again may help, and leaves nothing half sent; the next mail connects afresh.
TEST_F(ForwardReplayTest, FailingServers) {
    // One failing server: how to start it, the text the error must contain, the expected mayPass
    // value, and how many connections and logins the server should see.
    struct Case {
        const char* what;
        std::function<void(ForwardReplayTest&)> start; // starts the server and sets what it needs
        const char* reasonHas;                         // part of the error text
        bool mayPass;
        int connects; // connections the server saw
        int auths;    // logins it saw
    };
    const Case cases[] = {
        {"an untrusted certificate",
         [](ForwardReplayTest& t) {
             t.startTlsServer();
             // Clearing caFile after startTlsServer leaves only the system's authorities. The
             // handshake fails, but the failure counts as one that may pass later.
             t.m_options.caFile.clear(); // only the system's authorities: the test certificate is unknown
         },
         "certificate", true, 1, 0},
        {"a refused login",
         [](ForwardReplayTest& t) {
             t.startTlsServer("bob", "s3cret");
             t.m_settings.smtpAuthType = "Login";
             t.m_settings.smtpPassword = "wrong";
         },
         "535", false, 1, 1},
        {"a login without encryption on offer",
         [](ForwardReplayTest& t) {
             t.startServer(loginOptions("bob", "s3cret"));
             t.m_settings.smtpAuthType = "Login";
         },
         "only sent over an encrypted connection", true, 1, 0},
        {"nothing listening",
         [](ForwardReplayTest& t) {
             t.startServer();
             // The server is stopped before the mail, so it records zero connections.
             t.m_server.stop();
         },
         "", true, 0, 0},
        {"a server that refuses the recipient",
         [](ForwardReplayTest& t) { t.startServer(modeOptions("refuse")); },
         "the server replied \"550 5.7.1 Relaying denied for this sender\"", false, 1, 0},
        {"a server that drops the connection in the middle of the message",
         [](ForwardReplayTest& t) { t.startServer(modeOptions("drop-data")); }, "", true, 1, 0},
        {"a server that never answers",
         [](ForwardReplayTest& t) {
             t.startServer(modeOptions("silent"));
             // A 500 ms timeout keeps this case short against a server that accepts but never
             // answers.
             t.m_options.connectTimeoutMs = 500;
         },
         "", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary folder lives only for this iteration. The server is stopped at the end of
        // the iteration, before the folder is removed.
        QTemporaryDir serverDir;
        m_serverDir = serverDir.path();
        // The settings and options are saved before the case changes them, then restored after it.
        // A cleared caFile or a wrong password therefore does not carry over into the next case.
        const Settings settings = m_settings;
        const autosave::MailOptions options = m_options;
        c.start(*this);
        const autosave::MailResult result = autosave::ForwardReplay(m_replayPath, m_settings, m_options);
        EXPECT_TRUE(result.attempted);
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.error.contains(c.reasonHas)) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains("Weird server reply")) << result.error.toStdString();
        EXPECT_EQ(result.mayPass, c.mayPass) << result.error.toStdString();
        EXPECT_EQ(m_server.events("connect").size(), c.connects);
        EXPECT_EQ(m_server.events("auth").size(), c.auths);
        // No case may leave a delivered message behind, not even the one that drops mid-data.
        EXPECT_TRUE(m_server.events("message").isEmpty());
        m_server.stop();
        m_settings = settings;
        m_options = options;
    }
    // A refused login, then the right password: the next mail connects again and goes out.
    QTemporaryDir serverDir;
    m_serverDir = serverDir.path();
    startTlsServer("bob", "s3cret");
    m_settings.smtpAuthType = "Login";
    m_settings.smtpPassword = "wrong";
    // After the refused login the second call connects anew and sends. Nothing from the failed
    // session is reused.
    EXPECT_FALSE(autosave::ForwardReplay(m_replayPath, m_settings, m_options).sent);
    m_settings.smtpPassword = "s3cret";
    EXPECT_TRUE(autosave::ForwardReplay(m_replayPath, m_settings, m_options).sent);
}

TEST_F(ForwardReplayTest, SettingsThatCannotGiveAMailAreErrors) {
    startServer();
    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
        QString path;
    };
    const Case cases[] = {
        {"port abc", [](Settings& s) { s.smtpPort = "abc"; }, m_replayPath},
        {"port 0", [](Settings& s) { s.smtpPort = "0"; }, m_replayPath},
        {"port too large", [](Settings& s) { s.smtpPort = "70000"; }, m_replayPath},
        {"empty host", [](Settings& s) { s.smtpHost = ""; }, m_replayPath},
        {"host with a path", [](Settings& s) { s.smtpHost = "127.0.0.1/x"; }, m_replayPath},
        {"no recipients", [](Settings& s) { s.smtpRecipients = " , ,"; }, m_replayPath},
        {"recipient with a line break", [](Settings& s) { s.smtpRecipients = "a@example.test\r\nRSET"; },
         m_replayPath},
        {"sender with brackets", [](Settings& s) { s.smtpFromAddress = "a@x> <b@y"; }, m_replayPath},
        {"missing attachment", [](Settings&) {}, m_tmp.filePath("missing.w3g")},
    };
    // Each case changes a copy of the settings, so one bad value never carries into the next.
    // Every case counts as attempted, is not sent and gives an error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = m_settings;
        s.smtpPort = QString::number(m_server.port());
        c.change(s);
        const autosave::MailResult result = autosave::ForwardReplay(c.path, s, m_options);
        EXPECT_TRUE(result.attempted);
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(result.error.isEmpty());
    }
    // None of these settings let a message reach the server.
    EXPECT_TRUE(m_server.events("message").isEmpty());
}

TEST(SmtpPortNumber, LeadingBlanksThenDigits) {
    // Spaces and tabs in front are skipped, then digits are read up to the first other character
    // ("465abc" gives 465). A sign, no digits, or a value above 65535 gives 0. Leading zeros are
    // fine: " 0025" gives 25.
    const std::pair<const char*, int> cases[] = {
        {"25", 25},
        {"  587", 587},
        {"\t2525", 2525},
        {"465abc", 465},
        {"abc", 0},
        {"", 0},
        {"-25", 0},
        {"+25", 0},
        {"65535", 65535},
        {"65536", 0},
        {"99999999999999999999", 0},
        {" 0025", 25},
    };
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(autosave::smtpPortNumber(text), port) << text;
    }
}

} // namespace
