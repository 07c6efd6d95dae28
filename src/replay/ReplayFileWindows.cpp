// ReplayFile on Windows: wide-character calls (the UTF-8 path converted), binary reads at an offset,
// and only disk files count as regular.
#include "ReplayFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace replay {

namespace {

// The UTF-16 form of a UTF-8 path; empty when it is not valid UTF-8.
std::wstring widePath(const std::string& path) {
    if (path.empty() || path.size() > 0x7FFFFFFF) {
        return {};
    }
    const int size = static_cast<int>(path.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (wide <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, out.data(), wide);
    return out;
}

HANDLE handleOf(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

ReplayFile::ReplayFile(const std::string& path) {
    const std::wstring wide = widePath(path);
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos) {
        return;
    }
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened this way: say what it is rather than that it is missing.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        m_kind = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                     ? Kind::NotRegular
                     : Kind::Missing;
        return;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    // Pipes and character devices (NUL, CON, COM1) are no files to read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        m_kind = Kind::NotRegular;
        return;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        m_kind = Kind::Missing;
        return;
    }
    m_kind = Kind::Regular;
    m_size = static_cast<uint64_t>(size.QuadPart);
}

ReplayFile::~ReplayFile() {
    if (m_handle != -1) {
        CloseHandle(handleOf(m_handle));
    }
}

size_t ReplayFile::readAt(uint8_t* out, size_t size, uint64_t offset) const {
    if (m_kind != Kind::Regular) {
        return 0;
    }
    size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        if (!ReadFile(handleOf(m_handle), out + done, chunk, &n, &at) || n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool modificationTime(const std::string& path, std::tm& local) {
    const std::wstring wide = widePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    // The local time of that moment, with the daylight saving rule of its own date.
    SYSTEMTIME utc{};
    SYSTEMTIME here{};
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &here)) {
        return false;
    }
    local = std::tm{};
    local.tm_year = here.wYear - 1900;
    local.tm_mon = here.wMonth - 1;
    local.tm_mday = here.wDay;
    local.tm_hour = here.wHour;
    local.tm_min = here.wMinute;
    local.tm_sec = here.wSecond;
    local.tm_wday = here.wDayOfWeek;
    local.tm_isdst = -1;
    return true;
}

} // namespace replay
