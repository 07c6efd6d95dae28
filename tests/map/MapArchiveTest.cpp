// The MPQ binding over StormLib and the lookup of a replay's map archive, on archives made here with
// StormLib's create API, on the corpus maps, and in temporary folders.
#include "MapArchive.h"
#include "MapFixtures.h"
#include "SFMpqApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using mapfix::Bytes;

namespace {

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX of the writable template with a unique suffix and
    // creates the folder with owner-only access. The pointer it returns points into templ, so it
    // is copied into m_path before templ goes away.
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "kesta_map_XXXXXX").string();
        m_path = ::mkdtemp(templ.data());
    }
    // The error_code overload keeps the destructor from throwing, and a folder that cannot be
    // removed is left behind without notice.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // Yields a string, so `dir / "map.w3x"` goes straight into the functions under test that take
    // std::string paths.
    std::string operator/(const std::string& rel) const { return (m_path / rel).string(); }

private:
    fs::path m_path;
};

// writeFile opens an ofstream, which does not create folders, so the parents are made first. The
// default single byte gives a non-empty file.
void touch(const fs::path& p, const Bytes& bytes = {1}) {
    fs::create_directories(p.parent_path());
    mapfix::writeFile(p.string(), bytes);
}

// readFile gives an empty vector for a missing file, which is why callers assert that the result
// is not empty before using it.
Bytes corpusBlp(const char* name) {
    return mapfix::readFile(mapfix::corpusDir() + "/blp/" + name);
}

} // namespace

TEST(MpqBinding, LoadedWithTheEntryPointsTheLibraryHas) {
    const SFMPQAPIMODULE& library = map::mpqLibrary();
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(&map::mpqLibrary(), &library); // one binding for the program
    // The five operations the preview calls are StormLib's; SFMpqDestroy is not, so it is skipped.
    for (const char* name :
         {"SFileOpenArchive", "SFileCloseArchive", "SFileOpenFileEx", "SFileCloseFile", "SFileReadFile"}) {
        // entryPoint is indexed by a name's position in kMpqEntryPointNames, so each name is first
        // looked up in that table.
        const auto it = std::find_if(std::begin(map::kMpqEntryPointNames), std::end(map::kMpqEntryPointNames),
                                     [&](const char* n) { return std::string(n) == name; });
        // Stops the test if a name is absent from the table, because the index below would then be
        // one past its end.
        ASSERT_NE(it, std::end(map::kMpqEntryPointNames)) << name;
        EXPECT_NE(library.entryPoint(int(it - std::begin(map::kMpqEntryPointNames))), nullptr) << name;
    }
    // The table's last slot is expected to stay unresolved. The slot one past the end must also
    // give null rather than reading outside the table.
    EXPECT_EQ(library.entryPoint(map::kMpqEntryPointCount - 1), nullptr);
    EXPECT_EQ(library.entryPoint(map::kMpqEntryPointCount), nullptr);
}

// A preview file shorter than the 262144 bytes asked for is read (StormLib reports that read as a
// failure with error 1002): the buffer holds the file, then zeros.
TEST(MpqBinding, ShortPreviewIsRead) {
    TempDir dir;
    const Bytes blp = corpusBlp("JMPQ3__war3mapMap.blp");
    ASSERT_FALSE(blp.empty());
    const std::string archive = dir / "map.w3x";
    ASSERT_TRUE(mapfix::makeArchive(archive, {{"war3map.j", Bytes(100, 'j')}, {"war3mapMap.blp", blp}}));

    Bytes buffer;
    ASSERT_TRUE(map::readPreviewFile(archive, buffer));
    // readPreviewFile sizes the buffer itself: an empty vector goes in and kPreviewBufferSize
    // bytes come out.
    ASSERT_EQ(buffer.size(), map::kPreviewBufferSize);
    EXPECT_TRUE(std::equal(blp.begin(), blp.end(), buffer.begin()));
    EXPECT_TRUE(
        std::all_of(buffer.begin() + long(blp.size()), buffer.end(), [](uint8_t b) { return b == 0; }));

    const auto result = map::readArchivePreview(archive);
    EXPECT_EQ(result.status, map::PreviewStatus::Shown);
    ASSERT_TRUE(result.bitmap.has_value());
    // The width 256 is what the corpus file's header claims. The decode succeeds even though the
    // short read was reported as a failure.
    EXPECT_EQ(result.bitmap->width, 256u);
}

