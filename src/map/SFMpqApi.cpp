/*
 * Loads the MPQ archive library at run time and wraps the few calls the preview needs in owning
 * handle classes. The SFMPQAPIMODULE constructor dlopens the first library name that loads and
 * fills its slots with dlsym, using the names in kMpqEntryPointNames, so each name's position in
 * that table is the index the Slot enum uses. Each operation casts its slot to StormLib's
 * signature, gives 0 when the slot is null and maps the bool result to 1 or 0. MpqArchive and
 * MpqFile hold a pointer to the binding and close their handle through it, so the binding must
 * outlive them.
 */
#include "SFMpqApi.h"

#include <dlfcn.h>

namespace map {

// The order is the slot order: entry i is looked up into m_slots[i], and the Slot indices below
// rely on these positions (SFileOpenArchive at 6, SFMpqDestroy at 38).
const char* const kMpqEntryPointNames[kMpqEntryPointCount] = {
    "MpqInitialize",
    "MpqGetVersionString",
    "MpqGetVersion",
    "SFMpqGetVersionString",
    "SFMpqGetVersionString2",
    "SFMpqGetVersion",
    "SFileOpenArchive",
    "SFileCloseArchive",
    "SFileGetArchiveName",
    "SFileOpenFile",
    "SFileOpenFileEx",
    "SFileCloseFile",
    "SFileGetFileSize",
    "SFileGetFileArchive",
    "SFileGetFileName",
    "SFileSetFilePointer",
    "SFileReadFile",
    "SFileSetLocale",
    "SFileGetBasePath",
    "SFileSetBasePath",
    "SFileGetFileInfo",
    "SFileSetArchivePriority",
    "SFileFindMpqHeader",
    "SFileListFiles",
    "MpqOpenArchiveForUpdate",
    "MpqCloseUpdatedArchive",
    "MpqAddFileToArchive",
    "MpqAddWaveToArchive",
    "MpqRenameFile",
    "MpqDeleteFile",
    "MpqCompactArchive",
    "MpqAddFileToArchiveEx",
    "MpqAddFileFromBufferEx",
    "MpqAddFileFromBuffer",
    "MpqAddWaveFromBuffer",
    "MpqSetFileLocale",
    "SFileDestroy",
    "StormDestroy",
    "SFMpqDestroy",
};

namespace {

// Slot indices (0-based) of the entry points that are called.
enum Slot {
    // These values must follow the order of kMpqEntryPointNames. Otherwise a slot would be called
    // through another function's signature.
    kOpenArchive = 6,
    kCloseArchive = 7,
    kOpenFileEx = 10,
    kCloseFile = 11,
    kReadFile = 16,
    kSFMpqDestroy = 38,
};

// StormLib's signatures (HANDLE is void*, DWORD a 32-bit unsigned).
using OpenArchiveFn = bool (*)(const char*, uint32_t, uint32_t, void**);
using OpenFileExFn = bool (*)(void*, const char*, uint32_t, void**);
using ReadFileFn = bool (*)(void*, void*, uint32_t, uint32_t*, void*);
using CloseFn = bool (*)(void*);
using DestroyFn = void (*)();
using GetLastErrorFn = uint32_t (*)();

// StormLib's error for a read that reached the end of the file.
constexpr uint32_t kErrorHandleEof = 1002;

} // namespace

// A function-local static, so the list is built once and the returned reference stays valid.
const std::vector<std::string>& defaultMpqLibraryNames() {
#if defined(_WIN32)
    static const std::vector<std::string> names{"StormLib.dll"};
#elif defined(__APPLE__)
    static const std::vector<std::string> names{"libstorm.9.dylib", "libstorm.dylib"};
#else
    static const std::vector<std::string> names{"libstorm.so.9"};
#endif
    return names;
}

// Built on the first call, which loads the library. C++ runs this initialisation once even with
// concurrent callers, and destroys the object at program exit, which unloads the library.
const SFMPQAPIMODULE& mpqLibrary() {
    static const SFMPQAPIMODULE library;
    return library;
}

MpqArchive::MpqArchive(const SFMPQAPIMODULE& library, const std::string& path) : m_library(&library) {
    void* handle = nullptr;
    // Flags 0 here, because SFileOpenArchive adds the read-only flag itself. The handle is kept
    // only on a result of exactly 1, so a failed open leaves m_handle null and isOpen false.
    if (library.SFileOpenArchive(path.c_str(), 0, 0, &handle) == 1) {
        m_handle = handle;
    }
}

MpqArchive::~MpqArchive() {
    if (m_handle != nullptr) {
        m_library->SFileCloseArchive(m_handle);
    }
}

// The source's handle is set to null so that only the new owner closes it. Its m_library stays as
// is, and that is harmless because a null handle is never closed.
MpqArchive::MpqArchive(MpqArchive&& other) noexcept : m_library(other.m_library), m_handle(other.m_handle) {
    other.m_handle = nullptr;
}

MpqFile::MpqFile(const MpqArchive& archive, const char* name) : m_library(&archive.library()) {
    void* handle = nullptr;
    // An archive that did not open is never passed to the library, so the file simply stays
    // closed.
    if (archive.isOpen() && m_library->SFileOpenFileEx(archive.handle(), name, 0, &handle) == 1) {
        m_handle = handle;
    }
}

MpqFile::~MpqFile() {
    if (m_handle != nullptr) {
        m_library->SFileCloseFile(m_handle);
    }
}

MpqFile::MpqFile(MpqFile&& other) noexcept : m_library(other.m_library), m_handle(other.m_handle) {
    other.m_handle = nullptr;
}

bool MpqFile::read(void* buffer, uint32_t size, uint32_t& read) const {
    // read is reset first, so a failed or skipped call never leaves a stale count. A closed file
    // gives false without calling the library.
    read = 0;
    return m_handle != nullptr && m_library->SFileReadFile(m_handle, buffer, size, &read, nullptr) == 1;
}

} // namespace map

