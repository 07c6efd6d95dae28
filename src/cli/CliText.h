// Helpers shared by the subcommands for their output.
#pragma once

#include <QString>

namespace cli {

// Writes a line to stdout (UTF-8) and flushes it.
void printLine(const QString& line);

// A JSON string literal of text, quotes included (for output whose key order is fixed by hand).
QString jsonString(const QString& text);

} // namespace cli
