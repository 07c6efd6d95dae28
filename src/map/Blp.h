// BLP1 images: the map preview picture "war3mapMap.blp" that map archives carry.
//
// The decoders take bytes and return a plain bitmap; they never read outside the buffer they are
// given and never throw for bad input: anything they cannot decode gives no bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace map {

// A decoded picture: `height` rows from the top, each `width * bitsPerPixel / 8` bytes, no padding.
// 32 bits: blue, green, red, alpha. 24 bits: the three JPEG components as delivered (red, green,
// blue for a colour JPEG). 8 bits: one grey sample. 16 bits: five bits each of red, green, blue.
struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitsPerPixel = 0;
    std::vector<uint8_t> pixels;

    size_t rowBytes() const { return size_t(width) * size_t(bitsPerPixel / 8); }
};

// Pictures wider or higher than this are refused (the game's own previews are 256 x 256).
constexpr uint32_t kMaxBlpSide = 4096;

// The fixed header of a BLP1 file.
constexpr size_t kBlpHeaderSize = 156;
// Where a paletted file's index plane begins: header, then 256 palette entries of 4 bytes.
constexpr size_t kBlpIndexOffset = kBlpHeaderSize + 1024;

// Decodes the BLP1 file held in data[0..size). Paletted pictures of type 3 and 4 take their alpha
// from the alpha plane, type 5 from 255 minus the palette's alpha; JPEG pictures are the shared
// header followed by mipmap level 0. No bitmap when the bytes are not a BLP1 picture this program
// reads, when any part of it lies beyond `size`, or when the picture is empty or too large.
std::optional<Bitmap> decodeBlp(const uint8_t* data, size_t size);

// Decodes the whole JPEG in `input` with libjpeg's defaults for the stream (no colour conversion of
// a four-component stream, red/green/blue for YCbCr) and writes every row to `output`, replacing
// what it held. Returns the bits per pixel (output components times 8), or 0 when libjpeg rejects
// the data, the picture is larger than kMaxBlpSide in either direction, or it has a component
// count other than 1, 3 or 4. Data that ends early is completed with an end-of-image marker.
int decodeJpeg(const std::vector<uint8_t>& input, std::vector<uint8_t>& output);

// Builds a bitmap of width x height pixels of `bits` bits (8, 16, 24 or 32) from packed rows in
// pixels[0..size). No bitmap when the rows do not fit in `size`, a side is 0 or larger than
// kMaxBlpSide, or `bits` is another value.
std::optional<Bitmap> makeBitmap(uint32_t width, uint32_t height, const uint8_t* pixels, size_t size,
                                 int bits);

} // namespace map
