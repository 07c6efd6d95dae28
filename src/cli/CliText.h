// Helpers shared by the subcommands for turning replay bytes into output text.
#pragma once

#include <QString>

namespace cli {

// Replay texts are byte strings: valid UTF-8 is taken as UTF-8, anything else byte by byte as Latin-1.
QString replayText(const char* bytes);
QString replayText(const char* bytes, qsizetype length);

// Writes a line to stdout (UTF-8) and flushes it.
void printLine(const QString& line);

} // namespace cli
