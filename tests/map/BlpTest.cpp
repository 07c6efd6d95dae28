// BLP1 decoding: the real previews of the corpus against an independent decoder, and BLP files made
// here for each picture type and for every way a file can be broken.
#include "Blp.h"
#include "MapFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using mapfix::Bytes;

namespace {

std::optional<map::Bitmap> decodeFile(const Bytes& file) {
    const Bytes buffer = mapfix::previewBuffer(file);
    return map::decodeBlp(buffer.data(), buffer.size());
}

// Runs tests/map/blp_reference.py (Debian's Python with Pillow) on a BLP file: returns its
// "width height bits" line and the pixel bytes.
bool referenceDecode(const std::string& blp, std::string& header, Bytes& pixels) {
    const fs::path out = fs::temp_directory_path() / ("kesta_blp_ref_" + std::to_string(::getpid()) + ".raw");
    const std::string cmd = "/usr/bin/python3 '" KESTA_SOURCE_DIR "/tests/map/blp_reference.py' '" + blp +
                            "' '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
        return false;
    }
    Bytes raw = mapfix::readFile(out.string());
    fs::remove(out);
    auto newline = std::find(raw.begin(), raw.end(), uint8_t('\n'));
    if (newline == raw.end()) {
        return false;
    }
    header.assign(raw.begin(), newline);
    pixels.assign(newline + 1, raw.end());
    return true;
}

uint32_t headerU32(const Bytes& file, size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
}

} // namespace

// Every corpus picture decodes to its header's size, byte for byte as Pillow decodes it: JPEG
// pictures through Pillow's JPEG reader with the components as stored, paletted ones through
// Pillow's BLP reader for the colours. No differences are accepted: both sides use the same libjpeg
// with its default settings, so the samples must agree exactly.
TEST(Blp, CorpusMatchesIndependentDecoder) {
    const fs::path dir = fs::path(mapfix::corpusDir()) / "blp";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const Bytes file = mapfix::readFile(path);
        const auto bitmap = decodeFile(file);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, headerU32(file, 12));
        EXPECT_EQ(bitmap->height, headerU32(file, 16));

        std::string header;
        Bytes expected;
        ASSERT_TRUE(referenceDecode(path, header, expected)) << "the reference decoder failed (python3-pil?)";
        EXPECT_EQ(header, std::to_string(bitmap->width) + " " + std::to_string(bitmap->height) + " " +
                              std::to_string(bitmap->bitsPerPixel));
        ASSERT_EQ(bitmap->pixels.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            differing += bitmap->pixels[i] != expected[i];
        }
        EXPECT_EQ(differing, 0u);
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

// The paletted rules on a 3 x 1 picture (an odd pixel count): types 3 and 4 take alpha from the
// plane, type 5 from 255 minus the palette's alpha, so palette alpha 0 is opaque.
TEST(Blp, PalettedTypes) {
    const Bytes palette = {1, 2, 3, 4, 10, 20, 30, 0};
    const Bytes indices = {1, 0, 1};
    const Bytes plane = {7, 8, 9};
    struct Case {
        uint32_t type;
        Bytes expected;
    };
    const Case cases[] = {
        {3, {10, 20, 30, 7, 1, 2, 3, 8, 10, 20, 30, 9}},
        {4, {10, 20, 30, 7, 1, 2, 3, 8, 10, 20, 30, 9}},
        {5, {10, 20, 30, 255, 1, 2, 3, 251, 10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Bytes file =
            mapfix::makePalettedBlp(3, 1, c.type, palette, indices, c.type == 5 ? Bytes{} : plane);
        // Exactly the bytes of the file, and in the preview's zero-filled buffer.
        for (const Bytes& bytes : {file, mapfix::previewBuffer(file)}) {
            const auto bitmap = map::decodeBlp(bytes.data(), bytes.size());
            ASSERT_TRUE(bitmap.has_value());
            EXPECT_EQ(bitmap->width, 3u);
            EXPECT_EQ(bitmap->height, 1u);
            EXPECT_EQ(bitmap->bitsPerPixel, 32);
            EXPECT_EQ(bitmap->pixels, c.expected);
        }
    }
}

// The last pixel of an odd count in a taller picture (3 x 3) is converted too.
TEST(Blp, PalettedOddPixelCountConvertsLastPixel) {
    Bytes palette(1024, 0);
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = uint8_t(i);
        palette[4 * i + 1] = uint8_t(255 - i);
        palette[4 * i + 2] = uint8_t(i / 2);
    }
    const Bytes indices = {0, 1, 2, 3, 4, 5, 6, 7, 200};
    const Bytes plane = {9, 9, 9, 9, 9, 9, 9, 9, 77};
    const Bytes file = mapfix::makePalettedBlp(3, 3, 4, palette, indices, plane);
    const auto bitmap = map::decodeBlp(file.data(), file.size());
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->pixels.size(), 36u);
    EXPECT_EQ(Bytes(bitmap->pixels.end() - 4, bitmap->pixels.end()), (Bytes{200, 55, 100, 77}));
}

