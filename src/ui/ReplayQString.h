// Replay texts as QStrings for the windows.
//
// Names, messages and game facts are byte strings in the replay: valid UTF-8 is read as UTF-8,
// anything else byte by byte as Latin-1, so every byte shows as some character.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstring>

namespace ui {

inline QString replayString(const char* bytes, qsizetype length) {
    if (!bytes || length <= 0) {
        return QString();
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes, length));
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes, length);
}

inline QString replayString(const char* bytes) {
    return bytes ? replayString(bytes, static_cast<qsizetype>(std::strlen(bytes))) : QString();
}

} // namespace ui
