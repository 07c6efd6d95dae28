// The reader on the real replays of the shared corpus in plain C++, so that the same checks run where
// the reader is built for Windows: each file read from its path as from its bytes, under a name that
// is not ASCII, and the facts compared with the peer parser's reports.
#include "Wc3Info.h"
#include "fixtures/Json.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The corpus folder: $KESTA_CORPUS (under Wine a Windows path such as Z:/work/shared/corpus), else the
// one the build was told of.
fs::path corpus() {
    // An empty variable counts as unset; u8path keeps a UTF-8 value's non-ASCII characters on
    // every platform.
    const char* env = std::getenv("KESTA_CORPUS");
    return fs::u8path(env && *env ? env : KESTA_CORPUS_DIR);
}

std::vector<fs::path> corpusReplays() {
    std::vector<fs::path> out;
    // With the error_code overload a missing folder gives an empty list instead of throwing, and
    // the size assertion then reports the path.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus() / "replays", error)) {
        if (entry.is_regular_file()) {
            out.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting keeps the order of files the same on every
    // platform.
    std::sort(out.begin(), out.end());
    return out;
}

Bytes readBytes(const fs::path& path) {
    // Opened at the end so tellg gives the size; a file that fails to open gets size 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Any failed read returns no bytes, which the callers check for.
    return in ? bytes : Bytes();
}

std::string utf8(const fs::path& path) {
    // The UTF-8 bytes are copied into a std::string whether u8string returns std::string or
    // std::u8string.
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// What must come out the same whichever way the file reaches the reader.
void expectSame(const Wc3Info& a, const Wc3Info& b) {
    EXPECT_EQ(a.valid, b.valid);
    EXPECT_EQ(a.refusal, b.refusal);
    EXPECT_EQ(a.versionNumber, b.versionNumber);
    EXPECT_EQ(a.buildNumber, b.buildNumber);
    EXPECT_EQ(a.gameTime, b.gameTime);
    // The size is checked before memcmp so it only runs on equal lengths, and empty data skips it.
    EXPECT_EQ(a.data.size(), b.data.size());
    EXPECT_TRUE(a.data.size() == b.data.size() &&
                (a.data.empty() || std::memcmp(a.data.data(), b.data.data(), a.data.size()) == 0));
    EXPECT_EQ(a.slotCount, b.slotCount);
    EXPECT_EQ(a.chat.size(), b.chat.size());
    EXPECT_EQ(a.winnerId, b.winnerId);
    // Every one of the kMaxPlayers records is compared, used or not.
    for (int i = 0; i < Wc3Info::kMaxPlayers; ++i) {
        EXPECT_STREQ(a.players[i].name, b.players[i].name);
        EXPECT_EQ(a.players[i].actions.size(), b.players[i].actions.size());
    }
}

std::string withoutByteOrderMarks(std::string text) {
    // Removes every UTF-8 byte order mark anywhere in the text, searching again from the start
    // after each erase.
    for (size_t at = text.find("\xEF\xBB\xBF"); at != std::string::npos; at = text.find("\xEF\xBB\xBF")) {
        text.erase(at, 3);
    }
    return text;
}

} // namespace

TEST(CorpusFile, EveryReplayReadsTheSameFromItsPathAsFromItsBytes) {
    const std::vector<fs::path> files = corpusReplays();
    ASSERT_GE(files.size(), 100u) << "corpus not found at " << utf8(corpus());
    for (const fs::path& file : files) {
        SCOPED_TRACE(utf8(file.filename()));
        const Bytes bytes = readBytes(file);
        // Empty bytes mean the file could not be read, so the byte-based read would prove nothing.
        ASSERT_FALSE(bytes.empty());
        const Wc3Info fromPath(utf8(file));
        const Wc3Info fromBytes(bytes.data(), bytes.size());
        expectSame(fromPath, fromBytes);
        // Only this one file is expected to be refused, whichever way it is read.
        EXPECT_EQ(fromPath.valid, file.filename() != "gowc3__test_102.w3g");
        // The file's own time, in DOS form: a year from 1980 on, a month and a day.
        if (fromPath.valid) {
            // In the DOS form the year offset sits in bits 25 and up, the month in bits 21–24 and
            // the day in bits 16–20; each must be nonzero.
            EXPECT_GE(fromPath.fileTime >> 25, 1u);
            EXPECT_GE((fromPath.fileTime >> 21) & 0xF, 1u);
            EXPECT_GE((fromPath.fileTime >> 16) & 0x1F, 1u);
        }
    }
}

TEST(CorpusFile, ANameThatIsNotAsciiAndRefusedPaths) {
    const Bytes bytes = readBytes(corpus() / "replays" / "deerchao__1.18-ladder.w3g");
    ASSERT_FALSE(bytes.empty());
    const fs::path dir =
        fs::temp_directory_path() / fs::u8path("kesta Jörg 対戦 " + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(dir));
    const fs::path file = dir / fs::u8path("Ärger vs Ωmega – 決勝.w3g");
    {
        // The inner scope closes the stream, so the bytes are on disk before the reader opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    const Wc3Info info(utf8(file));
    EXPECT_TRUE(info.valid) << info.refusalText();
    expectSame(info, Wc3Info(bytes.data(), bytes.size()));
    EXPECT_NE(ReadFileTime(utf8(file)), 0u);

    // A folder is refused as not a regular file, a missing file and a name that is not valid UTF-8
    // as not openable.
    EXPECT_EQ(Wc3Info(utf8(dir)).refusal, Refusal::NotRegular);
    EXPECT_EQ(Wc3Info(utf8(dir / "missing.w3g")).refusal, Refusal::CannotOpen);
    EXPECT_EQ(Wc3Info(std::string("\xFF\xFE not UTF-8.w3g")).refusal, Refusal::CannotOpen);
    std::error_code error;
    // Removal errors go into the error_code instead of throwing; the folder is only removed when
    // the earlier assertions passed.
    fs::remove_all(dir, error);
}

TEST(CorpusFile, FactsAgreeWithThePeerParser) {
    int compared = 0;
    for (const fs::path& file : corpusReplays()) {
        const std::string name = utf8(file.filename());
        // A missing report reads as empty text; a report that does not parse is skipped below.
        std::ifstream in(corpus() / "peer" / fs::u8path(name + ".json"), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto peer = fixtures::json::parse(text);
        // The file the peer reads wrongly (CorpusReplayTest says why).
        if (!peer || !(*peer)["ok"].boolean || name == "w3gjs__3766547431_Rici_Kol9ni4_Concealed_Hill.w3g") {
            continue;
        }
        SCOPED_TRACE(name);
        const Wc3Info info(utf8(file));
        ASSERT_TRUE(info.valid);
        ++compared;
        EXPECT_EQ(info.versionNumber, static_cast<uint32_t>((*peer)["header"]["version"].toInt()));
        EXPECT_EQ(info.buildNumber, (*peer)["buildNumber"].toInt());
        // The peer's duration is converted to unsigned milliseconds, dropping any fraction.
        EXPECT_EQ(info.replayLength, static_cast<uint32_t>((*peer)["durationMs"].number));
        EXPECT_EQ(std::string(info.mapPath), (*peer)["mapPath"].string);
        const auto& slots = (*peer)["slots"];
        // Slot counts must match before the loop indexes both lists by k.
        ASSERT_EQ(static_cast<size_t>(info.slotCount), slots.size());
        for (size_t k = 0; k < slots.size(); ++k) {
            const SlotRecord& r = *info.slots[k].record;
            EXPECT_EQ(r.team, slots[k]["team"].toInt()) << k;
            EXPECT_EQ(r.color, slots[k]["color"].toInt()) << k;
            EXPECT_EQ(r.computer, slots[k]["computer"].toInt()) << k;
            EXPECT_EQ(r.handicap, slots[k]["handicap"].toInt()) << k;
        }
        const auto& chat = (*peer)["chat"];
        ASSERT_EQ(info.chat.size(), chat.size());
        for (size_t i = 0; i < chat.size(); ++i) {
            // The chat lists must be in the same order, since messages are matched by index.
            EXPECT_EQ(info.chat[i].player->playerId, chat[i]["playerId"].toInt()) << i;
            EXPECT_EQ(withoutByteOrderMarks(info.chat[i].text),
                      withoutByteOrderMarks(chat[i]["message"].string))
                << i;
        }
    }
    // Enough files must have reports for the comparison to mean something.
    EXPECT_GE(compared, 80);
}
