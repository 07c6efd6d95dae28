// Reading replays: the full parse of every corpus replay against only inflating the same blocks.
#include "Bench.h"
#include "Wc3Info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads every file of the replays folder, whatever its extension, into memory so neither timed
// pass touches the disk; the order is that of directory iteration.
std::vector<Bytes> loadCorpus() {
    std::vector<Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(bench::corpusDir() + "/replays")) {
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Little-endian reads; p[3] is cast before the shift by 24 so its high bit does not land in the
// sign bit of an int.
uint32_t u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Inflates every block of a plain replay (no wrapper) into one buffer; returns the bytes produced.
size_t inflateOnly(const Bytes& file, Bytes& out) {
    // Files shorter than 0x44 bytes or without the text magic at the start yield zero bytes.
    if (file.size() < 0x44 || std::memcmp(file.data(), "Warcraft III", 12) != 0) {
        return 0;
    }
    const uint8_t* f = file.data();
    // The first block's offset is at 0x1C and the block count at 0x2C.
    size_t at = u32(f + 0x1C);
    const uint32_t count = u32(f + 0x2C);
    // The block header layout is probed on the first block: bytes 2 and 3 zero and a nonzero
    // 32-bit word at 4 means 12-byte headers with 32-bit sizes at 0 and 4. Otherwise headers are 8
    // bytes with 16-bit sizes at 0 and 2. Example: 34 12 00 00 00 20 00 00 gives wide, c = 0x1234,
    // d = 0x2000.
    const bool wide = at + 8 <= file.size() && u16(f + at + 2) == 0 && u32(f + at + 4) != 0;
    const size_t header = wide ? 12 : 8;
    size_t total = 0;
    // The loop ends at the count, at a header that would pass the end of the file, or at a block
    // whose data would.
    for (uint32_t i = 0; i < count && at + header <= file.size(); ++i) {
        const uint32_t c = wide ? u32(f + at) : u16(f + at);
        const uint32_t d = wide ? u32(f + at + 4) : u16(f + at + 2);
        if (at + header + c > file.size()) {
            break;
        }
        // out only grows, so a buffer reused across files is not reallocated for each.
        if (out.size() < total + d) {
            out.resize(total + d);
        }
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(f + at + header);
        z.avail_in = c;
        z.next_out = out.data() + total;
        z.avail_out = d;
        // The return value is not checked; total advances by the declared size d whatever inflate
        // produced.
        inflate(&z, Z_SYNC_FLUSH);
        inflateEnd(&z);
        total += d;
        at += header + c;
    }
    return total;
}

void runReplayBench() {
    const std::vector<Bytes> files = loadCorpus();
    size_t inflated = 0;
    Bytes buffer;
    // An untimed pass that totals decompressed bytes for the MB/s figures.
    for (const Bytes& f : files) {
        inflated += inflateOnly(f, buffer);
    }
    // The two are timed in alternation, so that a busy moment of the machine falls on both alike; the
    // ratio is the median of the rounds' ratios.
    const auto inflateAll = [&] {
        for (const Bytes& f : files) {
            Bytes out; // a fresh buffer per replay, as the parser allocates its data per replay
            inflateOnly(f, out);
        }
    };
    size_t actions = 0;
    const auto parseAll = [&] {
        // Reset so the count covers a single pass.
        actions = 0;
        for (const Bytes& f : files) {
            Wc3Info info(f.data(), f.size());
            for (const PlayerRecord& p : info.players) {
                actions += p.actions.size();
            }
        }
    };
    std::vector<double> inflateTimes, parseTimes, ratios;
    for (int round = 0; round < 9; ++round) {
        inflateTimes.push_back(bench::bestSeconds(inflateAll, 1));
        parseTimes.push_back(bench::bestSeconds(parseAll, 1));
        // Both passes cover the same bytes, so inflate time over parse time equals parse
        // throughput over inflate throughput; after sorting, element 4 of the nine is the median.
        ratios.push_back(inflateTimes.back() / parseTimes.back());
    }
    std::sort(ratios.begin(), ratios.end());
    const double inflateSeconds = *std::min_element(inflateTimes.begin(), inflateTimes.end());
    const double parseSeconds = *std::min_element(parseTimes.begin(), parseTimes.end());
    const double mb = static_cast<double>(inflated) / 1e6;
    std::printf("replays: %zu files, %.1f MB decompressed, %zu actions\n", files.size(), mb, actions);
    std::printf("inflate only: %.3f s, %.1f MB/s\n", inflateSeconds, mb / inflateSeconds);
    std::printf("full parse:   %.3f s, %.1f MB/s\n", parseSeconds, mb / parseSeconds);
    std::printf("parse / inflate throughput: %.3f, the median of 9 alternating rounds (%.3f to %.3f; target "
                ">= 0.85)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
}

} // namespace

KESTA_BENCH("replay", runReplayBench);
