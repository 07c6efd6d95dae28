// Fuzz target: the reader of Wine's registry files (user.reg) on arbitrary bytes, looking up the
// game's install path as the settings do and a few other key and value names.
#include "WineRegistry.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QString keys[] = {QStringLiteral("Software\\Blizzard Entertainment\\Warcraft III"),
                                   QStringLiteral("Software\\Wine"), QString()};
    static const QString values[] = {QStringLiteral("InstallPath"), QStringLiteral("a\"b\\c"), QString()};
    for (const QString& key : keys) {
        for (const QString& value : values) {
            (void)settings::wine::readStringValue(file, key, value);
        }
    }
    return 0;
}
