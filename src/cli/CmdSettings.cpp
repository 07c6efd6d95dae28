// kesta-cli settings: what the program loads from its settings store. The password is never printed.
#include "CliText.h"
#include "Command.h"
#include "SettingsStore.h"
#include "WinePrefixes.h"

#include <QDir>

#include <QList>
#include <cstdio>
#include <utility>

namespace {

// Reports the settings the program loads. runSettings reads the store once into a Settings value
// and a gateway, and prints any notices it produced on stderr. It then builds name/value rows:
// InstallPath, the replay folder derived from the settings, the gateway, and every entry of
// settingFields read through its member pointer. Replay folder candidates from the Wine prefixes
// under the home folder are found separately. Rows and candidates are printed either as one JSON
// object or as name: value lines.
const char* const kHelp =
    "usage: kesta-cli settings [--json]\n"
    "Prints what the program loads from its settings store: InstallPath, the replay folder in use, the\n"
    "gateway, every setting and the replay folders found in the user's Wine prefixes (candidates).\n"
    "With --json, one JSON object. The password shows only as \"set\" or \"\".\n";

// For the readable form: line breaks and tabs shown as escapes, so each setting stays on one line.
QString oneLine(QString text) {
    // Backslashes are doubled first. Otherwise the backslashes of the escapes added below would be
    // doubled too, and a literal backslash followed by n would look the same as an escaped line
    // break.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return text;
}

// The members of one candidate replay folder in the JSON form.
QList<std::pair<QString, QString>> candidateFields(const settings::wine::ReplayFolderCandidate& c) {
    // Each pair becomes one JSON member, in this order.
    return {{QStringLiteral("folder"), c.folder},          {QStringLiteral("kind"), c.kind},
            {QStringLiteral("account"), c.account},        {QStringLiteral("prefix"), c.prefix.path},
            {QStringLiteral("source"), c.prefix.source},   {QStringLiteral("name"), c.prefix.name},
            {QStringLiteral("installPath"), c.installPath}};
}

int runSettings(const QStringList& args) {
    bool json = false;
    // Any argument other than --help, -h and --json ends the command with a usage error, even
    // after --json.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        }
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return cli::usageError("settings", QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            return cli::usageError("settings", QStringLiteral("unexpected argument '%1'").arg(arg));
        }
    }

    Settings s;
    QString gateway;
    QStringList notices;
    settings::readStore(s, gateway, &notices);
    for (const QString& notice : notices) {
        std::fprintf(stderr, "kesta-cli settings: %s\n", notice.toUtf8().constData());
    }

    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("InstallPath"), settings::InstallPath()});
    rows.append({QStringLiteral("replayFolder"), settings::replayFolder(s)});
    rows.append({QStringLiteral("gateway"), gateway});
    for (const auto& field : settings::settingFields()) {
        // field.member is a pointer to a QString member of Settings, so every listed setting is
        // read the same way.
        QString value = s.*field.member;
        // The password row is reduced to "set" or an empty string before either form is built.
        if (field.member == &Settings::smtpPassword) {
            value = value.isEmpty() ? QString() : QStringLiteral("set");
        }
        rows.append({QString::fromLatin1(field.name), value});
    }

    const QList<settings::wine::ReplayFolderCandidate> candidates =
        settings::wine::findReplayFolders(QDir::homePath());
    if (json) {
        QStringList members;
        // Names and values are escaped by jsonString, and the candidates are appended as a final
        // array member.
        for (const auto& [name, value] : rows) {
            members.append(cli::jsonString(name) + QLatin1Char(':') + cli::jsonString(value));
        }
        QStringList found;
        for (const auto& c : candidates) {
            QStringList fields;
            for (const auto& [name, value] : candidateFields(c)) {
                fields.append(cli::jsonString(name) + QLatin1Char(':') + cli::jsonString(value));
            }
            found.append(QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}'));
        }
        members.append(QStringLiteral("\"candidates\":[") + found.join(QLatin1Char(',')) + QLatin1Char(']'));
        cli::printLine(QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
    } else {
        for (const auto& [name, value] : rows) {
            cli::printLine(name + QStringLiteral(": ") + oneLine(value));
        }
        for (const auto& c : candidates) {
            // The readable form shows only the folder, source and prefix path of each candidate;
            // the JSON form carries all of candidateFields.
            cli::printLine(QStringLiteral("candidate: %1 (%2 prefix %3)")
                               .arg(oneLine(c.folder), c.prefix.source, oneLine(c.prefix.path)));
        }
    }
    return cli::kExitOk;
}

} // namespace

KESTA_CLI_COMMAND("settings", "print the settings the program loads (the password only as \"set\")",
                  runSettings);
