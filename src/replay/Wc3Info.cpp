// The replay reader's entry: the file, the refusal, and the order of the parts (Container, then
// StartSection, then RecordStream with the Actions).
#include "Wc3Info.h"

#include "ActionTable.h"
#include "ByteReader.h"
#include "Container.h"
#include "RecordStream.h"
#include "ReplayFile.h"
#include "StartSection.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace replay;

namespace {

// Builds before 6040 are read with the classic numbering, builds from 6060 get a lobby of 24, and
// versions from 10100 need a further check to choose between the modern and renumbered numbering.
constexpr uint16_t kFirstModernActionBuild = 6040; // 1.14b
constexpr uint16_t kFirstLobby24Build = 6060;      // 1.29
constexpr uint32_t kFirstReforged2Version = 10100; // 2.0

// Text the filing layer uses for "no file".
constexpr char kNoFile[] = "0";

// Reads the part of the file at path that a replay can use. The file is opened without blocking (a
// FIFO or device named like a replay must not hang the reader) and must be a regular file no larger
// than any replay.
Refusal readReplayFile(const std::string& path, std::vector<uint8_t>& image) {
    // The ReplayFile's destructor closes its handle when the function returns, on every path.
    const ReplayFile file(path);
    if (file.kind() == ReplayFile::Kind::Missing) {
        return Refusal::CannotOpen;
    }
    if (file.kind() == ReplayFile::Kind::NotRegular) {
        return Refusal::NotRegular;
    }
    const uint64_t fileSize = file.size();
    // The size is checked before anything is allocated, so an oversized file never gets a buffer.
    if (fileSize > Wc3Info::kMaxFileSize) {
        return Refusal::FileTooLarge;
    }
    // Only a prefix is read first, because replayExtent uses it to tell how much of the file the
    // replay uses. readAt may return fewer bytes than asked, so the image is trimmed to what was
    // actually read.
    image.resize(static_cast<size_t>(std::min<uint64_t>(fileSize, kReplayPrefix)));
    image.resize(file.readAt(image.data(), image.size(), 0));
    const size_t extent = replayExtent(image.data(), image.size(), static_cast<size_t>(fileSize));
    // When the extent passes the prefix, only the bytes from the prefix's end up to the extent are
    // read, at that same offset. A short read trims the image back again.
    if (extent > image.size()) {
        const size_t have = image.size();
        image.resize(extent);
        image.resize(have + file.readAt(image.data() + have, extent - have, have));
    }
    return Refusal::None;
}

} // namespace

// An empty path or "0" leaves the default state: not valid, with refusal None.
Wc3Info::Wc3Info(const std::string& path, ActionVisitor* visitor) {
    if (path.empty() || path == kNoFile) {
        return;
    }
    std::vector<uint8_t> image;
    const Refusal why = readReplayFile(path, image);
    if (why != Refusal::None) {
        refuse(why);
        return;
    }
    parse(image.data(), image.size(), visitor);
    if (valid) {
        // The file time is read only after a successful parse, so a refused file keeps 0.
        fileTime = ReadFileTime(path);
    }
}

Wc3Info::Wc3Info(const uint8_t* bytes, size_t size, ActionVisitor* visitor) {
    parse(bytes, size, visitor);
}

void Wc3Info::parse(const uint8_t* file, size_t fileSize, ActionVisitor* visitor) {
    if (!readContainer(file, fileSize, *this)) {
        // Passing the current refusal keeps the reason readContainer set, and its saved build or
        // block number, while the rest is cleared.
        refuse(refusal);
        return;
    }
    // This must come before readStartSection, because player lookups bound ids by lobbySize and
    // slot counting uses it to tell observers.
    lobbySize = buildNumber >= kFirstLobby24Build ? 24 : 12;
    ByteReader r(data.data(), data.data() + data.size());
    StartFacts facts;
    if (!readStartSection(r, *this, facts)) {
        refuse(Refusal::CutShort); // the game start data runs past the end of the data
        return;
    }
    valid = true;
    streamOffset = r.offset();
    // Example: build 6059 with version 26 gives Modern. Version 10100 with a 0x38 metadata record
    // gives Renumbered. Without such a record, decideNumbering gets the reader positioned at the
    // stream's start.
    ActionNumbering chosen = ActionNumbering::Modern;
    if (buildNumber < kFirstModernActionBuild) {
        chosen = ActionNumbering::Classic;
    } else if (versionNumber < kFirstReforged2Version) {
        chosen = ActionNumbering::Modern;
    } else if (facts.hasMetadata38) {
        chosen = ActionNumbering::Renumbered;
    } else {
        chosen = decideNumbering(r);
    }
    numbering = static_cast<uint8_t>(chosen);
    readRecordStream(*this, r, chosen, visitor);
}

// The build and block number are saved before the whole ReplayState is reset, then kept only for
// the reason they belong to. The reset also empties data and returns every pointer to its default.
void Wc3Info::refuse(Refusal why) {
    const uint16_t build = refusedBuild;
    const uint32_t block = damagedBlock;
    static_cast<ReplayState&>(*this) = ReplayState{};
    refusal = why;
    refusedBuild = why == Refusal::OldPatch ? build : 0;
    damagedBlock = why == Refusal::DamagedBlock ? block : 0;
}

void Wc3Info::visitActions(ActionVisitor& visitor) const {
    visitRecordStream(*this, visitor);
}

std::string Wc3Info::refusalText() const {
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::CannotOpen:
        return "cannot be opened";
    case Refusal::NotRegular:
        return "not a regular file";
    case Refusal::FileTooLarge:
        return "too large for a replay";
    case Refusal::NotAReplay:
        return "not a replay";
    case Refusal::OldPatch:
        return "unsupported old patch (build " + std::to_string(refusedBuild) + ")";
    case Refusal::DamagedBlock:
        return "damaged block " + std::to_string(damagedBlock);
    case Refusal::CutShort:
        return "cut short";
    case Refusal::DataTooLarge:
        return "data too large";
    }
    return {};
}

uint32_t ReadFileTime(const std::string& path) {
    std::tm local{};
    if (path.empty() || !modificationTime(path, local)) {
        return 0;
    }
    // Bits from high to low: years since 1980 (7 bits), month (4), day (5), then hour (5), minute
    // (6) and seconds halved (5). Example: 14:30:45 packs to (14<<11)|(30<<5)|22 = 28672 + 960 +
    // 22 = 29654.
    const int years = local.tm_year + 1900 - 1980;
    // A year offset outside 0..127 does not fit the seven bits, so the time reads as 0.
    if (years < 0 || years > 127) {
        return 0;
    }
    const uint32_t date = (static_cast<uint32_t>(years) << 9) |
                          (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(local.tm_mday);
    const uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                          (static_cast<uint32_t>(local.tm_min) << 5) |
                          static_cast<uint32_t>(local.tm_sec / 2);
    return (date << 16) | time;
}
