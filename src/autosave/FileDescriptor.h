// A file descriptor owned by one object: closed when the object goes.
#pragma once

#include <unistd.h>
#include <utility>

namespace autosave {

// Owns one descriptor, with -1 meaning none: the destructor and reset close it, a move hands it
// over and leaves the source at -1 so only one object closes it, and copying is deleted.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            // Takes the other's descriptor, leaving it at -1, and closes the one held here first.
            reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    // Any negative value counts as no descriptor; a held one is closed before the new value is
    // stored.
    void reset(int fd = -1) noexcept {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

} // namespace autosave
