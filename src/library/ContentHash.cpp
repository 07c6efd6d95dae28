// The SHA-1 of a file's bytes for its catalogue row. Every file of a cold index is hashed, and the
// general-purpose SHA-1 costs about a tenth of a replay's parse; processors with the SHA extensions
// (most x86-64 processors made since 2017) do it in hardware at a few times the speed, here. Others
// take Qt's.
#include "ReplayFacts.h"

#include <QCryptographicHash>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#include <utility>
#define KESTA_SHA_EXTENSIONS 1
#endif

namespace library {

#ifdef KESTA_SHA_EXTENSIONS
namespace {

bool hasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return false;
    }
    const bool ssse3 = (c & (1U << 9)) != 0;
    const bool sse41 = (c & (1U << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return false;
    }
    const bool sha = (b & (1U << 29)) != 0;
    return ssse3 && sse41 && sha;
}

struct Sha1Lanes {
    __m128i abcd;
    __m128i e0;
    __m128i e1;
    __m128i msg[4];
};

// Four of the eighty rounds (group I of twenty), with the message schedule that goes with them.
template <int I>
__attribute__((target("sha,sse4.1,ssse3"))) inline void sha1Group(Sha1Lanes& s, const uint8_t* block,
                                                                  __m128i byteOrder) {
    constexpr int k = I % 4;
    if constexpr (I < 4) {
        s.msg[k] =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * I)), byteOrder);
    }
    __m128i& e = (I % 2 == 0) ? s.e0 : s.e1;
    __m128i& saved = (I % 2 == 0) ? s.e1 : s.e0;
    e = I == 0 ? _mm_add_epi32(e, s.msg[0]) : _mm_sha1nexte_epu32(e, s.msg[k]);
    saved = s.abcd;
    if constexpr (I >= 3 && I <= 18) {
        s.msg[(k + 1) % 4] = _mm_sha1msg2_epu32(s.msg[(k + 1) % 4], s.msg[k]);
    }
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, I / 5);
    if constexpr (I >= 1 && I <= 16) {
        s.msg[(k + 3) % 4] = _mm_sha1msg1_epu32(s.msg[(k + 3) % 4], s.msg[k]);
    }
    if constexpr (I >= 2 && I <= 17) {
        s.msg[(k + 2) % 4] = _mm_xor_si128(s.msg[(k + 2) % 4], s.msg[k]);
    }
}

template <int... I>
__attribute__((target("sha,sse4.1,ssse3"))) inline void
sha1Rounds(Sha1Lanes& s, const uint8_t* block, __m128i byteOrder, std::integer_sequence<int, I...>) {
    (sha1Group<I>(s, block, byteOrder), ...);
}

// Runs the compression over whole 64-byte blocks.
__attribute__((target("sha,sse4.1,ssse3"))) void sha1Blocks(uint32_t state[5], const uint8_t* data,
                                                            size_t blocks) {
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    Sha1Lanes s{};
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    s.e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (size_t b = 0; b < blocks; ++b, data += 64) {
        const __m128i abcdBefore = s.abcd;
        const __m128i eBefore = s.e0;
        sha1Rounds(s, data, byteOrder, std::make_integer_sequence<int, 20>{});
        s.e0 = _mm_sha1nexte_epu32(s.e0, eBefore);
        s.abcd = _mm_add_epi32(s.abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(s.e0, 3));
}

QByteArray sha1WithExtensions(const QByteArray& bytes) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    const size_t whole = size / 64;
    sha1Blocks(state, data, whole);
    // The rest, the 0x80 that ends the message, zeros, and the length in bits (big-endian): one or
    // two blocks.
    uint8_t tail[128] = {};
    const size_t rest = size - whole * 64;
    if (rest > 0) {
        std::memcpy(tail, data + whole * 64, rest);
    }
    tail[rest] = 0x80;
    const size_t tailBlocks = rest + 1 + 8 <= 64 ? 1 : 2;
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) {
        tail[tailBlocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    sha1Blocks(state, tail, tailBlocks);
    QByteArray digest(20, Qt::Uninitialized);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<char>(state[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

} // namespace
#endif

QByteArray contentHash(const QByteArray& bytes) {
#ifdef KESTA_SHA_EXTENSIONS
    static const bool extensions = hasShaExtensions();
    if (extensions) {
        return sha1WithExtensions(bytes).toHex();
    }
#endif
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

} // namespace library
