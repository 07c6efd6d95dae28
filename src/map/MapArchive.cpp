/*
 * Locates a replay's map archive below a list of root folders and turns its preview file into a
 * bitmap. mapPathComponents splits and vets the stored path. resolveMapPath walks it down one root
 * through candidates and the recursive resolve, which falls back to the next case-insensitive
 * match when a folder leads nowhere. findMapArchive tries each root in turn. readMapPreview hands
 * the found path to readArchivePreview, which reads the preview through scoped MpqArchive and
 * MpqFile handles in readPreviewFile and decodes the bytes with decodeBlp; the PreviewResult
 * records which stage stopped it.
 */
#include "MapArchive.h"

#include "SFMpqApi.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace map {

namespace {

// Only A to Z are folded, so names that differ in non-ASCII letters never match and the comparison
// does not depend on the locale.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The entries of `folder` that `name` may mean: the entry of exactly that name first when it exists,
// then those that match it ignoring ASCII case, in the order the folder lists them.
std::vector<fs::path> candidates(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::path exact = folder / name;
    // symlink_status finds an entry even when it is a dangling symbolic link. The error code keeps
    // a failing lookup from throwing; the exact name is then simply left out.
    if (fs::exists(fs::symlink_status(exact, ec))) {
        found.push_back(exact);
    }
    // A folder that cannot be listed still yields the exact match found above, if there is one.
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return found;
    }
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        // The exact name is skipped because it was already added first. If the listing holds the
        // same entry under another case, it is added again and only tried twice.
        if (entryName != name && equalsIgnoringCase(entryName, name)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Resolves components[i..] below folder; a folder that does not lead to the file is given up for the
// next candidate (two folders may differ only in case).
fs::path resolve(const fs::path& folder, const std::vector<std::string>& components, size_t i) {
    // Example: for {"Maps", "Frozen", "x.w3x"} the first two levels accept only folders and the
    // last only a regular file. is_directory and is_regular_file follow symbolic links.
    const bool last = i + 1 == components.size();
    for (const fs::path& candidate : candidates(folder, components[i])) {
        std::error_code ec;
        if (last) {
            if (fs::is_regular_file(candidate, ec)) {
                return candidate;
            }
        } else if (fs::is_directory(candidate, ec)) {
            // Recursion depth equals the number of components. An empty result means this folder
            // led nowhere, so the loop moves on to the next candidate.
            fs::path found = resolve(candidate, components, i + 1);
            if (!found.empty()) {
                return found;
            }
        }
    }
    return {};
}

} // namespace

std::vector<std::string> mapPathComponents(std::string_view mapPath) {
    // Example: "Maps\(2)Foo.w3m" gives {"Maps", "(2)Foo.w3m"}, while "Maps\..\x" and "\Maps\x"
    // give nothing.
    if (mapPath.empty() || mapPath.front() == '\\' || mapPath.front() == '/') {
        return {};
    }
    std::vector<std::string> components;
    std::string current;
    auto finish = [&]() -> bool {
        if (current == "..") {
            return false;
        }
        if (!current.empty() && current != ".") {
            components.push_back(current);
        }
        current.clear();
        return true;
    };
    for (char c : mapPath) {
        // Text after an embedded NUL is ignored, so the path reads as it would as a C string.
        if (c == '\0') {
            break;
        }
        if (c == '\\' || c == '/') {
            if (!finish()) {
                return {};
            }
        } else {
            current.push_back(c);
        }
    }
    // The last component has no trailing separator, so it is finished here. A path of only
    // separators and dots ends with no components, and callers treat that as refused.
    if (!finish()) {
        return {};
    }
    // A drive ("C:") makes the path absolute.
    if (!components.empty() && components.front().size() >= 2 && components.front()[1] == ':') {
        return {};
    }
    return components;
}

std::string resolveMapPath(const std::string& root, std::string_view mapPath) {
    if (root.empty()) {
        return {};
    }
    const std::vector<std::string> components = mapPathComponents(mapPath);
    if (components.empty()) {
        return {};
    }
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return {};
    }
    // Gives an empty string when no chain of candidates reaches a regular file, because resolve
    // then returns an empty path.
    return resolve(fs::path(root), components, 0).string();
}

std::string findMapArchive(const std::vector<std::string>& roots, std::string_view mapPath) {
    for (const auto& root : roots) {
        std::string found = resolveMapPath(root, mapPath);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

std::string documentsFolderOf(const std::string& replayFolder) {
    if (replayFolder.empty()) {
        return {};
    }
    // lexically_normal leaves a trailing separator as an empty filename, which the next step
    // strips. Example: "/home/u/Documents/Warcraft III/BattleNet/1/Replays" walks up past Replays,
    // 1 and BattleNet and stops at "Warcraft III".
    fs::path p = fs::path(replayFolder).lexically_normal();
    if (!p.has_filename()) {
        p = p.parent_path();
    }
    // The loop ends at the root, whose filename is empty, so a path with no such folder gives an
    // empty result.
    for (; !p.empty() && p.has_filename(); p = p.parent_path()) {
        if (equalsIgnoringCase(p.filename().string(), "Warcraft III")) {
            return p.string();
        }
    }
    return {};
}

bool readPreviewFile(const std::string& archivePath, std::vector<uint8_t>& buffer,
                     const SFMPQAPIMODULE& library) {
    const MpqArchive archive(library, archivePath);
    const MpqFile file(archive, kPreviewFileName);
    if (!file.isOpen()) {
        return false;
    }
    // The buffer is always kPreviewBufferSize bytes, whatever count was read; the unused tail
    // stays zero and decodeBlp receives the whole buffer.
    buffer.assign(kPreviewBufferSize, 0);
    uint32_t read = 0;
    const bool ok = file.read(buffer.data(), uint32_t(kPreviewBufferSize), read);
    // On failure the buffer is released entirely. file and archive close their handles on leaving
    // scope, the file first because locals are destroyed in reverse order.
    if (!ok) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
    return ok;
}

PreviewResult readArchivePreview(const std::string& archivePath, const SFMPQAPIMODULE& library) {
    PreviewResult result;
    result.archivePath = archivePath;
    std::vector<uint8_t> buffer;
    if (!readPreviewFile(archivePath, buffer, library)) {
        result.status = PreviewStatus::NotReadable;
        return result;
    }
    result.bitmap = decodeBlp(buffer.data(), buffer.size());
    // A read that succeeded but could not be decoded is NotDecoded, not NotReadable.
    result.status = result.bitmap ? PreviewStatus::Shown : PreviewStatus::NotDecoded;
    return result;
}

PreviewResult readMapPreview(const std::vector<std::string>& roots, std::string_view mapPath) {
    const std::string archive = findMapArchive(roots, mapPath);
    // A default PreviewResult already carries NoArchive and an empty path.
    if (archive.empty()) {
        return {};
    }
    return readArchivePreview(archive);
}

} // namespace map
