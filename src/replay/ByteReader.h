// Every read of replay bytes goes through ByteReader: it never reads outside [begin, end), and a read
// that would is refused (the reader's `ok` turns false and stays false, the read gives 0, and the
// reader stands at its end, so that nothing more can be read from it). The
// protobuf fields of the lobby metadata are read by the same reader (varint).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace replay {

class ByteReader {
public:
    ByteReader(const uint8_t* begin, const uint8_t* end) : m_begin(begin), m_end(end), m_pos(begin) {}

    bool ok() const { return m_ok; }
    const uint8_t* begin() const { return m_begin; }
    const uint8_t* pos() const { return m_pos; }
    const uint8_t* end() const { return m_end; }
    size_t offset() const { return static_cast<size_t>(m_pos - m_begin); }
    size_t size() const { return static_cast<size_t>(m_end - m_begin); }
    size_t remaining() const { return static_cast<size_t>(m_end - m_pos); }
    bool has(size_t n) const { return static_cast<size_t>(m_end - m_pos) >= n; }
    bool atEnd() const { return m_pos == m_end; }

    uint8_t u8() {
        if (!need(1)) {
            return 0;
        }
        return *m_pos++;
    }
    uint8_t peek() const { return has(1) ? *m_pos : 0; }
    // The next n bytes without moving, or null when fewer are left: a look at a fixed-size header.
    const uint8_t* look(size_t n) const { return has(n) ? m_pos : nullptr; }
    uint16_t u16() {
        if (!need(2)) {
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(m_pos[0] | (m_pos[1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) {
            return 0;
        }
        const uint32_t v = static_cast<uint32_t>(m_pos[0]) | (static_cast<uint32_t>(m_pos[1]) << 8) |
                           (static_cast<uint32_t>(m_pos[2]) << 16) | (static_cast<uint32_t>(m_pos[3]) << 24);
        m_pos += 4;
        return v;
    }
    // A protobuf base-128 varint of at most ten bytes.
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            const uint8_t b = u8();
            if (!m_ok) {
                return 0;
            }
            v |= uint64_t{b & 0x7Fu} << (shift < 64 ? shift : 63);
            if (!(b & 0x80)) {
                return v;
            }
        }
        fail();
        return 0;
    }
    void skip(size_t n) {
        if (need(n)) {
            m_pos += n;
        }
    }
    // n bytes at the position (null when fewer remain); the reader moves past them.
    const uint8_t* bytes(size_t n) {
        if (!need(n) || !m_ok) {
            return nullptr;
        }
        const uint8_t* p = m_pos;
        m_pos += n;
        return p;
    }
    // A reader of the next n bytes; this reader moves past them. A failed reader when fewer remain.
    ByteReader sub(size_t n) {
        const uint8_t* p = bytes(n);
        ByteReader r(p ? p : m_end, p ? p + n : m_end);
        r.m_ok = p != nullptr;
        return r;
    }
    // Moves to offset from the beginning.
    void seek(size_t offset) {
        if (m_ok && offset <= size()) {
            m_pos = m_begin + offset;
        } else {
            fail();
        }
    }
    // A zero-terminated text at the position; the reader moves past its zero. Null when no zero
    // ends it before the end.
    const char* cstr() {
        if (!m_ok) {
            return nullptr;
        }
        const void* zero = std::memchr(m_pos, 0, static_cast<size_t>(m_end - m_pos));
        if (!zero) {
            fail();
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(m_pos);
        m_pos = static_cast<const uint8_t*>(zero) + 1;
        return text;
    }
    void fail() {
        m_ok = false;
        m_pos = m_end;
    }

private:
    bool need(size_t n) {
        if (!has(n)) {
            fail();
            return false;
        }
        return true;
    }

    const uint8_t* m_begin;
    const uint8_t* m_end;
    const uint8_t* m_pos;
    bool m_ok = true;
};

} // namespace replay
