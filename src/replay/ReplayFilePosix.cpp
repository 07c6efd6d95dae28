// ReplayFile on POSIX systems.
#include "ReplayFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replay {

ReplayFile::ReplayFile(const std::string& path) {
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is rather than that it is missing.
        m_kind = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Kind::NotRegular : Kind::Missing;
        return;
    }
    m_handle = fd;
    if (::fstat(fd, &st) != 0) {
        m_kind = Kind::Missing;
        return;
    }
    m_kind = S_ISREG(st.st_mode) ? Kind::Regular : Kind::NotRegular;
    m_size = m_kind == Kind::Regular ? static_cast<uint64_t>(st.st_size) : 0;
}

ReplayFile::~ReplayFile() {
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
    }
}

size_t ReplayFile::readAt(uint8_t* out, size_t size, uint64_t offset) const {
    if (m_kind != Kind::Regular) {
        return 0;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(static_cast<int>(m_handle), out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

bool modificationTime(const std::string& path, std::tm& local) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return false;
    }
    const time_t t = st.st_mtime;
    return localtime_r(&t, &local) != nullptr;
}

} // namespace replay
