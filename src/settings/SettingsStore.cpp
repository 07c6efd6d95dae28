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
#include <optional>

namespace settings {

namespace {

const char* const kGameKey = "Software\\Blizzard Entertainment\\Warcraft III";

// A string value; absent, or of another type, reads as empty text.
QString readString(const QSettings& store, const char* name) {
    const QVariant value = store.value(QString::fromLatin1(name));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The rule of the templates, the port and the gateway: empty text or exactly "0" is not set.
bool isSet(const QString& text) {
    return !text.isEmpty() && text != u'0';
}

void readWithDefault(const QSettings& store, const char* name, QString& field, const char* fallback) {
    field = QString::fromUtf8(fallback);
    const QString stored = readString(store, name);
    if (isSet(stored)) {
        field = stored;
    }
}

void writeString(QSettings& store, const char* name, const QString& text) {
    store.setValue(QString::fromLatin1(name), text);
}

} // namespace

std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kCompanyName), QString::fromLatin1(kProgramTitle));
}

const std::vector<SettingField>& settingFields() {
    static const std::vector<SettingField> fields = {
        {"playerTemplate", &Settings::playerTemplate},
        {"playerSeperator", &Settings::playerSeperator},
        {"teamSeperator", &Settings::teamSeperator},
        {"actualSeperator", &Settings::actualSeperator},
        {"globalTemplate", &Settings::globalTemplate},
        {"teamOrder", &Settings::teamOrder},
        {"dateFormat", &Settings::dateFormat},
        {"smtpEnabled", &Settings::smtpEnabled},
        {"smtpHost", &Settings::smtpHost},
        {"smtpPort", &Settings::smtpPort},
        {"smtpAuthType", &Settings::smtpAuthType},
        {"smtpUserId", &Settings::smtpUserId},
        {"smtpPassword", &Settings::smtpPassword},
        {"smtpFromName", &Settings::smtpFromName},
        {"smtpFromAddress", &Settings::smtpFromAddress},
        {"smtpBody", &Settings::smtpBody},
        {"smtpRecipients", &Settings::smtpRecipients},
        {"genRunOnStartup", &Settings::genRunOnStartup},
        {"genReplayFolder", &Settings::genReplayFolder},
        {"genLadderHost", &Settings::genLadderHost},
        {"genGameCommand", &Settings::genGameCommand},
    };
    return fields;
}

const QStringList& gatewayNames() {
    static const QStringList names = {QStringLiteral("Lordaeron"), QStringLiteral("Azeroth"),
                                      QStringLiteral("Northrend"), QStringLiteral("Kalimdor")};
    return names;
}

void LoadSettings(Settings& s, QString& gateway) {
    InstallPath(); // read once, before the program's own values

    auto storePtr = openStore();
    QSettings& store = *storePtr;
    s.smtpEnabled = readString(store, "smtpEnabled");
    s.smtpHost = readString(store, "smtpHost");
    s.smtpPort = readString(store, "smtpPort");
    if (!isSet(s.smtpPort)) {
        s.smtpPort = QStringLiteral("25");
    }
    s.smtpAuthType = readString(store, "smtpAuthType");
    const QVariant password = store.value(QStringLiteral("smtpPassword"));
    s.smtpPassword =
        password.typeId() == QMetaType::QByteArray ? password::unprotect(password.toByteArray()) : QString();
    s.smtpUserId = readString(store, "smtpUserId");
    s.smtpFromName = readString(store, "smtpFromName");
    s.smtpFromAddress = readString(store, "smtpFromAddress");
    s.smtpBody = readString(store, "smtpBody");
    s.smtpRecipients = readString(store, "smtpRecipients");
    s.genRunOnStartup =
        readString(store, "genRunOnStartup") == u'0' ? QStringLiteral("0") : QStringLiteral("1");

    gateway = gatewayNames().first();
    const QString storedGateway = readString(store, "gateway");
    if (isSet(storedGateway) && gatewayNames().contains(storedGateway, Qt::CaseSensitive)) {
        gateway = storedGateway;
    }

    readWithDefault(store, "playerTemplate", s.playerTemplate, "$Name($RaceShort$ASeperator$ARaceShort)");
    readWithDefault(store, "actualSeperator", s.actualSeperator, "~");
    readWithDefault(store, "playerSeperator", s.playerSeperator, ",");
    readWithDefault(store, "teamSeperator", s.teamSeperator, " vs ");
    readWithDefault(store, "globalTemplate", s.globalTemplate, "[$Date]$Teams");
    readWithDefault(store, "teamOrder", s.teamOrder, "WF");
    readWithDefault(store, "dateFormat", s.dateFormat, "Y-M-D");

    s.genReplayFolder = readString(store, "genReplayFolder");
    readWithDefault(store, "genLadderHost", s.genLadderHost, kDefaultLadderHost);
    readWithDefault(store, "genGameCommand", s.genGameCommand, kDefaultGameCommand);
}

