/*
 * Checks how the SMTP password is kept in the settings store: sealed with a per-user key that,
 * without a session bus, lives in a key file under the data home with owner-only permissions. The
 * helpers save Settings carrying a chosen password, reload it, and read or overwrite the raw
 * stored bytes, so tests can compare what is written with what a user gets back. The cases cover
 * round trips, a fresh sealed value on each save under one key, and reading and re-protecting the
 * older XOR form. They also cover falling back to that form when opening fails, refusing to store
 * a password when no key can be made, and tightening a loose key file.
 */
#include "Password.h"
#include "SettingsStore.h"
#include "SettingsTestEnv.h"
#include "UserKey.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace {

using testenv::SettingsTest;

// Starts from what the store holds, so only the password and the startup switch differ from the
// saved state.
Settings withPassword(const QString& password) {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.smtpPassword = password;
    s.genRunOnStartup = "0";
    return s;
}

QString loadPassword() {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    return s.smtpPassword;
}

// Raw bytes as saved, without the opening that readStore does.
QByteArray storedPassword() {
    return settings::openStore()->value("smtpPassword").toByteArray();
}

// sync puts the value on disk at once, so the next openStore or readStore sees it.
void setStoredPassword(const QByteArray& value) {
    auto store = settings::openStore();
    store->setValue("smtpPassword", value);
    store->sync();
}

// Masks off the file-type bits so the result compares directly with modes like 0600; a failed stat
// is reported and yields 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

TEST_F(SettingsTest, PasswordRoundTripThroughTheKeyFile) {
    // With no session bus the key can only come from the key file, which the checks below inspect.
    ASSERT_FALSE(settings::userkey::sessionBusPresent());
    const QString passwords[] = {QString::fromUtf8("s3cret pässwörd \"quoted\""),
                                 QString(300, u'x') + "tail"};
    for (const QString& password : passwords) {
        ASSERT_TRUE(settings::writeStore(withPassword(password), "Lordaeron"));
        EXPECT_EQ(loadPassword(), password);

        const QString keyFile = settings::userkey::keyFilePath();
        EXPECT_EQ(keyFile, dataHome + "/KESTA/key");
        EXPECT_EQ(QFileInfo(keyFile).size(), settings::userkey::kKeySize);
        EXPECT_EQ(modeOf(keyFile), mode_t(0600));
        EXPECT_EQ(modeOf(dataHome + "/KESTA"), mode_t(0700));

        // Stored as binary, neither in clear nor in the older form.
        const QByteArray stored = storedPassword();
        EXPECT_EQ(settings::openStore()->value("smtpPassword").typeId(), QMetaType::QByteArray);
        // The stored bytes must not contain the password in clear or in the older form, and the
        // store file must not contain it as UTF-8, Latin-1 or the older form.
        EXPECT_FALSE(stored.contains(password.toUtf8()));
        EXPECT_FALSE(stored.contains(settings::password::writeOlderForm(password)));
        const QByteArray file = storeFileBytes();
        EXPECT_FALSE(file.contains(password.toUtf8()));
        EXPECT_FALSE(file.contains(password.toLatin1()));
        EXPECT_FALSE(file.contains(settings::password::writeOlderForm(password)));
    }
}

// An empty password stores an empty value and makes no key file. A later save of "one" creates the
// key, and saving again reuses the same key bytes while the stored value changes.
TEST_F(SettingsTest, SameKeyForEverySaveAndEmptyPasswordNeedsNoKey) {
    ASSERT_TRUE(settings::writeStore(withPassword(""), "Lordaeron"));
    EXPECT_TRUE(storedPassword().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(settings::userkey::keyFilePath()));
    EXPECT_EQ(loadPassword(), "");

    ASSERT_TRUE(settings::writeStore(withPassword("one"), "Lordaeron"));
    QFile key(settings::userkey::keyFilePath());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray firstKey = key.readAll();
    key.close();
    const QByteArray firstStored = storedPassword();
    ASSERT_TRUE(settings::writeStore(withPassword("one"), "Lordaeron"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), firstKey);
    // A new nonce every time.
    EXPECT_NE(storedPassword(), firstStored);
    EXPECT_EQ(loadPassword(), "one");
}

