// Fuzz target: the replay reader on arbitrary bytes.
#include "ReplayText.h"
#include "SummaryRows.h"
#include "Wc3Info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Wc3Info info(data, size);
    // Exercise everything that reads the parsed object, as the windows and the CLI do.
    (void)view::mainViewRows(info);
    (void)view::playerViewRows(info);
    for (const auto& entry : info.chat) {
        (void)entry.player->name;
    }
    return 0;
}
