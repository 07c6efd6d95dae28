// The container of a replay file: where the replay starts (plain, after a NetEase GRBN header, or
// found by its signature), the header, the chain of zlib blocks and their inflating into the
// decompressed data. Internal to the replay reader.
#pragma once

#include "Wc3Info.h"

#include <cstddef>
#include <cstdint>

namespace replay {

// Fills the header facts (version, build, length, identifier), `data` and `complete` of state from
// the file's bytes. False with state.refusal set when the file is refused.
bool readContainer(const uint8_t* file, size_t size, ReplayState& state);

} // namespace replay
