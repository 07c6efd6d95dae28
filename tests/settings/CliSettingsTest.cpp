// kesta-cli settings, run as a program against the test's own settings store and Wine prefix.
#include "SettingsStore.h"
#include "SettingsTestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using testenv::SettingsTest;

// Result of one run. status stays -1 when the program does not finish in time or does not exit
// normally, so asserting status 0 also catches a crash or a hang.
struct CliRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program at the build-time KESTA_CLI_PATH with "settings" put before args and waits at
// most sixty seconds. Output is collected only after it finishes; on a timeout the default result
// comes back unread.
CliRun runCli(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(KESTA_CLI_PATH), QStringList{"settings"} + args);
    CliRun run;
    if (!cli.waitForFinished(60000)) {
        return run;
    }
    run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = cli.readAllStandardOutput();
    run.err = cli.readAllStandardError();
    return run;
}

// Builds a Wine prefix whose registry points at a game folder and saves settings with a password.
// Then it checks that neither the JSON nor the text output carries the password, only the word
// "set", and that an empty password prints as an empty string.
TEST_F(SettingsTest, CliPrintsWhatIsLoadedWithThePasswordOnlyAsSet) {
    // A Wine prefix with the game.
    ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/Games/Warcraft III"));
    // The relative link makes dosdevices/c: lead to drive_c, so the C: path in user.reg can be
    // found inside the prefix.
    ASSERT_TRUE(QFile::link("../drive_c", prefix + "/dosdevices/c:"));
    QFile reg(prefix + "/user.reg");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write("WINE REGISTRY Version 2\n\n[Software\\\\Blizzard Entertainment\\\\Warcraft III] 1700000000\n"
              "\"InstallPath\"=\"C:\\\\Games\\\\Warcraft III\"\n");
    reg.close();
    // The canonical path is compared, so the InstallPath printed by the program must be the
    // resolved folder, not a path through the link.
    const QString install = QFileInfo(prefix + "/drive_c/Games/Warcraft III").canonicalFilePath();

    Settings s;
    QString gateway;
    // Reading first gives each field what the store holds, so only the fields set below differ
    // from the saved state.
    settings::readStore(s, gateway);
    const QString password = QStringLiteral("hunter2-never-printed");
    s.smtpPassword = password;
    s.smtpHost = "smtp.example.org";
    s.smtpBody = "one\r\ntwo";
    s.genRunOnStartup = "0";
    ASSERT_TRUE(settings::writeStore(s, "Northrend"));

    const CliRun json = runCli({"--json"});
    ASSERT_EQ(json.status, 0) << json.err.constData();
    EXPECT_FALSE(json.out.contains(password.toUtf8()));
    EXPECT_FALSE(json.err.contains(password.toUtf8()));
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.constData();
    EXPECT_EQ(object.value("InstallPath").toString(), install);
    EXPECT_EQ(object.value("replayFolder").toString(), install + "/replay");
    EXPECT_EQ(object.value("gateway").toString(), "Northrend");
    EXPECT_EQ(object.value("smtpPassword").toString(), "set");
    EXPECT_EQ(object.value("smtpHost").toString(), "smtp.example.org");
    EXPECT_EQ(object.value("smtpBody").toString(), "one\r\ntwo");
    EXPECT_EQ(object.value("smtpPort").toString(), "25");
    EXPECT_EQ(object.value("genLadderHost").toString(), "classic.battle.net");
    EXPECT_EQ(object.value("genSaveAllAccounts").toString(), "0");
    // Every setting field must be present as a JSON string, including the ones never set here.
    for (const auto& field : settings::settingFields()) {
        EXPECT_TRUE(object.value(field.name).isString()) << field.name;
    }
    // The settings, InstallPath, replayFolder, gateway and the candidate replay folders (none here).
    EXPECT_EQ(object.size(), qsizetype(settings::settingFields().size() + 4));
    EXPECT_EQ(object.value("candidates").toArray(), QJsonArray());

    const CliRun text = runCli({});
    ASSERT_EQ(text.status, 0);
    EXPECT_FALSE(text.out.contains(password.toUtf8()));
    EXPECT_TRUE(text.out.contains("smtpPassword: set\n"));
    EXPECT_TRUE(text.out.contains(("InstallPath: " + install + "\n").toUtf8()));

    s.smtpPassword.clear();
    ASSERT_TRUE(settings::writeStore(s, "Northrend"));
    const CliRun none = runCli({"--json"});
    // toString("missing") returns "missing" when the key is absent or not a string, so this tells
    // an empty password printed as "" apart from a dropped key.
    EXPECT_EQ(QJsonDocument::fromJson(none.out).object().value("smtpPassword").toString("missing"), "");
}

// A usage error must exit with status 2, print nothing on standard output and print exactly one
// line on standard error, prefixed with the program and subcommand.
TEST_F(SettingsTest, CliHelpAndUsageErrors) {
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: kesta-cli settings"));
    for (const char* bad : {"--bogus", "extra"}) {
        const CliRun run = runCli({QString::fromLatin1(bad)});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_TRUE(run.err.startsWith("kesta-cli settings: ")) << run.err.constData();
    }
}

} // namespace
