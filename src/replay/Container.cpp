#include "Container.h"

#include "ByteReader.h"
#include "Wc3Info.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace replay {

namespace {

constexpr char kSignature[] = "Warcraft III recorded game\x1A"; // followed by its zero: 28 bytes
constexpr size_t kSignatureSize = 28;
constexpr uint16_t kFirstAcceptedBuild = 6018;
constexpr uint64_t kMaxDataSize = Wc3Info::kMaxDataSize;
// zlib cannot expand data by more than about 1032:1; a block that claims more is damaged.
constexpr uint64_t kMaxInflateRatio = 1032;
// How far into a file that does not start with a replay the replay is searched for.
constexpr size_t kSignatureSearchLimit = 1 << 20;

// Header fields (offsets from the replay's start).
constexpr size_t kFirstBlockOffset = 0x1C;
constexpr size_t kOwnLength = 0x20;
constexpr size_t kHeaderVersion = 0x24;
constexpr size_t kBlockCount = 0x2C;
constexpr size_t kSubHeader = 0x30;
constexpr size_t kHeaderV0Size = 0x3C;
constexpr size_t kHeaderV1Size = 0x40;

// The NetEase GRBN header: the replay starts at 0x80 + u32@0x0C + u32@0x10 × u32@0x14.
constexpr size_t kGrbnFields = 0x0C;
constexpr size_t kGrbnHeaderSize = 0x80;

bool hasSignatureAt(const uint8_t* file, size_t size, uint64_t offset) {
    return offset <= size && size - offset >= kSignatureSize &&
           std::memcmp(file + offset, kSignature, kSignatureSize) == 0;
}

// Where the replay starts inside the file: 0 for a plain replay; inside a NetEase GRBN container at
// the offset its header gives; otherwise at the first signature lying wholly within the search limit
// (a replay after other data). 0 when there is none (the file is then refused).
size_t replayStart(const uint8_t* file, size_t size) {
    if (hasSignatureAt(file, size, 0)) {
        return 0;
    }
    ByteReader r(file, file + size);
    if (size >= 4 && std::memcmp(file, "GRBN", 4) == 0) {
        r.seek(kGrbnFields);
        const uint64_t a = r.u32(), b = r.u32(), c = r.u32();
        const uint64_t offset = kGrbnHeaderSize + a + b * c;
        if (r.ok() && hasSignatureAt(file, size, offset)) {
            return static_cast<size_t>(offset);
        }
    }
    const std::string_view hay(reinterpret_cast<const char*>(file), std::min(size, kSignatureSearchLimit));
    const size_t found = hay.find(std::string_view(kSignature, kSignatureSize));
    return found == std::string_view::npos ? 0 : found;
}

// One zlib inflate stream, ended when it goes out of scope.
class Inflater {
public:
    Inflater() { m_ok = inflateInit(&m_z) == Z_OK; }
    ~Inflater() {
        if (m_ok) {
            inflateEnd(&m_z);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ok() const { return m_ok; }
    // Starts a new stream over in.
    bool reset(const uint8_t* in, uint32_t inSize) {
        m_z.next_in = const_cast<Bytef*>(in);
        m_z.avail_in = inSize;
        m_ended = false;
        m_first = true;
        return inflateReset(&m_z) == Z_OK;
    }
    // Inflates the next output into out (as far as the input goes, without needing a stream end):
    // the bytes written, or -1 when the stream is damaged.
    long inflateInto(uint8_t* out, uint32_t outSize) {
        if (m_ended) {
            return 0;
        }
        m_z.next_out = out;
        m_z.avail_out = outSize;
        const int rc = inflate(&m_z, Z_SYNC_FLUSH);
        const long written = static_cast<long>(outSize - m_z.avail_out);
        const bool first = m_first;
        m_first = false;
        if (rc == Z_STREAM_END) {
            m_ended = true;
        } else if (rc == Z_BUF_ERROR && !first) {
            return written; // no more output from this block's input
        } else if (rc != Z_OK) {
            return -1;
        }
        return written;
    }

private:
    z_stream m_z{};
    bool m_ok = false;
    bool m_ended = false;
    bool m_first = true;
};

struct Block {
    const uint8_t* z;
    uint32_t c, d;
};

// The claimed total is reserved at once when it is at most this many times the replay's size (real
// replays inflate about 3 to 10 times; a long idle stretch compresses better, so this is no limit).
constexpr uint64_t kPlausibleRatio = 32;
// Output is produced in steps of at most this many bytes, so the data never grows by more than one
// step beyond what a block really gave.
constexpr uint32_t kInflateStep = 1 << 20;
constexpr long kDamaged = -1;
constexpr long kTooLarge = -2;

// Inflates one block onto the end of data, growing it by what the block gives (never more than its
// claimed size). The bytes produced, kDamaged, or kTooLarge when data would pass kMaxDataSize.
long inflateBlock(Inflater& inflater, const Block& b, ReplayBytes& data) {
    if (!inflater.reset(b.z, b.c)) {
        return kDamaged;
    }
    uint32_t produced = 0;
    while (produced < b.d) {
        const uint32_t step = std::min(b.d - produced, kInflateStep);
        const size_t at = data.size();
        if (at + step > kMaxDataSize) {
            return kTooLarge;
        }
        data.resize(at + step);
        const long got = inflater.inflateInto(data.data() + at, step);
        if (got < 0) {
            return kDamaged;
        }
        data.resize(at + static_cast<size_t>(got));
        produced += static_cast<uint32_t>(got);
        if (static_cast<uint32_t>(got) < step) {
            break; // the block's input is used up (or its stream ended)
        }
    }
    return static_cast<long>(produced);
}

} // namespace

namespace {

// The header's facts into s, from the replay's first bytes; false with s.refusal set when refused.
bool readHeader(const uint8_t* image, size_t size, ReplayState& s) {
    ByteReader header(image, image + size);
    header.seek(kHeaderVersion);
    const uint32_t headerVersion = header.u32();
    if (!header.ok()) {
        s.refusal = hasSignatureAt(image, size, 0) ? Refusal::CutShort : Refusal::NotAReplay;
        return false;
    }
    header.seek(kSubHeader);
    if (headerVersion == 0) {
        const uint16_t high = header.u16();
        const uint16_t low = header.u16();
        s.versionNumber = (uint32_t{high} << 16) | low;
        s.buildNumber = header.u16();
        header.skip(2);
        s.replayLength = header.u32();
        s.identifier[0] = 0;
    } else if (headerVersion == 1) {
        const uint8_t* product = header.bytes(4);
        s.versionNumber = header.u32();
        s.buildNumber = header.u16();
        header.skip(2);
        s.replayLength = header.u32();
        if (product) {
            std::reverse_copy(product, product + 4, s.identifier); // written back to front
            s.identifier[4] = 0;
        }
    } else {
        s.refusal = Refusal::NotAReplay;
        return false;
    }
    if (!header.ok() || size < (headerVersion == 0 ? kHeaderV0Size : kHeaderV1Size)) {
        s.refusal = Refusal::CutShort;
        return false;
    }
    // The signature text: the bytes before the first zero must hold "Warcraft III".
    const void* zero = std::memchr(image, 0, size);
    const std::string_view signature(reinterpret_cast<const char*>(image),
                                     zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - image)
                                          : size);
    if (signature.find("Warcraft III") == std::string_view::npos) {
        s.refusal = Refusal::NotAReplay;
        return false;
    }
    if (s.buildNumber < kFirstAcceptedBuild) {
        s.refusal = Refusal::OldPatch;
        s.refusedBuild = s.buildNumber;
        return false;
    }
    return true;
}

// The blocks of the chain that lie wholly inside the replay and claim no more than zlib can give.
std::vector<Block> readBlockChain(const uint8_t* image, size_t size, uint32_t firstBlock,
                                  uint32_t blockCount) {
    ByteReader chain(image, image + size);
    chain.seek(firstBlock);
    // Block headers are 8 bytes (u16 sizes) up to 1.31 and 12 bytes (u32 sizes) from 1.32 on. The
    // first block header tells which: in the wide form the high half of the compressed size is 0 where
    // the narrow form holds its decompressed size.
    ByteReader first = chain;
    first.skip(2);
    const uint16_t high = first.u16();
    const uint32_t firstD = first.u32();
    const bool wide = first.ok() && high == 0 && firstD != 0;

    std::vector<Block> blocks;
    for (uint32_t i = 0; i < blockCount && chain.ok(); ++i) {
        const uint32_t c = wide ? chain.u32() : chain.u16();
        const uint32_t d = wide ? chain.u32() : chain.u16();
        chain.skip(4); // checksum
        if (!chain.ok() || d > uint64_t{c} * kMaxInflateRatio + 64) {
            break;
        }
        const uint8_t* z = chain.bytes(c);
        if (!z) {
            break;
        }
        blocks.push_back({z, c, d});
    }
    return blocks;
}

// Inflates the blocks into s.data, which grows as the blocks really inflate: a block's claimed size
// is only an upper bound. False with s.refusal set when refused.
bool inflateBlocks(const std::vector<Block>& blocks, size_t replaySize, ReplayState& s, bool& allInflated) {
    uint64_t claimed = 0;
    for (const Block& b : blocks) {
        claimed += b.d;
    }
    // Room for the claimed total is reserved up front only when it is plausible for the file.
    if (claimed <= std::min<uint64_t>(kMaxDataSize, uint64_t{replaySize} * kPlausibleRatio)) {
        s.data.reserve(static_cast<size_t>(claimed));
    }
    allInflated = true;
    Inflater inflater;
    if (!inflater.ok()) {
        s.refusal = Refusal::DataTooLarge;
        return false;
    }
    for (size_t i = 0; i < blocks.size() && allInflated; ++i) {
        const long produced = inflateBlock(inflater, blocks[i], s.data);
        if (produced == kDamaged) {
            s.refusal = Refusal::DamagedBlock;
            s.damagedBlock = static_cast<uint32_t>(i + 1);
            return false;
        }
        if (produced == kTooLarge) {
            s.refusal = Refusal::DataTooLarge;
            return false;
        }
        // A block that gives less than it claims ends the data: what would follow it has no place.
        allInflated = static_cast<uint64_t>(produced) == blocks[i].d;
    }
    return true;
}

} // namespace

bool readContainer(const uint8_t* file, size_t fileSize, ReplayState& s) {
    if (!file || fileSize == 0) {
        s.refusal = Refusal::NotAReplay;
        return false;
    }
    const size_t start = replayStart(file, fileSize);
    const uint8_t* image = file + start;
    size_t size = fileSize - start;
    if (!readHeader(image, size, s)) {
        return false;
    }
    ByteReader header(image, image + size);
    header.seek(kFirstBlockOffset);
    const uint32_t firstBlock = header.u32();
    const uint32_t ownLength = header.u32();
    header.seek(kBlockCount);
    const uint32_t blockCount = header.u32();
    // A wrapper may follow the replay: read exactly the length the header gives when it is sane.
    if (ownLength >= kHeaderV1Size && ownLength < size) {
        size = ownLength;
    }
    const std::vector<Block> blocks = readBlockChain(image, size, firstBlock, blockCount);
    bool allInflated = false;
    if (!inflateBlocks(blocks, size, s, allInflated)) {
        return false;
    }
    s.complete = blocks.size() == blockCount && allInflated;
    return true;
}

size_t replayExtent(const uint8_t* prefix, size_t prefixSize, size_t fileSize) {
    const size_t start = replayStart(prefix, prefixSize);
    if (!hasSignatureAt(prefix, prefixSize, start)) {
        return fileSize; // no replay found in the prefix: the whole file decides
    }
    ByteReader header(prefix, prefix + prefixSize);
    header.seek(start + kOwnLength);
    const uint32_t ownLength = header.u32();
    if (!header.ok() || ownLength < kHeaderV1Size || start + uint64_t{ownLength} > fileSize) {
        return fileSize;
    }
    return start + ownLength;
}

} // namespace replay
