/*
 * Checks how settings are read from and written to the settings store. It covers defaults on a
 * first run, stored values that count as not set, strict matching for the start-up flag, the
 * all-accounts flag and the gateway, values of the wrong type, a save-and-load round trip, the
 * library folder list and the autostart entry with its quoted Exec line. Most tests use the
 * SettingsTest fixture, which empties the store and sets fresh HOME, XDG_DATA_HOME and WINEPREFIX
 * folders first. The helpers load and store go through settings::readStore and
 * settings::openStore, so each test reads back what the store holds after a sync.
 */
#include "SettingsStore.h"
#include "Autostart.h"
#include "SettingsTestEnv.h"

#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QStringList>

namespace {

using testenv::SettingsTest;

// Reads the whole store into a fresh Settings. The gateway comes back through a separate
// out-parameter, which is filled only when a pointer is given, so tests that don't check it pass
// nothing.
Settings load(QString* gateway = nullptr) {
    Settings s;
    QString g;
    settings::readStore(s, g);
    if (gateway != nullptr) {
        *gateway = g;
    }
    return s;
}

// Writes one raw value under its key and syncs at once, so the next load reads it back.
void store(const QString& name, const QVariant& value) {
    auto st = settings::openStore();
    st->setValue(name, value);
    st->sync();
}

TEST_F(SettingsTest, FirstRunGivesTheDefaults) {
    QString gateway;
    const Settings s = load(&gateway);
    EXPECT_EQ(s.playerTemplate, "$Name($RaceShort$ASeperator$ARaceShort)");
    EXPECT_EQ(s.playerSeperator, ",");
    EXPECT_EQ(s.teamSeperator, " vs ");
    EXPECT_EQ(s.actualSeperator, "~");
    EXPECT_EQ(s.globalTemplate, "[$Date]$Teams");
    EXPECT_EQ(s.teamOrder, "WF");
    EXPECT_EQ(s.dateFormat, "Y-M-D");
    EXPECT_EQ(s.smtpPort, "25");
    EXPECT_EQ(s.genRunOnStartup, "1");
    EXPECT_EQ(s.genLadderHost, "classic.battle.net");
    EXPECT_EQ(s.genGameCommand, "wine war3.exe");
    EXPECT_EQ(s.genSaveAllAccounts, "0");
    for (const char* empty :
         {"smtpEnabled", "smtpHost", "smtpAuthType", "smtpUserId", "smtpPassword", "smtpFromName",
          "smtpFromAddress", "smtpBody", "smtpRecipients", "genReplayFolder"}) {
        // Fields are found by name in settingFields, whose entries pair a name with a pointer to a
        // Settings member. A name that matches no entry checks nothing.
        for (const auto& field : settings::settingFields()) {
            if (qstrcmp(field.name, empty) == 0) {
                EXPECT_TRUE((s.*field.member).isEmpty()) << empty;
            }
        }
    }
    EXPECT_EQ(gateway, "Lordaeron");
    // No start-up entry and no key until the settings are first saved.
    EXPECT_FALSE(QFileInfo::exists(settings::autostart::entryPath()));
    EXPECT_FALSE(QFileInfo::exists(settings::userkey::keyFilePath()));
    // No Wine prefix: no install path, no replay folder.
    EXPECT_TRUE(settings::InstallPath().isEmpty());
    EXPECT_TRUE(settings::replayFolder(s).isEmpty());
}

// For these ten fields, both an empty text and "0" fall back to the default. "00" is kept as
// written, so the check compares the text exactly and does not parse a number.
TEST_F(SettingsTest, EmptyOrZeroMeansNotSetForTemplatesPortAndAdditions) {
    struct Case {
        const char* name;
        const char* fallback;
    };
    const Case cases[] = {
        {"playerTemplate", "$Name($RaceShort$ASeperator$ARaceShort)"},
        {"playerSeperator", ","},
        {"teamSeperator", " vs "},
        {"actualSeperator", "~"},
        {"globalTemplate", "[$Date]$Teams"},
        {"teamOrder", "WF"},
        {"dateFormat", "Y-M-D"},
        {"smtpPort", "25"},
        {"genLadderHost", "classic.battle.net"},
        {"genGameCommand", "wine war3.exe"},
    };
    for (const Case& c : cases) {
        // The same key is overwritten for each stored text, so each load checks only the latest
        // value.
        for (const char* stored : {"", "0"}) {
            store(QString::fromLatin1(c.name), QString::fromLatin1(stored));
            const Settings s = load();
            for (const auto& field : settings::settingFields()) {
                if (qstrcmp(field.name, c.name) == 0) {
                    EXPECT_EQ(s.*field.member, QString::fromUtf8(c.fallback))
                        << c.name << " = '" << stored << "'";
                }
            }
        }
        store(QString::fromLatin1(c.name), QStringLiteral("00"));
        const Settings s = load();
        for (const auto& field : settings::settingFields()) {
            if (qstrcmp(field.name, c.name) == 0) {
                EXPECT_EQ(s.*field.member, "00") << c.name;
            }
        }
    }
    // Other texts keep "0" as it is.
    store("smtpHost", "0");
    // smtpEnabled keeps "0" even though it looks like a flag, and an empty replay folder stays
    // empty.
    store("smtpEnabled", "0");
    store("genReplayFolder", "");
    const Settings s = load();
    EXPECT_EQ(s.smtpHost, "0");
    EXPECT_EQ(s.smtpEnabled, "0");
    EXPECT_EQ(s.genReplayFolder, "");
}

// Only the exact text "0" turns the flag off. A missing key, padded text, "00" or any other word
// reads as "1".
TEST_F(SettingsTest, RunOnStartupIsOneUnlessExactlyZero) {
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(), "1"}, {"0", "0"},  {"1", "1"},  {"2", "1"},
        {"", "1"},         {"00", "1"}, {" 0", "1"}, {"yes", "1"},
    };
    for (const auto& [stored, expected] : cases) {
        auto st = settings::openStore();
        // An invalid QVariant means the key is removed rather than written, so that case checks
        // the value of an absent key.
        if (stored.isValid()) {
            st->setValue("genRunOnStartup", stored);
        } else {
            st->remove("genRunOnStartup");
        }
        st->sync();
        EXPECT_EQ(load().genRunOnStartup, expected) << stored.toString().toStdString();
    }
}

