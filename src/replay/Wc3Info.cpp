// The replay reader's entry: the file, the refusal, and the order of the parts (Container, then
// StartSection, then RecordStream with the Actions).
#include "Wc3Info.h"

#include "ActionTable.h"
#include "ByteReader.h"
#include "Container.h"
#include "RecordStream.h"
#include "StartSection.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace replay;

namespace {

constexpr uint16_t kFirstModernActionBuild = 6040; // 1.14b
constexpr uint16_t kFirstLobby24Build = 6060;      // 1.29
constexpr uint32_t kFirstReforged2Version = 10100; // 2.0

// Text the filing layer uses for "no file".
constexpr char kNoFile[] = "0";

} // namespace

Wc3Info::Wc3Info(const std::string& path, ActionVisitor* visitor) {
    if (path.empty() || path == kNoFile) {
        return;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        refuse(Refusal::CannotOpen);
        return;
    }
    std::vector<uint8_t> image;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        image.resize(static_cast<size_t>(st.st_size));
        image.resize(std::fread(image.data(), 1, image.size(), f.get()));
    }
    parse(image.data(), image.size(), visitor);
    if (valid) {
        fileTime = ReadFileTime(path);
    }
}

Wc3Info::Wc3Info(const uint8_t* bytes, size_t size, ActionVisitor* visitor) {
    parse(bytes, size, visitor);
}

void Wc3Info::parse(const uint8_t* file, size_t fileSize, ActionVisitor* visitor) {
    if (!readContainer(file, fileSize, *this)) {
        refuse(refusal);
        return;
    }
    lobbySize = buildNumber >= kFirstLobby24Build ? 24 : 12;
    ByteReader r(data.data(), data.data() + data.size());
    StartFacts facts;
    if (!readStartSection(r, *this, facts)) {
        refuse(Refusal::CutShort); // the game start data runs past the end of the data
        return;
    }
    valid = true;
    streamOffset = r.offset();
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
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return 0;
    }
    std::tm local{};
    const time_t t = st.st_mtime;
    if (!localtime_r(&t, &local)) {
        return 0;
    }
    const int years = local.tm_year + 1900 - 1980;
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
