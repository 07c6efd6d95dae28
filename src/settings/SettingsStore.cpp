/*
 * Reads and writes the program's Settings in its native-format user QSettings store, driven by the
 * settingFields table of names, members, kinds and defaults. readStore starts from defaultSettings
 * and lays the stored values over it by kind, opening the password through
 * password::unprotectChecked. writeStore refuses an unusable store file, saves the gateway, writes
 * every field with the password sealed, and then creates or removes the autostart entry.
 * InstallPath reads the game's InstallPath from the Wine prefix's user.reg and caches it per
 * prefix; replayFolder and the library-folder helpers build paths from Settings.
 */
#include "SettingsStore.h"

#include "Autostart.h"
#include "Password.h"
#include "WinePrefixes.h"
#include "WineRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <optional>
#include <sys/stat.h>

namespace settings {

namespace {

const char* const kGameKey = "Software\\Blizzard Entertainment\\Warcraft III";

// A text value. A value written by hand with an unquoted comma reads as a list: joined back with
// ", ". Absent, or of another type, reads as empty text.
QString readString(const QSettings& store, const char* name) {
    const QVariant value = store.value(QString::fromLatin1(name));
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return value.toStringList().join(QStringLiteral(", "));
    default:
        return QString();
    }
}

// The rule of the templates, the port and the gateway: empty text or exactly "0" is not set.
bool isSet(const QString& text) {
    // Only the exact text "0" counts as not set; "00" or " 0" are set values.
    return !text.isEmpty() && text != u'0';
}

} // namespace

std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kCompanyName), QString::fromLatin1(kProgramTitle));
}

QString storeFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QString::fromLatin1(kCompanyName) + u'/' + QString::fromLatin1(kProgramTitle) +
           QStringLiteral(".conf");
}

bool storeFileUsable(QString* reason) {
    const QByteArray path = QFile::encodeName(storeFilePath());
    struct stat st {};
    // A failing stat covers a missing file; only an existing entry that is not a regular file,
    // such as a directory, makes the store unusable.
    if (::stat(path.constData(), &st) != 0 || S_ISREG(st.st_mode)) {
        return true; // missing (made on the first save), or a file
    }
    if (reason != nullptr) {
        *reason = QStringLiteral("The settings file %1 is not a regular file; the defaults are used and "
                                 "nothing is saved.")
                      .arg(storeFilePath());
    }
    return false;
}

const std::vector<SettingField>& settingFields() {
    using K = SettingKind;
    // The row order is the order of reading and writing. A new setting needs a member in Settings
    // and a row here; defaultSettings, readStore and writeStore then pick it up.
    static const std::vector<SettingField> fields = {
        {"playerTemplate", &Settings::playerTemplate, K::Defaulted,
         "$Name($RaceShort$ASeperator$ARaceShort)"},
        {"playerSeperator", &Settings::playerSeperator, K::Defaulted, ","},
        {"teamSeperator", &Settings::teamSeperator, K::Defaulted, " vs "},
        {"actualSeperator", &Settings::actualSeperator, K::Defaulted, "~"},
        {"globalTemplate", &Settings::globalTemplate, K::Defaulted, "[$Date]$Teams"},
        {"teamOrder", &Settings::teamOrder, K::Defaulted, "WF"},
        {"dateFormat", &Settings::dateFormat, K::Defaulted, "Y-M-D"},
        {"smtpEnabled", &Settings::smtpEnabled, K::Text, ""},
        {"smtpHost", &Settings::smtpHost, K::Text, ""},
        {"smtpPort", &Settings::smtpPort, K::Defaulted, "25"},
        {"smtpAuthType", &Settings::smtpAuthType, K::Text, ""},
        {"smtpUserId", &Settings::smtpUserId, K::Text, ""},
        {"smtpPassword", &Settings::smtpPassword, K::Password, ""},
        {"smtpFromName", &Settings::smtpFromName, K::Text, ""},
        {"smtpFromAddress", &Settings::smtpFromAddress, K::Text, ""},
        {"smtpBody", &Settings::smtpBody, K::Text, ""},
        {"smtpRecipients", &Settings::smtpRecipients, K::Text, ""},
        {"genRunOnStartup", &Settings::genRunOnStartup, K::Switch, "1"},
        {"genReplayFolder", &Settings::genReplayFolder, K::Text, ""},
        {"genLadderHost", &Settings::genLadderHost, K::Defaulted, "classic.battle.net"},
        {"genGameCommand", &Settings::genGameCommand, K::Defaulted, "wine war3.exe"},
        {"genSaveAllAccounts", &Settings::genSaveAllAccounts, K::Switch, "0"},
        {"genLibraryFolders", &Settings::genLibraryFolders, K::Text, ""},
    };
    return fields;
}