// The mirror rule: only the exact text "1" turns the flag on, so "01" and " 1" read as "0".
TEST_F(SettingsTest, SaveAllAccountsIsZeroUnlessExactlyOne) {
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(), "0"}, {"1", "1"},  {"0", "0"},  {"2", "0"},
        {"", "0"},         {"01", "0"}, {" 1", "0"}, {"yes", "0"},
    };
    for (const auto& [stored, expected] : cases) {
        auto st = settings::openStore();
        if (stored.isValid()) {
            st->setValue("genSaveAllAccounts", stored);
        } else {
            st->remove("genSaveAllAccounts");
        }
        st->sync();
        EXPECT_EQ(load().genSaveAllAccounts, expected) << stored.toString().toStdString();
    }
}

// The gateway is kept only when it equals one of four names exactly, with the same case and no
// padding. Anything else, the empty text included, reads as Lordaeron.
TEST_F(SettingsTest, GatewayMatchesOneOfTheFourExactly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Lordaeron", "Lordaeron"}, {"Azeroth", "Azeroth"},   {"Northrend", "Northrend"},
        {"Kalimdor", "Kalimdor"},   {"azeroth", "Lordaeron"}, {"AZEROTH", "Lordaeron"},
        {"Azeroth ", "Lordaeron"},  {"Outland", "Lordaeron"}, {"0", "Lordaeron"},
        {"", "Lordaeron"},
    };
    for (const auto& [stored, expected] : cases) {
        store("gateway", QString::fromLatin1(stored));
        QString gateway;
        load(&gateway);
        EXPECT_EQ(gateway, expected) << stored;
    }
}

// writeGateway stores a name only on an exact match. "northrend" leaves an empty value, which load
// then turns into Lordaeron.
TEST_F(SettingsTest, WriteGatewayWritesOnlyTheFourNames) {
    settings::writeGateway("Northrend");
    EXPECT_EQ(settings::openStore()->value("gateway").toString(), "Northrend");
    settings::writeGateway("northrend");
    EXPECT_EQ(settings::openStore()->value("gateway").toString(), "");
    QString gateway;
    load(&gateway);
    EXPECT_EQ(gateway, "Lordaeron");
}

// A value stored as a type other than text reads as if the key were missing. Byte arrays and a
// rectangle give the default or empty, but a string list comes back joined with ", ". A password
// stored as plain text also reads as empty.
TEST_F(SettingsTest, ValueOfAnotherTypeReadsAsAbsent) {
    store("smtpHost", QByteArray("mail.example.org"));
    store("teamSeperator", QRect(1, 2, 3, 4));
    store("dateFormat", QStringList{"a", "b"}); // a list is text written with a comma: joined back
    store("smtpPort", QByteArray("587"));
    store("gateway", QByteArray("Azeroth"));
    store("smtpPassword", QStringLiteral("clear text is not a stored password"));
    QString gateway;
    const Settings s = load(&gateway);
    EXPECT_EQ(s.smtpHost, "");
    EXPECT_EQ(s.teamSeperator, " vs ");
    EXPECT_EQ(s.dateFormat, "a, b");
    EXPECT_EQ(s.smtpPort, "25");
    EXPECT_EQ(gateway, "Lordaeron");
    EXPECT_EQ(s.smtpPassword, "");
}

