// The binding to the MPQ archive library, loaded at run time by name.
//
// An SFMPQAPIMODULE object owns one loaded library: it loads it on construction, resolves every entry
// point by name into its own slots, and on destruction calls SFMpqDestroy (when the library has it)
// and releases the library. The program's binding is map::mpqLibrary(), loaded on first use (so a
// command that reads no map never loads it) and released when the program ends. A missing library or
// entry point only makes the operations fail: callers test for a result of exactly 1, and an
// operation whose slot is null is not called and gives 0.
//
// The library here is StormLib. Its calls return a C++ bool, and a read that reaches the end of the
// file before the requested count reports failure with error 1002; the operations below turn the bool
// into 1 or 0 and such a short read into success. Archives are always opened read-only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace map {

// The library file names tried in order, for this platform.
const std::vector<std::string>& defaultMpqLibraryNames();

// The 39 entry points, in slot order.
constexpr int kMpqEntryPointCount = 39;
extern const char* const kMpqEntryPointNames[kMpqEntryPointCount];

// StormLib's flag that opens an archive without write access.
constexpr uint32_t kMpqOpenReadOnly = 0x100;

} // namespace map

class SFMPQAPIMODULE {
public:
    // Loads the first of names that loads and resolves every entry point. No message in any case.
    explicit SFMPQAPIMODULE(const std::vector<std::string>& names = map::defaultMpqLibraryNames());
    ~SFMPQAPIMODULE();
    SFMPQAPIMODULE(const SFMPQAPIMODULE&) = delete;
    SFMPQAPIMODULE& operator=(const SFMPQAPIMODULE&) = delete;

    bool loaded() const { return m_module != nullptr; }
    // The slot of entry point index (0-based, in the order of kMpqEntryPointNames); null when unavailable.
    void* entryPoint(int index) const;

    // The operations the map preview calls. Handles are opaque; 1 means success.
    int SFileOpenArchive(const char* archivePath, uint32_t priority, uint32_t flags, void** archive) const;
    int SFileOpenFileEx(void* archive, const char* fileName, uint32_t searchScope, void** file) const;
    int SFileReadFile(void* file, void* buffer, uint32_t toRead, uint32_t* read, void* overlapped) const;
    int SFileCloseFile(void* file) const;
    int SFileCloseArchive(void* archive) const;

private:
    void* m_module = nullptr;
    std::array<void*, map::kMpqEntryPointCount> m_slots{};
    // StormLib's last-error value (process-wide there, so read straight after the call). Not one of
    // the slots: only the read needs it.
    void* m_getLastError = nullptr;
};

namespace map {

// The program's binding: loaded on the first call, released when the program ends.
const SFMPQAPIMODULE& mpqLibrary();

// An open archive of a binding, closed when the owner goes. Move-only.
class MpqArchive {
public:
    // Opens the archive read-only; isOpen() tells whether that worked.
    MpqArchive(const SFMPQAPIMODULE& library, const std::string& path);
    ~MpqArchive();
    MpqArchive(MpqArchive&& other) noexcept;
    MpqArchive& operator=(MpqArchive&&) = delete;
    MpqArchive(const MpqArchive&) = delete;
    MpqArchive& operator=(const MpqArchive&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    void* handle() const { return m_handle; }
    const SFMPQAPIMODULE& library() const { return *m_library; }

private:
    const SFMPQAPIMODULE* m_library;
    void* m_handle = nullptr;
};

// A file open in an archive, closed when the owner goes. Move-only.
class MpqFile {
public:
    MpqFile(const MpqArchive& archive, const char* name);
    ~MpqFile();
    MpqFile(MpqFile&& other) noexcept;
    MpqFile& operator=(MpqFile&&) = delete;
    MpqFile(const MpqFile&) = delete;
    MpqFile& operator=(const MpqFile&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    // Reads up to size bytes into buffer; read receives the count. True on success (also for a read
    // that reached the end of the file).
    bool read(void* buffer, uint32_t size, uint32_t& read) const;

private:
    const SFMPQAPIMODULE* m_library;
    void* m_handle = nullptr;
};

} // namespace map
