// The binding to the MPQ archive library, loaded at run time by name.
//
// SFMPQAPIMODULE's one global instance loads the library during program initialisation and unloads
// it at termination. The binding state (module handle and one slot per entry point) is process-wide.
// A missing library or entry point only makes the operations below fail: callers test for a result
// of exactly 1, and an operation whose slot is null is not called and gives 0.
//
// The library here is StormLib. Its calls return a C++ bool, and a read that reaches the end of the
// file before the requested count reports failure with error 1002; the wrappers below turn the bool
// into 1 or 0 and such a short read into success. Archives are always opened read-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace map {

// The library file names tried in order, for this platform.
const std::vector<std::string>& defaultMpqLibraryNames();

// The 39 entry points, in slot order.
constexpr int kMpqEntryPointCount = 39;
extern const char* const kMpqEntryPointNames[kMpqEntryPointCount];

// Loads the first of `names` that loads, unless a library is loaded already, and resolves every
// entry point by name. No message in any case.
void loadMpqLibrary(const std::vector<std::string>& names);
// Clears the slots, calls SFMpqDestroy when the library has it, and releases the library.
void unloadMpqLibrary();
bool mpqLibraryLoaded();
// The slot of entry point `index` (0-based, in the order above); null when unavailable.
void* mpqEntryPoint(int index);

// StormLib's flag that opens an archive without write access.
constexpr uint32_t kMpqOpenReadOnly = 0x100;

// The operations the map preview calls. Handles are opaque; 1 means success.
int SFileOpenArchive(const char* archivePath, uint32_t priority, uint32_t flags, void** archive);
int SFileOpenFileEx(void* archive, const char* fileName, uint32_t searchScope, void** file);
int SFileReadFile(void* file, void* buffer, uint32_t toRead, uint32_t* read, void* overlapped);
int SFileCloseFile(void* file);
int SFileCloseArchive(void* archive);

} // namespace map

// Loads the MPQ library on construction and unloads it on destruction. The program holds exactly
// one, as a global object (see SFMpqApi.cpp); it has no data of its own.
class SFMPQAPIMODULE {
public:
    SFMPQAPIMODULE();
    ~SFMPQAPIMODULE();
    SFMPQAPIMODULE(const SFMPQAPIMODULE&) = delete;
    SFMPQAPIMODULE& operator=(const SFMPQAPIMODULE&) = delete;
};