// What is refused gives no bitmap and reads nothing outside the bytes given (the sanitizers watch).
TEST(Blp, BrokenFilesGiveNoPicture) {
    const Bytes paletted = mapfix::makePalettedBlp(4, 4, 4, {}, Bytes(16, 0), Bytes(16, 0));
    Bytes rgb(8 * 8 * 4, 128);
    const Bytes jpeg = mapfix::makeJpegBlp(mapfix::makeJpeg(8, 8, 4, rgb), 8, 8, 0);
    auto setU32 = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = uint8_t(v >> (8 * i));
        }
        return b;
    };
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"bad magic", setU32(paletted, 0, 0x32504c42)},
        {"compression 2", setU32(paletted, 4, 2)},
        {"paletted type 2", setU32(paletted, 20, 2)},
        {"paletted type 6", setU32(paletted, 20, 6)},
        {"width 0", setU32(paletted, 12, 0)},
        {"height 0", setU32(paletted, 16, 0)},
        {"width 4097", setU32(paletted, 12, 4097)},
        {"height beyond the planes", setU32(paletted, 16, 5)},
        {"alpha plane one byte short", cut(paletted, paletted.size() - 1)},
        {"shorter than the header", cut(paletted, 100)},
        {"no palette", cut(paletted, 600)},
        {"jpeg header length beyond the data", setU32(jpeg, 156, uint32_t(jpeg.size()))},
        {"jpeg level offset beyond the data", setU32(jpeg, 28, uint32_t(jpeg.size() + 1))},
        {"jpeg level size beyond the data", setU32(jpeg, 92, uint32_t(jpeg.size()))},
        {"jpeg level wrapping around", setU32(setU32(jpeg, 28, 0xFFFFFFF0u), 92, 0x20)},
        {"jpeg with no length", cut(jpeg, 158)},
        {"jpeg picture larger than the data decoded", setU32(jpeg, 16, 9)},
    };
    // The unbroken files decode.
    ASSERT_TRUE(map::decodeBlp(paletted.data(), paletted.size()).has_value());
    ASSERT_TRUE(map::decodeBlp(jpeg.data(), jpeg.size()).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied into a buffer of exactly its size, so any read past it is seen.
        const Bytes exact = c.file;
        EXPECT_FALSE(map::decodeBlp(exact.data(), exact.size()).has_value());
    }
    EXPECT_FALSE(map::decodeBlp(nullptr, 262144).has_value());
}

// A four-component JPEG is delivered as stored (blue, green, red, alpha), a colour one as red,
// green, blue, a grey one as one sample. Flat colours at quality 100 come back within 2.
TEST(Blp, JpegComponentsAsStored) {
    struct Case {
        int components;
        Bytes pixel;
    };
    const Case cases[] = {{4, {200, 100, 50, 255}}, {4, {10, 220, 30, 0}}, {3, {200, 100, 50}}, {1, {77}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        Bytes samples;
        for (int i = 0; i < 16 * 8; ++i) {
            samples.insert(samples.end(), c.pixel.begin(), c.pixel.end());
        }
        const Bytes jpeg = mapfix::makeJpeg(16, 8, c.components, samples);
        const Bytes file = mapfix::makeJpegBlp(jpeg, 16, 8, 0);
        const auto bitmap = decodeFile(file);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->bitsPerPixel, c.components * 8);
        ASSERT_EQ(bitmap->pixels.size(), samples.size());
        int worst = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            worst = std::max(worst, std::abs(int(bitmap->pixels[i]) - int(samples[i])));
        }
        EXPECT_LE(worst, 2);
    }
}

// Where the shared header ends does not matter: the level follows it directly.
TEST(Blp, JpegSharedHeaderSplit) {
    Bytes samples;
    for (int i = 0; i < 32 * 16; ++i) {
        samples.insert(samples.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), uint8_t(255 - i)});
    }
    const Bytes jpeg = mapfix::makeJpeg(32, 16, 4, samples, 90);
    const auto whole = decodeFile(mapfix::makeJpegBlp(jpeg, 32, 16, 0));
    ASSERT_TRUE(whole.has_value());
    for (uint32_t split : {2u, 100u, uint32_t(jpeg.size() / 2), uint32_t(jpeg.size())}) {
        SCOPED_TRACE(split);
        const auto bitmap = decodeFile(mapfix::makeJpegBlp(jpeg, 32, 16, split));
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->pixels, whole->pixels);
    }
}

