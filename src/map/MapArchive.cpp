#include "MapArchive.h"

#include "SFMpqApi.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace map {

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The entry of `folder` named `name`: as written when it exists, else the first that matches
// ignoring case (in the order the folder lists them). Empty when there is none.
fs::path findEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::path exact = folder / name;
    if (fs::exists(fs::symlink_status(exact, ec))) {
        return exact;
    }
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return {};
    }
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (equalsIgnoringCase(entryName, name)) {
            return entry.path();
        }
    }
    return {};
}

} // namespace

std::vector<std::string> mapPathComponents(std::string_view mapPath) {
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
    fs::path current(root);
    for (size_t i = 0; i < components.size(); ++i) {
        if (!isDirectory(current)) {
            return {};
        }
        current = findEntry(current, components[i]);
        if (current.empty()) {
            return {};
        }
    }
    std::error_code ec;
    return fs::is_regular_file(current, ec) ? current.string() : std::string();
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
    fs::path p = fs::path(replayFolder).lexically_normal();
    if (!p.has_filename()) {
        p = p.parent_path();
    }
    for (; !p.empty() && p.has_filename(); p = p.parent_path()) {
        if (equalsIgnoringCase(p.filename().string(), "Warcraft III")) {
            return p.string();
        }
    }
    return {};
}

bool readPreviewFile(const std::string& archivePath, std::vector<uint8_t>& buffer) {
    void* archive = nullptr;
    if (SFileOpenArchive(archivePath.c_str(), 0, 0, &archive) != 1) {
        return false;
    }
    void* file = nullptr;
    if (SFileOpenFileEx(archive, kPreviewFileName, 0, &file) != 1) {
        SFileCloseArchive(archive);
        return false;
    }
    buffer.assign(kPreviewBufferSize, 0);
    uint32_t read = 0;
    const bool ok = SFileReadFile(file, buffer.data(), uint32_t(kPreviewBufferSize), &read, nullptr) == 1;
    SFileCloseFile(file);
    SFileCloseArchive(archive);
    if (!ok) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
    return ok;
}

PreviewResult readArchivePreview(const std::string& archivePath) {
    PreviewResult result;
    result.archivePath = archivePath;
    std::vector<uint8_t> buffer;
    if (!readPreviewFile(archivePath, buffer)) {
        result.status = PreviewStatus::NotReadable;
        return result;
    }
    result.bitmap = decodeBlp(buffer.data(), buffer.size());
    result.status = result.bitmap ? PreviewStatus::Shown : PreviewStatus::NotDecoded;
    return result;
}

PreviewResult readMapPreview(const std::vector<std::string>& roots, std::string_view mapPath) {
    const std::string archive = findMapArchive(roots, mapPath);
    if (archive.empty()) {
        return {};
    }
    return readArchivePreview(archive);
}

} // namespace map