TEST(MpqBinding, Failures) {
    TempDir dir;
    const std::string withoutPreview = dir / "nopreview.w3x";
    ASSERT_TRUE(mapfix::makeArchive(withoutPreview, {{"war3map.j", Bytes(100, 'j')}}));
    const std::string notBlp = dir / "notblp.w3x";
    // The preview entry exists here but holds 3000 'x' bytes, so the file is read from the archive
    // and only the decode fails.
    ASSERT_TRUE(mapfix::makeArchive(notBlp, {{"war3mapMap.blp", Bytes(3000, 'x')}}));
    const std::string text = dir / "text.w3x";
    // A plain file of 5000 'a' bytes that is not an MPQ archive at all.
    touch(text, Bytes(5000, 'a'));
    struct Case {
        std::string path;
        map::PreviewStatus status;
    };
    const Case cases[] = {
        {withoutPreview, map::PreviewStatus::NotReadable},
        {text, map::PreviewStatus::NotReadable},
        {dir / "missing.w3x", map::PreviewStatus::NotReadable},
        {notBlp, map::PreviewStatus::NotDecoded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Bytes buffer;
        // readPreviewFile reports success only when the preview bytes came out of an archive.
        // Among these cases that is only notBlp, where decoding is the step that fails.
        EXPECT_EQ(map::readPreviewFile(c.path, buffer), c.status == map::PreviewStatus::NotDecoded);
        const auto result = map::readArchivePreview(c.path);
        EXPECT_EQ(result.status, c.status);
        // None of the failing statuses carries a bitmap.
        EXPECT_FALSE(result.bitmap.has_value());
    }
}

// The archive is opened read-only: it is read even when it cannot be written, and left unchanged.
TEST(MpqBinding, ArchiveOpenedReadOnly) {
    TempDir dir;
    const std::string archive = dir / "map.w3x";
    ASSERT_TRUE(mapfix::makeArchive(archive, {{"war3mapMap.blp", corpusBlp("war3test__war3mapMap.blp")}}));
    const Bytes before = mapfix::readFile(archive);
    const auto time = fs::last_write_time(archive);
    // fs::permissions replaces the whole mode by default, so the owner loses write access and any
    // attempt to open the file for writing would fail.
    fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(map::readArchivePreview(archive).status, map::PreviewStatus::Shown);
    // Unchanged bytes and an unchanged modification time show that nothing was written back while
    // the archive was open or when it was closed.
    EXPECT_EQ(mapfix::readFile(archive), before);
    EXPECT_EQ(fs::last_write_time(archive), time);
}

// The real maps of the corpus: those that hold a preview give a picture of its header's size.
TEST(MpqBinding, CorpusMaps) {
    const fs::path dir = fs::path(mapfix::corpusDir()) / "maps";
    ASSERT_TRUE(fs::is_directory(dir));
    int shown = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        const auto result = map::readArchivePreview(entry.path().string());
        // A corpus map may lack a readable preview, but any map that has one must decode.
        EXPECT_NE(result.status, map::PreviewStatus::NotDecoded);
        if (result.status == map::PreviewStatus::Shown) {
            Bytes buffer;
            ASSERT_TRUE(map::readPreviewFile(entry.path().string(), buffer));
            // BLP1 stores width at offset 12 and height at offset 16 as little-endian 32-bit
            // values, as blpHeader in MapFixtures.cpp writes them. Only the two low bytes are
            // combined here, so this check assumes sizes below 65536.
            const uint32_t width = uint32_t(buffer[12]) | uint32_t(buffer[13]) << 8;
            const uint32_t height = uint32_t(buffer[16]) | uint32_t(buffer[17]) << 8;
            EXPECT_EQ(result.bitmap->width, width);
            EXPECT_EQ(result.bitmap->height, height);
            ++shown;
        }
    }
    // The count is tied to the contents of the corpus folder: adding or removing a map there
    // changes it.
    EXPECT_EQ(shown, 10); // every map of the corpus holds a preview
}

// Without the library every operation fails and the preview is simply not there; a binding that
// loads it shows it. (The name looked up does not exist.)
TEST(MpqBinding, LibraryAbsent) {
    TempDir dir;
    const std::string archive = dir / "map.w3x";
    ASSERT_TRUE(mapfix::makeArchive(archive, {{"war3mapMap.blp", corpusBlp("war3test__war3mapMap.blp")}}));

    {
        // This constructor takes the library names to try. With only a nonexistent name, no entry
        // point resolves.
        const SFMPQAPIMODULE absent({"libkesta-no-such-mpq-library.so.0"});
        EXPECT_FALSE(absent.loaded());
        for (int i = 0; i < map::kMpqEntryPointCount; ++i) {
            EXPECT_EQ(absent.entryPoint(i), nullptr) << i;
        }
        void* handle = nullptr;
        // A call through an unresolved binding returns 0, the failure value, and the test goes on.
        EXPECT_EQ(absent.SFileOpenArchive(archive.c_str(), 0, 0, &handle), 0);
        // MpqArchive and readArchivePreview both accept a binding, which is how the absent library
        // reaches them here.
        EXPECT_FALSE(map::MpqArchive(absent, archive).isOpen());
        EXPECT_EQ(map::readArchivePreview(archive, absent).status, map::PreviewStatus::NotReadable);
    }
    // A second binding of its own loads and releases the library without disturbing the program's.
    {
        // The default constructor loads the library on its own. Its destruction at the closing
        // brace must leave the program's binding working, which the last check confirms.
        const SFMPQAPIMODULE own;
        ASSERT_TRUE(own.loaded());
        EXPECT_EQ(map::readArchivePreview(archive, own).status, map::PreviewStatus::Shown);
    }
    EXPECT_EQ(map::readArchivePreview(archive).status, map::PreviewStatus::Shown);
}

