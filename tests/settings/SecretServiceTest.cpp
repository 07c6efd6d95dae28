// The password's key in a real Secret Service. secret_service_test.sh runs these under their own
// session bus with an unlocked gnome-keyring; anywhere else they are skipped.
#include "Password.h"
#include "SettingsStore.h"
#include "SettingsTestEnv.h"
#include "UserKey.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

using testenv::SettingsTest;

// Skips every test unless KESTA_TEST_SECRET_SERVICE is exactly "1". The skip comes before the base
// SetUp, so no test environment is built for a skipped test.
class SecretServiceTest : public SettingsTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KESTA_TEST_SECRET_SERVICE") != QLatin1String("1")) {
            GTEST_SKIP() << "runs under secret_service_test.sh";
        }
        SettingsTest::SetUp();
    }
};

// The key as the Secret Service holds it, read past the program's own code.
QByteArray keyInSecretService() {
    // Asks the keychain for the entry "smtpPassword key" under service KESTA, whose text is
    // decoded from base64 into the key.
    auto* job = new QKeychain::ReadPasswordJob("KESTA");
    job->setKey("smtpPassword key");
    QEventLoop loop;
    QByteArray key;
    // The key is kept only when the job reports no error, so any keychain failure returns an empty
    // array; the loop is quit either way.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        if (job->error() == QKeychain::NoError) {
            key = QByteArray::fromBase64(job->textData().toLatin1());
        }
        loop.quit();
    });
    // If the job never finishes, the loop ends after ten seconds and the empty key fails the
    // comparison in the test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return key;
}

// With a session bus, saving a password must put the key in the Secret Service and write no key
// file. The key reported for writing must match the keychain's copy, open the stored value, and
// reload the same password.
TEST_F(SecretServiceTest, PasswordRoundTripThroughTheSecretService) {
    ASSERT_TRUE(settings::userkey::sessionBusPresent());
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.genRunOnStartup = "0";
    s.smtpPassword = QString::fromUtf8("kéy-ring pässword");
    ASSERT_TRUE(settings::writeStore(s, gateway));

    settings::userkey::Source source = settings::userkey::Source::None;
    // keyForWriting reports through the pointer where the key came from, which starts as None so
    // an unset source fails the check.
    const QByteArray key = settings::userkey::keyForWriting(&source);
    EXPECT_EQ(source, settings::userkey::Source::SecretService);
    EXPECT_EQ(key.size(), settings::userkey::kKeySize);
    EXPECT_EQ(keyInSecretService(), key);
    EXPECT_FALSE(QFileInfo::exists(settings::userkey::keyFilePath()));

    const QByteArray stored = settings::openStore()->value("smtpPassword").toByteArray();
    const auto opened = settings::password::open(key, stored);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(QString::fromUtf8(*opened), s.smtpPassword);
    EXPECT_FALSE(storeFileBytes().contains(s.smtpPassword.toUtf8()));

    Settings loaded;
    settings::readStore(loaded, gateway);
    EXPECT_EQ(loaded.smtpPassword, s.smtpPassword);
}

} // namespace