using namespace map; // the slot indices and signatures above

namespace {

// Turns the object pointer from dlsym into a function pointer. A null slot stays null, and every
// caller tests for that before calling.
template <typename Fn> Fn slotAs(void* slot) {
    return reinterpret_cast<Fn>(slot);
}

} // namespace

SFMPQAPIMODULE::SFMPQAPIMODULE(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        // RTLD_NOW resolves all of the library's symbols at load, so a library with unresolved
        // dependencies fails here and the next name is tried. RTLD_LOCAL keeps its symbols out of
        // the global namespace.
        m_module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_module != nullptr) {
            break;
        }
    }
    if (m_module == nullptr) {
        return;
    }
    // A name the library lacks leaves its slot null. The library stays loaded even when some or
    // all slots are null.
    for (int i = 0; i < map::kMpqEntryPointCount; ++i) {
        m_slots[std::size_t(i)] = dlsym(m_module, map::kMpqEntryPointNames[i]);
    }
    // Looked up in the loaded library itself, not in the system, and kept apart from the 39 slots.
    m_getLastError = dlsym(m_module, "GetLastError");
}

SFMPQAPIMODULE::~SFMPQAPIMODULE() {
    if (m_module == nullptr) {
        return;
    }
    // Called before dlclose because its code lives in the library. When the slot is null, only
    // dlclose runs.
    if (auto destroy = slotAs<DestroyFn>(m_slots[kSFMpqDestroy])) {
        destroy();
    }
    dlclose(m_module);
}

// An index out of range gives null instead of reading past m_slots.
void* SFMPQAPIMODULE::entryPoint(int index) const {
    return index >= 0 && index < map::kMpqEntryPointCount ? m_slots[std::size_t(index)] : nullptr;
}

int SFMPQAPIMODULE::SFileOpenArchive(const char* archivePath, uint32_t priority, uint32_t flags,
                                     void** archive) const {
    auto fn = slotAs<OpenArchiveFn>(m_slots[kOpenArchive]);
    if (fn == nullptr) {
        return 0;
    }
    // kMpqOpenReadOnly is ORed into whatever flags the caller passes, so no archive can be opened
    // for writing through this binding.
    return fn(archivePath, priority, flags | map::kMpqOpenReadOnly, archive) ? 1 : 0;
}

int SFMPQAPIMODULE::SFileOpenFileEx(void* archive, const char* fileName, uint32_t searchScope,
                                    void** file) const {
    auto fn = slotAs<OpenFileExFn>(m_slots[kOpenFileEx]);
    if (fn == nullptr) {
        return 0;
    }
    return fn(archive, fileName, searchScope, file) ? 1 : 0;
}

int SFMPQAPIMODULE::SFileReadFile(void* file, void* buffer, uint32_t toRead, uint32_t* read,
                                  void* overlapped) const {
    auto fn = slotAs<ReadFileFn>(m_slots[kReadFile]);
    if (fn == nullptr) {
        return 0;
    }
    // A short read that reaches the end of the file makes StormLib return false with error 1002;
    // that counts as success here, and read already holds the bytes delivered. The last error is
    // read at once, before any other library call can overwrite it.
    if (fn(file, buffer, toRead, read, overlapped)) {
        return 1;
    }
    auto lastError = slotAs<GetLastErrorFn>(m_getLastError);
    // Without GetLastError a short read cannot be told apart from a real failure, so every false
    // result gives 0.
    return lastError != nullptr && lastError() == kErrorHandleEof ? 1 : 0;
}

int SFMPQAPIMODULE::SFileCloseFile(void* file) const {
    auto fn = slotAs<CloseFn>(m_slots[kCloseFile]);
    // A null slot or a failed close both give 0; the handle destructors ignore the result.
    return fn != nullptr && fn(file) ? 1 : 0;
}

int SFMPQAPIMODULE::SFileCloseArchive(void* archive) const {
    auto fn = slotAs<CloseFn>(m_slots[kCloseArchive]);
    return fn != nullptr && fn(archive) ? 1 : 0;
}
