// Finding a replay's map archive on disk and reading its preview picture through the MPQ binding.
#pragma once

#include "Blp.h"
#include "SFMpqApi.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace map {

// The preview file inside a map archive, and the bytes read of it (the buffer is zero-filled first;
// previews are smaller).
constexpr const char* kPreviewFileName = "war3mapMap.blp";
constexpr size_t kPreviewBufferSize = 262144;

// The components of a map path as a replay stores it (relative to the game's folder, "\" or "/"
// between components; "." and empty components dropped). Empty when the path is empty, absolute
// (a leading separator or a drive such as "C:") or holds a ".." component: such a path would leave
// the folder it is looked up in.
std::vector<std::string> mapPathComponents(std::string_view mapPath);

// The map archive that mapPath names below `root`: each component is taken in its own letter case
// when that exists, else any entry of the folder that matches it ignoring ASCII case (maps were named
// on a file system that ignores case); the exact name is tried first. Empty when there is no such
// regular file.
std::string resolveMapPath(const std::string& root, std::string_view mapPath);

// The first of the roots (the install folder first, then the documents folders) under which
// resolveMapPath finds the archive; empty when none does.
std::string findMapArchive(const std::vector<std::string>& roots, std::string_view mapPath);

// The later clients keep downloaded maps in the documents folder "Warcraft III", the ancestor of
// their replay folders (".../Documents/Warcraft III/BattleNet/<account>/Replays"). Returns that
// ancestor of replayFolder (the nearest folder named "Warcraft III", any case), or empty.
std::string documentsFolderOf(const std::string& replayFolder);

// Opens the archive read-only, opens the preview file in it and reads it into `buffer`
// (kPreviewBufferSize bytes, zero-filled before the read) through library. False when the library,
// the archive, the file or the read fails; both handles are closed on every path.
bool readPreviewFile(const std::string& archivePath, std::vector<uint8_t>& buffer,
                     const SFMPQAPIMODULE& library = mpqLibrary());

// What a preview attempt gave.
enum class PreviewStatus {
    Shown,       // a bitmap was decoded
    NotDecoded,  // the file was read, but is not a picture this program decodes
    NoArchive,   // no map archive found for the map path
    NotReadable, // the archive did not open, or holds no readable preview file
};

struct PreviewResult {
    PreviewStatus status = PreviewStatus::NoArchive;
    std::string archivePath; // the archive found, when one was
    std::optional<Bitmap> bitmap;
};

// The whole preview: find the archive for mapPath under the roots, read its preview file, decode it.
PreviewResult readMapPreview(const std::vector<std::string>& roots, std::string_view mapPath);
// The same for a map archive given directly, through library.
PreviewResult readArchivePreview(const std::string& archivePath,
                                 const SFMPQAPIMODULE& library = mpqLibrary());

} // namespace map
