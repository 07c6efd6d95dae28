// Helpers shared by the subcommands for their output.
#pragma once

#include "Settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace cli {

// Writes a line to stdout (UTF-8) and flushes it.
void printLine(const QString& line);

// Text from a replay or the file system made safe for one line of text output: line feeds, carriage
// returns and tabs become \n, \r and \t; every other control character (C0, DEL, C1) and the Unicode
// line and paragraph separators become \xHH or \uHHHH. Everything else is kept as it is.
QString escapeControls(const QString& text);

// A JSON string literal of text, quotes included (for output whose key order is fixed by hand).
QString jsonString(const QString& text);

// The value of an option at args[i], given as "--name VALUE" (i moves past VALUE) or "--name=VALUE".
// False when a separate value is missing.
bool optionValue(const QStringList& args, qsizetype& i, const QString& name, QString& value);

using SettingOverrides = QList<std::pair<QString, QString>>;
// Reads the "--set KEY=VALUE" at args[i] into overrides. False, after the usage message for command,
// when it names no template setting.
bool readSetOption(const char* command, const QStringList& args, qsizetype& i, SettingOverrides& overrides);
// The settings from the user's store, with the overrides applied for this run.
Settings loadSettingsWith(const SettingOverrides& overrides);

} // namespace cli
