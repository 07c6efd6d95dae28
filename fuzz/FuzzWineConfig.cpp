// Fuzz target: the readers of the configuration files that name Wine prefixes (a Lutris game's YAML,
// Steam's libraryfolders.vdf) and of Wine's user.reg, on arbitrary bytes.
#include "WinePrefixes.h"
#include "WineRegistry.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)settings::wine::lutrisPrefix(bytes, QStringLiteral("/home/ann"));
    (void)settings::wine::steamLibraries(bytes);
    (void)settings::wine::readStringValue(bytes,
                                          QStringLiteral("Software\\Blizzard Entertainment\\Warcraft III"),
                                          QStringLiteral("InstallPath"));
    return 0;
}
