// SPDX-License-Identifier: MIT
// Arbitrary text as the device-world file: every line is an adapter or an
// error naming a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/worldfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::sim::WorldFileEntry> entries;
    std::string error;
    if (!platform::sim::ParseWorldFile(text, entries, error) && error.rfind("line ", 0) != 0) std::abort();
    return 0;
}
