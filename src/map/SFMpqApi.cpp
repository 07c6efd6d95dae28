#include "SFMpqApi.h"

#include <dlfcn.h>

namespace map {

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

// The process-wide binding state.
void* g_module = nullptr;
void* g_slots[kMpqEntryPointCount] = {};
// StormLib's last-error value (process-wide there, so read straight after the call). Not one of the
// slots: only the read needs it.
void* g_getLastError = nullptr;

template <typename Fn> Fn slot(int index) {
    return reinterpret_cast<Fn>(g_slots[index]);
}

} // namespace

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

void loadMpqLibrary(const std::vector<std::string>& names) {
    if (g_module != nullptr) {
        return;
    }
    for (const auto& name : names) {
        g_module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (g_module != nullptr) {
            break;
        }
    }
    if (g_module == nullptr) {
        return;
    }
    for (int i = 0; i < kMpqEntryPointCount; ++i) {
        g_slots[i] = dlsym(g_module, kMpqEntryPointNames[i]);
    }
    g_getLastError = dlsym(g_module, "GetLastError");
}

void unloadMpqLibrary() {
    for (int i = 0; i < kMpqEntryPointCount - 1; ++i) {
        g_slots[i] = nullptr;
    }
    g_getLastError = nullptr;
    if (g_module != nullptr) {
        if (auto destroy = slot<DestroyFn>(kSFMpqDestroy)) {
            destroy();
        }
        g_slots[kSFMpqDestroy] = nullptr;
        dlclose(g_module);
        g_module = nullptr;
    }
}

bool mpqLibraryLoaded() {
    return g_module != nullptr;
}

void* mpqEntryPoint(int index) {
    return index >= 0 && index < kMpqEntryPointCount ? g_slots[index] : nullptr;
}

int SFileOpenArchive(const char* archivePath, uint32_t priority, uint32_t flags, void** archive) {
    auto fn = slot<OpenArchiveFn>(kOpenArchive);
    if (fn == nullptr) {
        return 0;
    }
    return fn(archivePath, priority, flags | kMpqOpenReadOnly, archive) ? 1 : 0;
}

int SFileOpenFileEx(void* archive, const char* fileName, uint32_t searchScope, void** file) {
    auto fn = slot<OpenFileExFn>(kOpenFileEx);
    if (fn == nullptr) {
        return 0;
    }
    return fn(archive, fileName, searchScope, file) ? 1 : 0;
}

int SFileReadFile(void* file, void* buffer, uint32_t toRead, uint32_t* read, void* overlapped) {
    auto fn = slot<ReadFileFn>(kReadFile);
    if (fn == nullptr) {
        return 0;
    }
    if (fn(file, buffer, toRead, read, overlapped)) {
        return 1;
    }
    auto lastError = reinterpret_cast<GetLastErrorFn>(g_getLastError);
    return lastError != nullptr && lastError() == kErrorHandleEof ? 1 : 0;
}

int SFileCloseFile(void* file) {
    auto fn = slot<CloseFn>(kCloseFile);
    return fn != nullptr && fn(file) ? 1 : 0;
}

int SFileCloseArchive(void* archive) {
    auto fn = slot<CloseFn>(kCloseArchive);
    return fn != nullptr && fn(archive) ? 1 : 0;
}

} // namespace map

SFMPQAPIMODULE::SFMPQAPIMODULE() {
    map::loadMpqLibrary(map::defaultMpqLibraryNames());
}

SFMPQAPIMODULE::~SFMPQAPIMODULE() {
    map::unloadMpqLibrary();
}

// The program's one binding object: loads the library before main() runs, unloads it after.
static SFMPQAPIMODULE SFMpqApiModule;
