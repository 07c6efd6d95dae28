// The reader's few calls to the operating system: opening a replay's file without waiting on it,
// reading it at an offset, and the local time of its last change. One implementation per system
// (ReplayFilePosix.cpp, ReplayFileWindows.cpp); paths are UTF-8 on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace replay {

class ReplayFile {
public:
    enum class Kind {
        Missing,    // cannot be opened: missing, no permission, a name that is no valid path
        NotRegular, // a folder, FIFO, socket, device or pipe (never waited on)
        Regular,
    };

    // Opens path for reading. A FIFO or device named like a replay does not make this wait.
    explicit ReplayFile(const std::string& path);
    ~ReplayFile();
    ReplayFile(const ReplayFile&) = delete;
    ReplayFile& operator=(const ReplayFile&) = delete;

    Kind kind() const { return m_kind; }
    // The file's size in bytes (a regular file's only).
    uint64_t size() const { return m_size; }
    // Reads up to size bytes at offset into out; the bytes read (fewer at the end of the file or on
    // an error).
    size_t readAt(uint8_t* out, size_t size, uint64_t offset) const;

private:
    std::intptr_t m_handle = -1;
    Kind m_kind = Kind::Missing;
    uint64_t m_size = 0;
};

// The local time of path's last change; false when the file has none (missing, unreadable).
bool modificationTime(const std::string& path, std::tm& local);

} // namespace replay