// Both kinds of separator split the path, and empty and "." components drop out. An absolute path,
// a drive letter or a ".." anywhere empties the whole result instead of trimming it.
TEST(MapPath, Components) {
    struct Case {
        const char* mapPath;
        std::vector<std::string> components;
    };
    const Case cases[] = {
        {"Maps\\FrozenThrone\\(2)EchoIsles.w3x", {"Maps", "FrozenThrone", "(2)EchoIsles.w3x"}},
        {"Maps/Download/x.w3m", {"Maps", "Download", "x.w3m"}},
        {"Maps\\\\.\\a.w3x", {"Maps", "a.w3x"}},
        {"", {}},
        {"\\Maps\\a.w3x", {}},
        {"/etc/passwd", {}},
        {"C:\\Maps\\a.w3x", {}},
        {"..\\a.w3x", {}},
        {"Maps\\..\\..\\a.w3x", {}},
        {"Maps/../a.w3x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapPath);
        EXPECT_EQ(map::mapPathComponents(c.mapPath), c.components);
    }
}

TEST(MapPath, FindsArchiveBelowTheRoots) {
    TempDir install;
    TempDir documents;
    touch(install.path() / "Maps/FrozenThrone/(2)EchoIsles.w3x");
    // Lower-case folders and an upper-case extension on disk check that the lookup matches
    // components without regard to letter case.
    touch(install.path() / "maps/frozenthrone/(4)LostTemple.W3M");
    // A folder named like an archive must not be returned, so the lookup only accepts a regular
    // file.
    fs::create_directories(install.path() / "Maps/Folder.w3x");
    // Lies at the root, outside Maps. It can be reached only through the ".." paths and the
    // absolute path, and all of those are refused below.
    touch(install.path() / "outside.w3x");
    touch(documents.path() / "Maps/Download/Custom.w3x");
    // No case ever takes its result from the empty first root. The install root is searched before
    // the documents root.
    const std::vector<std::string> roots{"", install.path().string(), documents.path().string()};
    struct Case {
        std::string mapPath;
        std::string expected;
    };
    const Case cases[] = {
        {"Maps\\FrozenThrone\\(2)EchoIsles.w3x", install / "Maps/FrozenThrone/(2)EchoIsles.w3x"},
        {"MAPS\\frozenTHRONE\\(2)echoisles.W3X", install / "Maps/FrozenThrone/(2)EchoIsles.w3x"},
        {"Maps\\FrozenThrone\\(4)LostTemple.w3m", install / "maps/frozenthrone/(4)LostTemple.W3M"},
        {"Maps/FrozenThrone/(2)EchoIsles.w3x", install / "Maps/FrozenThrone/(2)EchoIsles.w3x"},
        {"Maps\\Download\\Custom.w3x", documents / "Maps/Download/Custom.w3x"},
        {"Maps\\Folder.w3x", ""},
        {"Maps\\Missing.w3x", ""},
        {"Maps\\..\\outside.w3x", ""},
        {"Maps\\FrozenThrone\\..\\..\\outside.w3x", ""},
        {install / "outside.w3x", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapPath);
        EXPECT_EQ(map::findMapArchive(roots, c.mapPath), c.expected);
    }
    // The install folder comes first when both hold the map.
    touch(documents.path() / "Maps/FrozenThrone/(2)EchoIsles.w3x");
    EXPECT_EQ(map::findMapArchive(roots, "Maps\\FrozenThrone\\(2)EchoIsles.w3x"),
              install / "Maps/FrozenThrone/(2)EchoIsles.w3x");
}

// The result is the replay folder cut after its game-folder component, matched in any letter case,
// as the all-lower-case third case shows. A trailing slash is ignored, and a path without that
// component gives an empty string.
TEST(MapPath, DocumentsFolderOfReplayFolder) {
    struct Case {
        const char* replayFolder;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/drive_c/users/me/Documents/Warcraft III/BattleNet/123/Replays",
         "/p/drive_c/users/me/Documents/Warcraft III"},
        {"/p/drive_c/users/me/Documents/Warcraft III/Replay/", "/p/drive_c/users/me/Documents/Warcraft III"},
        {"/p/drive_c/users/me/My Documents/warcraft iii/Replay",
         "/p/drive_c/users/me/My Documents/warcraft iii"},
        {"/p/drive_c/Games/W3/replay", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replayFolder);
        EXPECT_EQ(map::documentsFolderOf(c.replayFolder), c.expected);
    }
}
