/*
 * Prints UTF-8 lines, escapes control characters either for one line of text or for a JSON string,
 * and reads option values from the argument list. "--set" assignments are checked against the
 * template setting names by readSetOption before loadSettingsWith applies them over the stored
 * settings.
 */
#include "CliText.h"

#include "Command.h"
#include "Naming.h"
#include "SettingsStore.h"

#include <cstdio>

namespace cli {

void printLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    // The line is written with an explicit byte count and flushed each time, so it keeps its order
    // relative to stderr output.
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7F) {
            out += QString::asprintf("\\x%02x", unsigned(u));
        } else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            out += QString::asprintf("\\u%04x", unsigned(u));
        } else {
            out += c;
        }
    }
    return out;
}

QString jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QString::asprintf("\\u%04x", c.unicode());
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
    return out;
}

bool optionValue(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    const QString& arg = args[i];
    if (arg == name) {
        // A bare "--name" as the last argument has no value: false, with i left unchanged.
        if (i + 1 == args.size()) {
            return false;
        }
        value = args[++i];
        return true;
    }
    // The caller has already matched "--name="; size() + 1 skips the '=', so "--folder=" gives an
    // empty value together with true.
    value = arg.mid(name.size() + 1);
    return true;
}

bool readSetOption(const char* command, const QStringList& args, qsizetype& i, SettingOverrides& overrides) {
    QString assignment;
    const bool present = optionValue(args, i, QStringLiteral("--set"), assignment);
    // The assignment is split at the first '=': "dateFormat=a=b" gives key dateFormat and value
    // "a=b". eq < 0 is refused before the key is used.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    const QString key = assignment.left(eq);
    if (!present || eq < 0 || !naming::templateSettingNames().contains(key)) {
        usageError(command, QStringLiteral("--set takes KEY=VALUE with KEY one of ") +
                                naming::templateSettingNames().join(QStringLiteral(", ")));
        return false;
    }
    overrides.append({key, assignment.mid(eq + 1)});
    return true;
}

Settings loadSettingsWith(const SettingOverrides& overrides) {
    Settings s;
    QString gateway;
    // The gateway is read and not used; the overrides are then applied in list order on top of the
    // stored values.
    settings::readStore(s, gateway);
    for (const auto& [key, value] : overrides) {
        naming::setTemplateSetting(s, key, value);
    }
    return s;
}

} // namespace cli
