/*
 * Builds the binary inputs that the map tests feed to the preview code. putU32 writes
 * little-endian fields into a vector, and blpHeader lays down a zeroed 156-byte BLP1 header.
 * makeJpegBlp and makePalettedBlp grow that header into whole files whose level-0 offset and size
 * fields point at the data they append. makeJpeg encodes pixels into memory with libjpeg, and
 * previewBuffer copies bytes into a zero-filled 262144-byte buffer like the one readPreviewFile
 * fills. makeArchive packs named files into an MPQ archive with StormLib, and corpusDir reads the
 * corpus folder from the environment on each call.
 */
#include "MapFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <StormLib.h>
#include <jpeglib.h>

namespace mapfix {

namespace {

// There is no bounds check, so b must hold at least at + 4 bytes.
void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}

// Every other header byte stays zero, including the level offset and size tables that the two
// builders below fill in.
Bytes blpHeader(uint32_t compression, uint32_t width, uint32_t height, uint32_t type) {
    Bytes b(156, 0);
    std::memcpy(b.data(), "BLP1", 4);
    putU32(b, 4, compression);
    putU32(b, 8, 8);
    putU32(b, 12, width);
    putU32(b, 16, height);
    putU32(b, 20, type);
    return b;
}

} // namespace

Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // jpeg_mem_dest allocates the output with malloc and sets out and outSize when compression
    // finishes. That is why the bytes are copied and out is released with std::free afterwards.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1   ? JCS_GRAYSCALE
                           : components == 3 ? JCS_RGB
                           : components == 4 ? JCS_CMYK
                                             : JCS_UNKNOWN;
    jpeg_set_defaults(&cinfo);
    // With two or four components the default colour conversion is turned off, so the samples are
    // stored untransformed.
    if (components == 2 || components == 4) {
        // Stored as they are: no colour transform, no Adobe marker (as the game's previews are).
        jpeg_set_colorspace(&cinfo, components == 4 ? JCS_CMYK : JCS_UNKNOWN);
        cinfo.write_Adobe_marker = FALSE;
    }
    // TRUE forces baseline-compatible quantisation tables, so the result stays a baseline JPEG at
    // any quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // samples must hold height * rowBytes bytes. Each scanline is read from its own offset in
    // turn.
    const size_t rowBytes = size_t(width) * size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes jpeg(out, out + outSize);
    std::free(out);
    return jpeg;
}

Bytes makeJpegBlp(const Bytes& jpeg, uint32_t width, uint32_t height, uint32_t headerLength) {
    Bytes b = blpHeader(0, width, height, 5);
    // For headerLength 10 and a 500-byte jpeg: offset 156 holds 10, level 0 starts at 160 + 10 =
    // 170 with size 490, and the file is 660 bytes long, with bytes 160 to 169 holding the shared
    // header.
    const size_t levelOffset = 160 + headerLength;
    putU32(b, 28, uint32_t(levelOffset));
    // headerLength must be at most jpeg.size().
    putU32(b, 92, uint32_t(jpeg.size() - headerLength));
    // Growing the vector from 156 to 160 bytes makes room for the header-length field, which
    // putU32 cannot write past the vector's end.
    b.resize(160, 0);
    putU32(b, 156, headerLength);
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    return b;
}

Bytes makePalettedBlp(uint32_t width, uint32_t height, uint32_t type, const Bytes& palette,
                      const Bytes& indices, const Bytes& alphaPlane) {
    Bytes b = blpHeader(1, width, height, type);
    Bytes pal = palette;
    // The palette is padded to 256 four-byte entries, so the indices always start at 156 + 1024 =
    // 1180, the value written at offset 28.
    pal.resize(1024, 0);
    b.insert(b.end(), pal.begin(), pal.end());
    putU32(b, 28, uint32_t(b.size()));
    // The level size counts the alpha plane too. An empty alphaPlane adds nothing.
    putU32(b, 92, uint32_t(indices.size() + alphaPlane.size()));
    b.insert(b.end(), indices.begin(), indices.end());
    b.insert(b.end(), alphaPlane.begin(), alphaPlane.end());
    return b;
}

Bytes previewBuffer(const Bytes& file) {
    Bytes buffer(262144, 0);
    // Input longer than the buffer is cut at 262144 bytes, and shorter input leaves the rest zero.
    std::memcpy(buffer.data(), file.data(), std::min(file.size(), buffer.size()));
    return buffer;
}

Bytes readFile(const std::string& path) {
    // A missing or unreadable file gives an empty vector, and no error is reported.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // An existing file is truncated. Failures to open or write are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool makeArchive(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& files) {
    HANDLE archive = nullptr;
    // Creates a V1 archive with a listfile. The 16 is the maximum number of files the archive's
    // tables can hold.
    if (!SFileCreateArchive(path.c_str(), MPQ_CREATE_ARCHIVE_V1 | MPQ_CREATE_LISTFILE, 16, &archive)) {
        return false;
    }
    bool ok = true;
    // Once a step fails, ok stays false and the calls for every remaining file are skipped.
    for (const auto& [name, bytes] : files) {
        HANDLE file = nullptr;
        ok =
            ok && SFileCreateFile(archive, name.c_str(), 0, DWORD(bytes.size()), 0, MPQ_FILE_COMPRESS, &file);
        ok = ok && SFileWriteFile(file, bytes.data(), DWORD(bytes.size()), MPQ_COMPRESSION_ZLIB);
        ok = ok && SFileFinishFile(file);
    }
    // The archive is closed even after a failure, so a file may exist on disk while the result is
    // false.
    SFileCloseArchive(archive);
    return ok;
}

std::string corpusDir() {
    const char* env = std::getenv("KESTA_CORPUS");
    // An unset or empty KESTA_CORPUS falls back to the path fixed at build time.
    return env && *env ? env : KESTA_CORPUS_DIR;
}

} // namespace mapfix
