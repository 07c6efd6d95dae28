#include "CliText.h"

#include <QStringDecoder>
#include <cstdio>
#include <cstring>

namespace cli {

QString replayText(const char* bytes, qsizetype length) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes, length));
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes, length);
}

QString replayText(const char* bytes) {
    return bytes ? replayText(bytes, static_cast<qsizetype>(std::strlen(bytes))) : QString();
}

void printLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace cli
