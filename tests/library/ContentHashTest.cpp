// The content hash is the SHA-1 of the bytes (the JSON contract says so, and scripts compare it with
// sha1sum): the same digest as Qt's for every length around the 64-byte blocks and their padding,
// for a large buffer, and for every corpus replay.
#include "ReplayFacts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

} // namespace

TEST(ContentHash, KnownDigests) {
    EXPECT_EQ(library::contentHash(QByteArray()), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(library::contentHash("abc"), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(library::contentHash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1"));
}

TEST(ContentHash, EqualsSha1AtEveryLengthAroundTheBlocks) {
    QByteArray bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        x = x * 1103515245 + 12345;
        bytes.append(static_cast<char>(x >> 16));
    }
    for (int n = 0; n <= 300; ++n) {
        const QByteArray part = bytes.left(n);
        ASSERT_EQ(library::contentHash(part), sha1(part)) << n << " bytes";
    }
    for (int n : {511, 512, 513, 4095, 4096, 65536 + 55, 65536 + 56, 1 << 20}) {
        const QByteArray part = bytes.left(n);
        ASSERT_EQ(library::contentHash(part), sha1(part)) << n << " bytes";
    }
}

TEST(ContentHash, EqualsSha1ForEveryCorpusReplay) {
    const QDir corpus(QStringLiteral(KESTA_CORPUS_DIR "/replays"));
    const QStringList names = corpus.entryList({QStringLiteral("*.w3g")}, QDir::Files);
    ASSERT_GT(names.size(), 50);
    for (const QString& name : names) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(library::contentHash(bytes), sha1(bytes)) << name.toStdString();
    }
}
