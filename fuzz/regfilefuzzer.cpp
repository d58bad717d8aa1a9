// SPDX-License-Identifier: MIT
// Arbitrary text as the settings file: what reads as a profile must write
// back and read again to the same keys and values, and write to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile/regfile.h"

using platform::profile::FormatRegFile;
using platform::profile::ParseRegFile;
using platform::profile::RegFileError;
using platform::registry::KeyRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyRecord> keys;
    RegFileError error;
    if (!ParseRegFile(text, keys, error)) {
        if (error.message.empty() || !keys.empty()) std::abort();
        return 0;
    }
    std::string written, reason;
    if (!FormatRegFile(keys, written, reason)) std::abort();  // read, so it must be writable
    std::vector<KeyRecord> again;
    if (!ParseRegFile(written, again, error) || again != keys) std::abort();
    std::string rewritten;
    if (!FormatRegFile(again, rewritten, reason) || rewritten != written) std::abort();
    return 0;
}