// Data that ends before its end-of-image marker still decodes: the source supplies the marker.
TEST(Blp, JpegWithoutEndMarkerDecodes) {
    Bytes samples;
    for (int i = 0; i < 64 * 64; ++i) {
        samples.insert(samples.end(), {uint8_t(i), uint8_t(i >> 4), uint8_t(i * 5), 255});
    }
    const Bytes jpeg = mapfix::makeJpeg(64, 64, 4, samples, 90);
    ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    const auto full = decodeFile(mapfix::makeJpegBlp(jpeg, 64, 64, 0));
    ASSERT_TRUE(full.has_value());

    // Without the marker only: the same picture.
    Bytes noMarker(jpeg.begin(), jpeg.end() - 2);
    const Bytes file = mapfix::makeJpegBlp(noMarker, 64, 64, 0);
    // Exactly the file, no zero bytes after it, so the source really runs out of data.
    auto bitmap = map::decodeBlp(file.data(), file.size());
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->pixels, full->pixels);

    // Cut in the middle of the scan: a full-size picture still comes out.
    Bytes half(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
    const Bytes cutFile = mapfix::makeJpegBlp(half, 64, 64, 0);
    bitmap = map::decodeBlp(cutFile.data(), cutFile.size());
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->pixels.size(), full->pixels.size());
}

// JPEG data that libjpeg refuses, or that is not a preview, gives no picture (and leaks nothing:
// LeakSanitizer checks that the decompression object is released on the error path).
TEST(Blp, RejectedJpegGivesNoPicture) {
    Bytes samples(16 * 16 * 4, 90);
    const Bytes good = mapfix::makeJpeg(16, 16, 4, samples);
    Bytes garbage = good;
    for (size_t i = 2; i < 40; ++i) {
        garbage[i] = 0x55; // no markers after the start of image
    }
    Bytes twoComponents = mapfix::makeJpeg(16, 16, 2, Bytes(16 * 16 * 2, 60));
    Bytes grey(4100 * 8, 10);
    const Bytes wide = mapfix::makeJpeg(4100, 8, 1, grey, 50);
    struct Case {
        const char* what;
        Bytes jpeg;
    };
    const Case cases[] = {
        {"no JPEG at all", Bytes(64, 0xAB)}, {"empty", {}},
        {"corrupt tables", garbage},         {"two components", twoComponents},
        {"wider than 4096", wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out = {1, 2, 3};
        EXPECT_EQ(map::decodeJpeg(c.jpeg, out), 0);
        EXPECT_TRUE(out.empty());
        const auto bitmap = decodeFile(mapfix::makeJpegBlp(c.jpeg, 16, 16, 0));
        EXPECT_FALSE(bitmap.has_value());
    }
}

// The header's size rules the bitmap: a larger JPEG gives the header's rows from its first bytes; a
// smaller one cannot fill the picture and gives none.
TEST(Blp, JpegSizeAgainstHeader) {
    Bytes samples;
    for (int i = 0; i < 16 * 16; ++i) {
        samples.insert(samples.end(), {uint8_t(i), 0, 0, 255});
    }
    const Bytes jpeg = mapfix::makeJpeg(16, 16, 4, samples);
    Bytes decoded;
    ASSERT_EQ(map::decodeJpeg(jpeg, decoded), 32);
    const auto smaller = decodeFile(mapfix::makeJpegBlp(jpeg, 8, 8, 0));
    ASSERT_TRUE(smaller.has_value());
    EXPECT_EQ(smaller->pixels, Bytes(decoded.begin(), decoded.begin() + 8 * 8 * 4));
    EXPECT_FALSE(decodeFile(mapfix::makeJpegBlp(jpeg, 16, 17, 0)).has_value());
}

TEST(Blp, MakeBitmapFormats) {
    const Bytes pixels(4 * 3 * 4, 7);
    struct Case {
        int bits;
        size_t size;
        bool made;
    };
    const Case cases[] = {
        {8, 12, true},   {16, 24, true},  {24, 36, true}, {32, 48, true},
        {32, 47, false}, {12, 48, false}, {0, 48, false}, {64, 48, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto bitmap = map::makeBitmap(4, 3, pixels.data(), c.size, c.bits);
        ASSERT_EQ(bitmap.has_value(), c.made);
        if (bitmap) {
            EXPECT_EQ(bitmap->rowBytes(), size_t(4 * c.bits / 8));
            EXPECT_EQ(bitmap->pixels.size(), c.size);
        }
    }
    EXPECT_FALSE(map::makeBitmap(0, 3, pixels.data(), pixels.size(), 32).has_value());
}
