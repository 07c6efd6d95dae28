// Fuzz target: the BLP1 decoder on arbitrary bytes, as the map preview hands them over (the first
// 262144 bytes of the file in a zero-filled buffer of that size) and as exactly the bytes given.
#include "Blp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kBuffer = 262144;
    std::vector<uint8_t> buffer(kBuffer, 0);
    std::memcpy(buffer.data(), data, size < kBuffer ? size : kBuffer);
    (void)map::decodeBlp(buffer.data(), buffer.size());

    const std::vector<uint8_t> exact(data, data + size);
    (void)map::decodeBlp(exact.data(), exact.size());
    return 0;
}
