#include "Blp.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>

namespace map {

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Progressive JPEGs can carry any number of scans, each a full pass over the picture; a preview has
// a handful. More than this is refused so that a hostile file cannot keep the decoder busy.
constexpr int kMaxJpegScans = 256;

// libjpeg's error manager with an exit that jumps back into decodeJpeg instead of ending the process.
struct ErrorManager {
    jpeg_error_mgr pub; // first, so that cinfo->err can be cast back
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings (such as data ending before its end-of-image marker) are not printed: there is no log.
void outputMessage(j_common_ptr) {}

void progressMonitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        errorExit(cinfo);
    }
}

// The memory source: the whole JPEG is in one buffer; when it is used up the source supplies an
// end-of-image marker, so decoding never suspends and ends there.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* src = cinfo->src;
    const size_t n = static_cast<size_t>(count);
    if (n >= src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
    } else {
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
    }
}

void termSource(j_decompress_ptr) {}

} // namespace

int decodeJpeg(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    output.clear();

    // Only plain C objects live in this frame from here on: the error exit longjmps back to it.
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        output.clear();
        return 0;
    }
    jpeg_create_decompress(&cinfo);

    source.next_input_byte = input.data();
    source.bytes_in_buffer = input.size();
    source.init_source = initSource;
    source.fill_input_buffer = fillInputBuffer;
    source.skip_input_data = skipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = termSource;
    cinfo.src = &source;
    progress.progress_monitor = progressMonitor;
    cinfo.progress = &progress;

    jpeg_read_header(&cinfo, TRUE);
    // Refuse what no preview can be before decoding anything (this computes the output size and
    // component count from the stream; no parameter is changed).
    jpeg_calc_output_dimensions(&cinfo);
    const int components = cinfo.output_components;
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || cinfo.output_width > kMaxBlpSide ||
        cinfo.output_height > kMaxBlpSide || (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }

    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(rowBytes), 1);
    output.reserve(rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            output.clear();
            return 0;
        }
        output.insert(output.end(), row[0], row[0] + rowBytes);
    }
    jpeg_finish_decompress(&cinfo);
    const int bits = cinfo.output_components * 8;
    jpeg_destroy_decompress(&cinfo);
    return bits;
}

std::optional<Bitmap> makeBitmap(uint32_t width, uint32_t height, const uint8_t* pixels, size_t size,
                                 int bits) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    if (width == 0 || height == 0 || width > kMaxBlpSide || height > kMaxBlpSide || pixels == nullptr) {
        return std::nullopt;
    }
    const size_t total = size_t(width) * size_t(bits / 8) * size_t(height);
    if (size < total) {
        return std::nullopt;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = bits;
    bitmap.pixels.assign(pixels, pixels + total);
    return bitmap;
}

std::optional<Bitmap> decodeBlp(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kBlpHeaderSize || std::memcmp(data, "BLP1", 4) != 0) {
        return std::nullopt;
    }
    const uint32_t compression = readU32(data + 4);
    const uint32_t width = readU32(data + 12);
    const uint32_t height = readU32(data + 16);
    const uint32_t pictureType = readU32(data + 20);
    if (width == 0 || height == 0 || width > kMaxBlpSide || height > kMaxBlpSide) {
        return std::nullopt;
    }
    const size_t pixelCount = size_t(width) * size_t(height);

    if (compression == 1) {
        if (pictureType != 3 && pictureType != 4 && pictureType != 5) {
            return std::nullopt;
        }
        const bool alphaPlane = pictureType != 5;
        const size_t planeBytes = alphaPlane ? 2 * pixelCount : pixelCount;
        if (size < kBlpIndexOffset || size - kBlpIndexOffset < planeBytes) {
            return std::nullopt;
        }
        const uint8_t* palette = data + kBlpHeaderSize;
        const uint8_t* index = data + kBlpIndexOffset;
        const uint8_t* alpha = index + pixelCount;
        std::vector<uint8_t> out(pixelCount * 4);
        for (size_t i = 0; i < pixelCount; ++i) {
            const uint8_t* entry = palette + 4 * size_t(index[i]);
            uint8_t* px = out.data() + 4 * i;
            px[0] = entry[0];
            px[1] = entry[1];
            px[2] = entry[2];
            px[3] = alphaPlane ? alpha[i] : uint8_t(255 - entry[3]);
        }
        return makeBitmap(width, height, out.data(), out.size(), 32);
    }

    if (compression == 0) {
        if (size < kBlpHeaderSize + 4) {
            return std::nullopt;
        }
        const uint32_t headerLength = readU32(data + kBlpHeaderSize);
        const uint32_t levelOffset = readU32(data + 28);
        const uint32_t levelSize = readU32(data + 92);
        if (headerLength > size - (kBlpHeaderSize + 4) || levelOffset > size ||
            levelSize > size - levelOffset) {
            return std::nullopt;
        }
        std::vector<uint8_t> jpeg;
        jpeg.reserve(size_t(headerLength) + levelSize);
        jpeg.insert(jpeg.end(), data + kBlpHeaderSize + 4, data + kBlpHeaderSize + 4 + headerLength);
        jpeg.insert(jpeg.end(), data + levelOffset, data + levelOffset + levelSize);
        std::vector<uint8_t> decoded;
        const int bits = decodeJpeg(jpeg, decoded);
        jpeg = {};
        if (bits == 0) {
            return std::nullopt;
        }
        return makeBitmap(width, height, decoded.data(), decoded.size(), bits);
    }

    return std::nullopt;
}

} // namespace map