Settings defaultSettings() {
    Settings s;
    for (const SettingField& field : settingFields()) {
        // A pointer to member, so each row writes its default into the member it names; Text and
        // Password rows get empty text.
        s.*field.member = QString::fromUtf8(field.defaultValue);
    }
    return s;
}

const QStringList& gatewayNames() {
    static const QStringList names = {QStringLiteral("Lordaeron"), QStringLiteral("Azeroth"),
                                      QStringLiteral("Northrend"), QStringLiteral("Kalimdor")};
    return names;
}

void readStore(Settings& s, QString& gateway, QStringList* notices) {
    InstallPath(); // read once, before the program's own values

    s = defaultSettings();
    // Lordaeron, the first name, is the gateway whenever nothing valid is stored.
    gateway = gatewayNames().first();
    QString refused;
    if (!storeFileUsable(&refused)) {
        if (notices != nullptr) {
            notices->append(refused);
        }
        // When the store file is unusable, the caller still gets the full defaults.
        return;
    }
    auto storePtr = openStore();
    const QSettings& store = *storePtr;
    for (const SettingField& field : settingFields()) {
        QString& value = s.*field.member;
        switch (field.kind) {
        case SettingKind::Text:
            // A Text field takes the stored value as it is; when it is absent or of another type,
            // the field is empty.
            value = readString(store, field.name);
            break;
        case SettingKind::Defaulted:
            // A stored "" or "0" keeps the default; for example, smtpPort stored as "0" reads as
            // "25".
            if (const QString stored = readString(store, field.name); isSet(stored)) {
                value = stored;
            }
            break;
        case SettingKind::Switch: {
            // Its default unless stored exactly as the other of "0" and "1".
            const QString other = value == u'1' ? QStringLiteral("0") : QStringLiteral("1");
            if (readString(store, field.name) == other) {
                value = other;
            }
            break;
        }
        case SettingKind::Password: {
            const QVariant stored = store.value(QString::fromLatin1(field.name));
            // Only a binary value is opened; a text value leaves the password at its empty
            // default.
            if (stored.typeId() == QMetaType::QByteArray) {
                const password::Unprotected clear = password::unprotectChecked(stored.toByteArray());
                value = clear.text;
                if (clear.lost && notices != nullptr) {
                    notices->append(password::lostNotice());
                }
            }
            break;
        }
        }
    }

    const QString storedGateway = readString(store, "gateway");
    // The match is exact, so "azeroth" is ignored and the default gateway stays.
    if (isSet(storedGateway) && gatewayNames().contains(storedGateway, Qt::CaseSensitive)) {
        gateway = storedGateway;
    }
}

bool writeStore(const Settings& s, const QString& gateway, QStringList* notices) {
    QString refused;
    if (!storeFileUsable(&refused)) {
        if (notices != nullptr) {
            notices->append(refused);
        }
        return false;
    }
    // writeGateway opens its own QSettings, syncs it and lets it go before openStore below opens
    // another on the same file.
    writeGateway(gateway);

    bool ok = true;
    {
        auto storePtr = openStore();
        QSettings& store = *storePtr;
        for (const SettingField& field : settingFields()) {
            const QString& value = s.*field.member;
            if (field.kind != SettingKind::Password) {
                store.setValue(QString::fromLatin1(field.name), value);
            } else if (const auto stored = password::protect(value, notices)) {
                store.setValue(QString::fromLatin1(field.name), *stored);
            } else {
                ok = false; // no key: the stored password stays as it was
            }
        }
        store.sync();
        // status reflects the sync just done; a failure makes the result false, but it does not
        // stop the autostart step.
        ok = ok && store.status() == QSettings::NoError;
    }

    if (s.genRunOnStartup == u'1') {
        // The entry is rewritten with the current executable on every save, so it follows a moved
        // program. The call comes before && so that it runs even when ok is already false.
        ok = autostart::writeEntry(autostart::runningExecutable()) && ok;
    } else {
        ok = autostart::removeEntry() && ok;
    }
    return ok;
}