// Builds values that differ from every default, with non-ASCII letters, quotes, CR-LF, semicolons,
// equals signs, hashes and a folder list split by newlines. A round trip then shows any escaping
// or splitting that changes them. The password stays empty.
Settings sample() {
    Settings s;
    s.playerTemplate = "$Name[$Race]";
    s.playerSeperator = ", ";
    s.teamSeperator = " против ";
    s.actualSeperator = "=";
    s.globalTemplate = "$Date_$Teams";
    s.teamOrder = "LF";
    s.dateFormat = "D.M.Y";
    s.smtpEnabled = "1";
    s.smtpHost = "smtp.example.org";
    s.smtpPort = "587";
    s.smtpAuthType = "Login";
    s.smtpUserId = "user@example.org";
    s.smtpPassword = "";
    s.smtpFromName = "Jörg \"J\" Müller";
    s.smtpFromAddress = "joerg@example.org";
    s.smtpBody = "Line one\r\nLine two; with = and #";
    s.smtpRecipients = "a@example.org,b@example.org";
    s.genRunOnStartup = "0";
    s.genReplayFolder = "/home/someone/replays";
    s.genLadderHost = "eu.battle.net";
    s.genGameCommand = "wine \"C:\\Games\\war3.exe\"";
    s.genSaveAllAccounts = "1";
    s.genLibraryFolders = "/home/someone/old replays\n/mnt/archive, 2019";
    return s;
}

TEST_F(SettingsTest, SavedSettingsLoadBackUnchanged) {
    const Settings saved = sample();
    // writeStore reports failure with false. The test stops there, because nothing could be loaded
    // back.
    ASSERT_TRUE(settings::writeStore(saved, "Kalimdor"));
    QString gateway;
    const Settings loaded = load(&gateway);
    for (const auto& field : settings::settingFields()) {
        EXPECT_EQ(loaded.*field.member, saved.*field.member) << field.name;
    }
    EXPECT_EQ(gateway, "Kalimdor");
    EXPECT_EQ(settings::replayFolder(loaded), "/home/someone/replays");
    // Fixes the number of entries that settingFields lists at 23, which is how many fields the
    // loop above compares.
    EXPECT_EQ(settings::settingFields().size(), 23u);
    EXPECT_EQ(settings::libraryFolders(loaded),
              (QStringList{"/home/someone/old replays", "/mnt/archive, 2019"}));
}

// libraryFolders splits on newlines, trims each line, and drops blank lines and repeats while
// keeping first order. setLibraryFolders drops blank entries and entries with a newline, then
// joins the rest with newlines; commas are ordinary characters.
TEST(LibraryFolders, OnePerLineWithoutBlanksOrRepeats) {
    Settings s;
    EXPECT_TRUE(settings::libraryFolders(s).isEmpty()); // the default: none
    s.genLibraryFolders = "/a\n\n  /b b  \n/a\n";
    EXPECT_EQ(settings::libraryFolders(s), (QStringList{"/a", "/b b"}));
    settings::setLibraryFolders(s, {"/c", " ", "/bad\nname", "/d, e"});
    EXPECT_EQ(s.genLibraryFolders, "/c\n/d, e");
    EXPECT_EQ(settings::libraryFolders(s), (QStringList{"/c", "/d, e"}));
}

// Returns the text after "Exec=" on the first line that starts with it. It returns empty when the
// file can't be opened or has no such line.
QString execLine(const QString& entry) {
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith("Exec=")) {
            return line.mid(5);
        }
    }
    return QString();
}

// With the flag on, writeStore writes KESTA.desktop under the config home's autostart folder. Its
// Exec line runs this binary's quoted canonical path with --minimized. With the flag off, the file
// is deleted.
TEST_F(SettingsTest, AutostartEntryWrittenAndRemoved) {
    Settings s = sample();
    s.genRunOnStartup = "1";
    ASSERT_TRUE(settings::writeStore(s, "Lordaeron"));
    const QString entry = settings::autostart::entryPath();
    EXPECT_EQ(entry, testenv::configHome() + "/autostart/KESTA.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    // The canonical path resolves links, so the comparison uses the same resolved form as the
    // entry.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(execLine(entry), "\"" + executable + "\" --minimized");

    s.genRunOnStartup = "0";
    ASSERT_TRUE(settings::writeStore(s, "Lordaeron"));
    EXPECT_FALSE(QFileInfo::exists(entry));
    // Removing a missing entry is not an error.
    EXPECT_TRUE(settings::writeStore(s, "Lordaeron"));
}

// Each path is wrapped in double quotes. A quote, dollar sign, backtick or backslash gets a
// backslash, and every backslash is then doubled, so one backslash in the path becomes four. A
// percent sign is doubled.
TEST(AutostartQuoting, ExecArgumentsAreQuotedAndEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/KESTA", R"("/usr/bin/KESTA")"},
        {"/opt/my games/KESTA", R"("/opt/my games/KESTA")"},
        {"/opt/a\"b/KESTA", R"("/opt/a\\"b/KESTA")"},
        {"/opt/$HOME/`x`/KESTA", R"("/opt/\\$HOME/\\`x\\`/KESTA")"},
        {"/opt/back\\slash/KESTA", R"("/opt/back\\\\slash/KESTA")"},
        {"/opt/100%/KESTA", R"("/opt/100%%/KESTA")"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(settings::autostart::quoteExecArgument(QString::fromUtf8(path)),
                  QString::fromUtf8(expected))
            << path;
    }
}

} // namespace
