// The settings store under faults: values written by hand, a damaged key file, files that are not
// regular files where the store, the key or the Wine registry should be.
#include "Password.h"
#include "SettingsStore.h"
#include "SettingsTestEnv.h"
#include "UserKey.h"
#include "WineRegistry.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <chrono>
#include <functional>
#include <future>
#include <sys/stat.h>

namespace {

using testenv::SettingsTest;

Settings load(QStringList* notices = nullptr) {
    Settings s;
    QString gateway;
    settings::readStore(s, gateway, notices);
    return s;
}

// Runs work on another thread and fails when it does not finish within ten seconds (a read that
// blocks on a FIFO would otherwise hang the test program).
void finishesAtOnce(const std::function<void()>& work, const char* what) {
    auto done = std::async(std::launch::async, work);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << what << " blocked";
    done.get();
}

void writeStoreFile(const QByteArray& text) {
    const QString path = settings::openStore()->fileName();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    ASSERT_TRUE(file.flush());
    // Qt keeps a parsed settings file and reads it again only when its size or modification time
    // changed; two texts of one length written within one clock tick would look unchanged.
    static int writes = 0;
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(++writes), QFileDevice::FileModificationTime));
}

TEST_F(SettingsTest, TextWithCommasWrittenByHandLoadsAsWritten) {
    // Every text setting, as a user writes it in the file: no quotes, a comma inside.
    int checked = 0;
    for (const auto& field : settings::settingFields()) {
        if (field.kind == settings::SettingKind::Password || field.kind == settings::SettingKind::Switch) {
            continue;
        }
        const QByteArray written = "a@x, b@y,c";
        writeStoreFile("[General]\n" + QByteArray(field.name) + "=" + written + "\n");
        EXPECT_EQ(load().*field.member, "a@x, b@y, c") << field.name;
        ++checked;
    }
    EXPECT_EQ(checked, 20);
    // The examples of the report.
    writeStoreFile(
        "[General]\nsmtpRecipients=a@x, b@y\nsmtpBody=hello, world\nglobalTemplate=$Date, $Teams\n");
    const Settings s = load();
    EXPECT_EQ(s.smtpRecipients, "a@x, b@y");
    EXPECT_EQ(s.smtpBody, "hello, world");
    EXPECT_EQ(s.globalTemplate, "$Date, $Teams");
}

TEST_F(SettingsTest, DefaultsComeFromTheTable) {
    const Settings defaults = settings::defaultSettings();
    const Settings loaded = load();
    for (const auto& field : settings::settingFields()) {
        EXPECT_EQ(defaults.*field.member, QString::fromUtf8(field.defaultValue)) << field.name;
        EXPECT_EQ(loaded.*field.member, defaults.*field.member) << field.name;
    }
}

// What can stand where the key file should be and cannot be used as the key.
const struct DamagedKey {
    const char* label;
    std::function<void(const QString&)> make;
} kDamagedKeys[] = {
    {"too short",
     [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("short");
     }},
    {"too long",
     [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(33, 'k'));
     }},
    {"empty",
     [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
     }},
    {"a FIFO",
     [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
};

TEST_F(SettingsTest, ADamagedKeyIsSetAsideAndReplaced) {
    for (const DamagedKey& damaged : kDamagedKeys) {
        SCOPED_TRACE(damaged.label);
        const QString keyFile = settings::userkey::keyFilePath();
        QDir(QFileInfo(keyFile).path()).removeRecursively();
        // A password saved under a good key, then the key is damaged.
        Settings s = load();
        s.genRunOnStartup = "0";
        s.smtpPassword = "secret";
        ASSERT_TRUE(settings::writeStore(s, "Lordaeron"));
        ASSERT_TRUE(QFile::remove(keyFile));
        damaged.make(keyFile);
        EXPECT_EQ(settings::userkey::keyFileState(), settings::userkey::KeyFileState::Damaged);

        // Loading tells the user the password must be entered again, and gives no noise for it.
        QStringList notices;
        finishesAtOnce([&] { s = load(&notices); }, "loading");
        EXPECT_EQ(s.smtpPassword, "");
        EXPECT_EQ(notices, QStringList{settings::password::lostNotice()});

        // Saving the password entered again works, sets the damaged key aside and says so.
        s.smtpPassword = "entered again";
        notices.clear();
        bool saved = false;
        finishesAtOnce([&] { saved = settings::writeStore(s, "Lordaeron", &notices); }, "saving");
        EXPECT_TRUE(saved);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains("entered again")) << notices[0].toStdString();
        EXPECT_EQ(settings::userkey::keyFileState(), settings::userkey::KeyFileState::Usable);
        EXPECT_EQ(QFileInfo(keyFile).size(), settings::userkey::kKeySize);
        const QStringList aside =
            QDir(QFileInfo(keyFile).path()).entryList({"key.damaged-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(notices[0].contains(aside[0]));
        EXPECT_EQ(load().smtpPassword, "entered again");
    }
}

TEST_F(SettingsTest, AStoreThatIsNotAFileIsRefusedAtOnce) {
    const QString path = settings::storeFilePath();
    EXPECT_EQ(path, settings::openStore()->fileName());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QStringList notices;
    Settings s;
    bool saved = true;
    finishesAtOnce(
        [&] {
            s = load(&notices);
            saved = settings::writeStore(s, "Azeroth", &notices);
        },
        "the store");
    EXPECT_EQ(s.playerTemplate, settings::defaultSettings().playerTemplate);
    EXPECT_FALSE(saved);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].contains("not a regular file"));
    QFile::remove(path);
}

TEST_F(SettingsTest, AWineRegistryThatIsNotAFileIsRefusedAtOnce) {
    ASSERT_TRUE(QDir().mkpath(prefix));
    const QString userReg = prefix + "/user.reg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(userReg).constData(), 0600), 0);
    QString install = "unset";
    finishesAtOnce([&] { install = settings::InstallPath(); }, "the install path");
    EXPECT_EQ(install, "");
    EXPECT_FALSE(settings::wine::readRegistryFile(userReg).has_value());
    EXPECT_FALSE(settings::wine::readRegistryFile(prefix).has_value());
}

} // namespace