void writeGateway(const QString& gateway) {
    if (!storeFileUsable()) {
        return;
    }
    auto store = openStore();
    // A gateway not in the list is stored as empty text, which readStore treats as not set.
    store->setValue(QStringLiteral("gateway"), gatewayNames().contains(gateway) ? gateway : QString());
    store->sync();
}

namespace {

QMutex installPathMutex;
// The prefix read from and the install path it gave.
std::optional<std::pair<QString, QString>> installPathRead;

QString readInstallPath(const QString& prefixDir) {
    const auto contents = wine::readRegistryFile(prefixDir + QStringLiteral("/user.reg"));
    if (!contents) {
        return QString();
    }
    const auto value =
        wine::readStringValue(*contents, QString::fromLatin1(kGameKey), QStringLiteral("InstallPath"));
    // A missing user.reg, key or value, or an empty value, all give empty text, which replayFolder
    // takes as no default folder.
    if (!value || value->isEmpty()) {
        return QString();
    }
    return wine::toUnixPath(prefixDir, *value);
}

} // namespace

QString InstallPath() {
    const QString prefixDir = wine::prefix();
    // wine::prefix is asked before the lock; the lock only guards the check and the update of the
    // cache.
    QMutexLocker lock(&installPathMutex);
    if (!installPathRead || installPathRead->first != prefixDir) {
        installPathRead = std::make_pair(prefixDir, readInstallPath(prefixDir));
    }
    return installPathRead->second;
}

QString replayFolder(const Settings& s) {
    if (!s.genReplayFolder.isEmpty()) {
        return s.genReplayFolder;
    }
    const QString install = InstallPath();
    // For example, an install path /x/Warcraft III gives /x/Warcraft III/replay; with no install
    // path, the result is empty.
    return install.isEmpty() ? QString() : install + QStringLiteral("/replay");
}

QList<wine::ReplayFolderCandidate> replayFolderChoices() {
    QList<wine::ReplayFolderCandidate> out;
    const QString inUse = wine::prefix();
    for (const wine::ReplayFolderCandidate& candidate : wine::findReplayFolders(QDir::homePath())) {
        // The classic client's folder in the prefix in use is the default replay folder itself.
        if (candidate.kind == QLatin1String("install") && candidate.prefix.path == inUse) {
            continue;
        }
        out.append(candidate);
    }
    return out;
}

QStringList replayFolderCandidates() {
    QStringList out;
    for (const wine::ReplayFolderCandidate& candidate : replayFolderChoices()) {
        out.append(candidate.folder);
    }
    return out;
}

QStringList libraryFolders(const Settings& s) {
    QStringList folders;
    for (const QString& line : s.genLibraryFolders.split(QLatin1Char('\n'))) {
        const QString folder = line.trimmed();
        // Lines are trimmed before the duplicate check, so " /a" and "/a" give one folder, and
        // blank lines are dropped.
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders << folder;
        }
    }
    return folders;
}

void setLibraryFolders(Settings& s, const QStringList& folders) {
    QStringList kept;
    for (const QString& f : folders) {
        // An entry holding a newline is dropped whole, since it would split into two folders on
        // reading. Duplicates are kept here and only removed by libraryFolders.
        if (!f.trimmed().isEmpty() && !f.contains(QLatin1Char('\n'))) {
            kept << f.trimmed();
        }
    }
    s.genLibraryFolders = kept.join(QLatin1Char('\n'));
}

} // namespace settings
