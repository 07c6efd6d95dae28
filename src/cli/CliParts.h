// Commands that need a library the others do not (libcurl for the mail, Qt Gui for pictures) are
// programs of their own, kesta-cli-<command>, which kesta-cli runs in its own place (same process,
// same arguments), so that every other command starts without loading those libraries.
#pragma once

#include <cstring>

namespace cli {

struct Part {
    const char* name;
    const char* summary; // one line for `kesta-cli --help`
};

inline constexpr Part kParts[] = {
    {"minimap", "write the map preview of a replay, map or BLP file as PNG"},
    {"watch", "watch the replay folder and file each LastReplay.w3g"},
};

inline const char* partSummary(const char* name) {
    for (const Part& part : kParts) {
        if (std::strcmp(part.name, name) == 0) {
            return part.summary;
        }
    }
    return "";
}

} // namespace cli