bool SaveSettings(const Settings& s, const QString& gateway) {
    SaveGateway(gateway);

    bool ok = true;
    {
        auto storePtr = openStore();
        QSettings& store = *storePtr;
        writeString(store, "playerTemplate", s.playerTemplate);
        writeString(store, "actualSeperator", s.actualSeperator);
        writeString(store, "playerSeperator", s.playerSeperator);
        writeString(store, "teamSeperator", s.teamSeperator);
        writeString(store, "globalTemplate", s.globalTemplate);
        writeString(store, "teamOrder", s.teamOrder);
        writeString(store, "dateFormat", s.dateFormat);
        writeString(store, "smtpEnabled", s.smtpEnabled);
        writeString(store, "smtpHost", s.smtpHost);
        writeString(store, "smtpPort", s.smtpPort);
        writeString(store, "smtpAuthType", s.smtpAuthType);
        writeString(store, "smtpUserId", s.smtpUserId);
        if (const auto stored = password::protect(s.smtpPassword)) {
            store.setValue(QStringLiteral("smtpPassword"), *stored);
        } else {
            ok = false; // no key: the stored password stays as it was
        }
        writeString(store, "smtpFromName", s.smtpFromName);
        writeString(store, "smtpFromAddress", s.smtpFromAddress);
        writeString(store, "smtpBody", s.smtpBody);
        writeString(store, "smtpRecipients", s.smtpRecipients);
        writeString(store, "genRunOnStartup", s.genRunOnStartup);
        writeString(store, "genReplayFolder", s.genReplayFolder);
        writeString(store, "genLadderHost", s.genLadderHost);
        writeString(store, "genGameCommand", s.genGameCommand);
        store.sync();
        ok = ok && store.status() == QSettings::NoError;
    }

    if (s.genRunOnStartup == u'1') {
        ok = autostart::writeEntry(autostart::runningExecutable()) && ok;
    } else {
        ok = autostart::removeEntry() && ok;
    }
    return ok;
}

void SaveGateway(const QString& gateway) {
    auto store = openStore();
    store->setValue(QStringLiteral("gateway"), gatewayNames().contains(gateway) ? gateway : QString());
    store->sync();
}

namespace {

QMutex installPathMutex;
std::optional<QString> installPathRead;

QString readInstallPath() {
    const QString prefixDir = wine::prefix();
    QFile file(prefixDir + QStringLiteral("/user.reg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const auto value =
        wine::readStringValue(file.readAll(), QString::fromLatin1(kGameKey), QStringLiteral("InstallPath"));
    if (!value || value->isEmpty()) {
        return QString();
    }
    return wine::toUnixPath(prefixDir, *value);
}

} // namespace

QString InstallPath() {
    QMutexLocker lock(&installPathMutex);
    if (!installPathRead) {
        installPathRead = readInstallPath();
    }
    return *installPathRead;
}

void resetInstallPathForTests() {
    QMutexLocker lock(&installPathMutex);
    installPathRead.reset();
}

QString replayFolder(const Settings& s) {
    if (!s.genReplayFolder.isEmpty()) {
        return s.genReplayFolder;
    }
    const QString install = InstallPath();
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

} // namespace settings
