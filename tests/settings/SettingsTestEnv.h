// Each settings test runs in temporary folders of its own: HOME, XDG_DATA_HOME and WINEPREFIX are new
// for every test (so the install path is read again); XDG_CONFIG_HOME is one folder for the whole test
// program (the settings store keeps the first one it sees) and the store is emptied before every test.
#pragma once

#include "SettingsStore.h"
#include "UserKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testenv {

inline QString configHome() {
    static QTemporaryDir dir;
    return dir.path();
}

// Sets the process-wide folders before anything reads them; call first in every test program.
inline void prepareProcess() {
    static const bool done = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
        // Only the test that starts its own session bus talks to a Secret Service.
        if (qEnvironmentVariable("KESTA_TEST_SECRET_SERVICE") != QLatin1String("1")) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("XDG_RUNTIME_DIR");
        }
        return true;
    }();
    (void)done;
}

inline void ensureCoreApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "settings_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareProcess();
        ensureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
        home = m_dir.path() + QStringLiteral("/home");
        dataHome = m_dir.path() + QStringLiteral("/data");
        prefix = m_dir.path() + QStringLiteral("/wine");
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
        auto store = settings::openStore();
        store->clear();
        store->sync();
        QDir(configHome() + QStringLiteral("/autostart")).removeRecursively();
    }

    // The bytes of the store's file as they are on disk.
    static QByteArray storeFileBytes() {
        QFile file(settings::openStore()->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString home;
    QString dataHome;
    QString prefix;
};

} // namespace testenv
