// Every read of replay bytes goes through ByteReader: it never reads outside [begin, end), and a read
// that would is refused (the reader's `ok` turns false and stays false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace replay {

class ByteReader {
public:
    ByteReader(const uint8_t* begin, const uint8_t* end, const uint8_t* pos = nullptr)
        : m_begin(begin), m_end(end), m_pos(pos ? pos : begin) {}

    bool ok() const { return m_ok; }
    const uint8_t* pos() const { return m_pos; }
    const uint8_t* end() const { return m_end; }
    size_t remaining() const { return m_ok ? static_cast<size_t>(m_end - m_pos) : 0; }
    bool has(size_t n) const { return m_ok && static_cast<size_t>(m_end - m_pos) >= n; }

    uint8_t u8() {
        if (!need(1)) {
            return 0;
        }
        return *m_pos++;
    }
    uint8_t peek() const { return has(1) ? *m_pos : 0; }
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
        const uint32_t v = load32(m_pos);
        m_pos += 4;
        return v;
    }
    void skip(size_t n) {
        if (need(n)) {
            m_pos += n;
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
            m_ok = false;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(m_pos);
        m_pos = static_cast<const uint8_t*>(zero) + 1;
        return text;
    }
    void fail() { m_ok = false; }

    static uint32_t load32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

private:
    bool need(size_t n) {
        if (!has(n)) {
            m_ok = false;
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