TEST_F(SettingsTest, OlderFormIsReadAndSavedProtected) {
    // The older form: each byte XOR the mask byte, at most 128 bytes.
    QByteArray older = "legacy-secret";
    for (char& c : older) {
        // The older form is built by hand rather than through writeOlderForm, so the mask constant
        // is also checked against the rule above.
        c = char(static_cast<unsigned char>(c) ^ settings::password::kOlderFormMask);
    }
    setStoredPassword(older);
    // Reading here goes through the older value just stored; the same text is set as the password
    // so the save below re-protects it.
    const Settings loaded = withPassword("legacy-secret");
    EXPECT_EQ(loadPassword(), "legacy-secret");

    ASSERT_TRUE(settings::writeStore(loaded, "Lordaeron"));
    const QByteArray stored = storedPassword();
    EXPECT_NE(stored, older);
    // value(0) gives the first existing key, or an empty array when there is none, and opening
    // would then fail.
    const auto opened = settings::password::open(settings::userkey::existingKeys().value(0), stored);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, "legacy-secret");
    EXPECT_EQ(loadPassword(), "legacy-secret");

    // Longer than 128 bytes: the first 128 count.
    setStoredPassword(settings::password::writeOlderForm(QString(200, u'p')));
    // 200 'p' characters written in the older form read back as only the first 128.
    EXPECT_EQ(loadPassword(), QString(128, u'p'));
}

TEST_F(SettingsTest, TamperedValueReadsAsOlderForm) {
    ASSERT_TRUE(settings::writeStore(withPassword("original"), "Lordaeron"));
    QByteArray tampered = storedPassword();
    // Flipping the lowest bit of the last byte makes the sealed value fail to open, so reading
    // falls back to the older form of those same bytes.
    tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 0x01);
    setStoredPassword(tampered);
    const QString read = loadPassword();
    EXPECT_NE(read, "original");
    EXPECT_EQ(read, settings::password::readOlderForm(tampered));

    // So is a value under a key that is gone.
    ASSERT_TRUE(settings::writeStore(withPassword("original"), "Lordaeron"));
    const QByteArray stored = storedPassword();
    // With the key file removed, the sealed value cannot be opened, and it is likewise read as the
    // older form.
    ASSERT_TRUE(QFile::remove(settings::userkey::keyFilePath()));
    EXPECT_EQ(loadPassword(), settings::password::readOlderForm(stored));
}

TEST_F(SettingsTest, NoKeyMeansThePasswordIsNotStored) {
    // The data folder cannot be made: it is a file.
    QFile blocker(dataHome);
    // The parent is made first so that an empty file can take dataHome's own path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dataHome).path()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setStoredPassword("previous");
    // writeStore reports failure, keeps the previous stored value and puts the new password
    // nowhere in the file.
    EXPECT_FALSE(settings::writeStore(withPassword("must not leak"), "Lordaeron"));
    EXPECT_EQ(storedPassword(), "previous");
    EXPECT_FALSE(storeFileBytes().contains("must not leak"));
    // The other settings are still saved.
    EXPECT_EQ(settings::openStore()->value("smtpPort").toString(), "25");
}

TEST_F(SettingsTest, LooseKeyFileIsMadeTheUsersAlone) {
    ASSERT_TRUE(settings::writeStore(withPassword("pw"), "Lordaeron"));
    const QString keyFile = settings::userkey::keyFilePath();
    // Loosening the key file to 0644 and then loading checks that reading the key sets it back to
    // 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), 0644), 0);
    EXPECT_EQ(loadPassword(), "pw");
    EXPECT_EQ(modeOf(keyFile), mode_t(0600));
}

} // namespace
