// A fixture for the auto-save's tests: a replay folder in a temporary folder, and the settings read
// from a settings store of the run's own (mail off).
#pragma once

#include "Settings.h"
#include "SettingsStore.h"
#include "SmtpServer.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testing_autosave {

class ReplayFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The settings store of this run lives in a folder of its own.
        static QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("WINEPREFIX", (home.path() + "/wine").toUtf8());
    }

    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(m_tmp.isValid());
        m_folder = m_tmp.filePath("replay");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        QString gateway;
        settings::readStore(m_settings, gateway);
        m_settings.smtpEnabled = "0";
    }

    QTemporaryDir m_tmp;
    QString m_folder;
    Settings m_settings;
};

} // namespace testing_autosave
