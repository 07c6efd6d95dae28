// Map preview speed: decoding a 256 x 256 JPEG minimap, and the whole preview (find the archive,
// open it, read war3mapMap.blp, decode).
#include "Bench.h"
#include "Blp.h"
#include "MapArchive.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Twenty repeats, best taken, because single runs are only milliseconds long and noisy.
constexpr int kRepeats = 20;

void decodeJpegMinimap() {
    const std::string path = bench::corpusDir() + "/blp/JMPQ3__war3mapMap.blp";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file goes into a zero-filled buffer of the fixed preview size, cut off if longer, so the
    // decoder is timed on the same fixed-length input the preview gives it rather than on the
    // file's own length.
    std::vector<uint8_t> buffer(map::kPreviewBufferSize, 0);
    std::copy_n(file.begin(), std::min(file.size(), buffer.size()), buffer.begin());
    bool ok = true;
    const double s = bench::bestSeconds(
        [&] {
            const auto bitmap = map::decodeBlp(buffer.data(), buffer.size());
            // ok is sticky: a failed decode or any size other than 256 by 256 in any repeat marks
            // the whole result as failed.
            ok = ok && bitmap && bitmap->width == 256 && bitmap->height == 256;
        },
        kRepeats);
    std::printf("decode 256x256 JPEG minimap (%s): %.3f ms%s (target <= 5 ms)\n", path.c_str(), s * 1e3,
                ok ? "" : " FAILED TO DECODE");
}

void wholePreview() {
    const std::vector<std::string> roots{bench::corpusDir() + "/maps"};
    const char* mapPath = "W3GPLUS__2_ECHOISLES_STATS.W3X"; // looked up ignoring case, as a replay names it
    bool ok = true;
    const double s = bench::bestSeconds(
        [&] { ok = ok && map::readMapPreview(roots, mapPath).status == map::PreviewStatus::Shown; },
        kRepeats);
    std::printf("whole preview, find + open + read + decode (%s/%s): %.3f ms%s (target <= 20 ms)\n",
                roots[0].c_str(), mapPath, s * 1e3, ok ? "" : " NO PICTURE");
}

} // namespace

// Each case registers under its own name, so either can be run alone from the command line.
KESTA_BENCH("map_jpeg_decode", decodeJpegMinimap);
KESTA_BENCH("map_preview", wholePreview);
