// Test fixtures for the map preview: JPEGs made with libjpeg's encoder, BLP1 files built in code, and
// map archives made with StormLib's create API.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapfix {

using Bytes = std::vector<uint8_t>;

// A baseline JPEG of width x height pixels from packed samples of `components` components each
// (1 grey, 2 unknown, 3 RGB stored as YCbCr, 4 stored without colour transform as BLP does).
Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, int quality = 100);

// A BLP1 JPEG file: the first headerLength bytes of jpeg become the shared header, the rest mipmap
// level 0 (placed right after the header). Width and height are what the header claims.
Bytes makeJpegBlp(const Bytes& jpeg, uint32_t width, uint32_t height, uint32_t headerLength);

// A BLP1 paletted file of picture type `type`: palette (256 BGRA entries; missing ones zero), the
// index plane, then alphaPlane when it is not empty.
Bytes makePalettedBlp(uint32_t width, uint32_t height, uint32_t type, const Bytes& palette,
                      const Bytes& indices, const Bytes& alphaPlane);

// The bytes into the preview's 262144-byte zero-filled buffer (longer inputs are cut).
Bytes previewBuffer(const Bytes& file);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

// Creates a map archive at path holding the given files (name, bytes), compressed with zlib.
bool makeArchive(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& files);

// The shared corpus folder (KESTA_CORPUS, else the configured one).
std::string corpusDir();

} // namespace mapfix
