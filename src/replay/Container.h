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

// How many bytes of a file of fileSize bytes the replay can use, from its first bytes (prefix, at
// least the signature search limit plus a header when the file is that long): up to the end of the
// replay as its header gives it, or the whole file when the header says nothing sane.
size_t replayExtent(const uint8_t* prefix, size_t prefixSize, size_t fileSize);
// The prefix that replayExtent needs.
constexpr size_t kReplayPrefix = (1 << 20) + 0x44;

} // namespace replay
