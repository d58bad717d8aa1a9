// SPDX-License-Identifier: MIT
// Arbitrary text as the settings file, loaded as a start loads it: what loads
// must write back within the bound the load held it to, in the size counted
// for it, to a text that reads again as the same tree, key for key; what is
// refused says why and leaves the tree empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile/regfile.h"

using platform::profile::FormatRegFile;
using platform::profile::LoadRegFile;
using platform::profile::ParseRegFile;
using platform::profile::RegFileError;
using platform::profile::RegFileSize;
using platform::registry::ExportTree;
using platform::registry::KeyRecord;
using platform::registry::Root;

namespace {

// Small, so that short inputs reach it and each run stays quick: the seeds'
// deep key (512 levels of one-letter names, 1 KiB) is written back in 267
// KiB, and 117 of its levels come to the bound.
constexpr uint64_t MAX_WRITTEN = 16 << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegFileError error;
    if (!LoadRegFile(text, Root::CurrentUser, MAX_WRITTEN, error)) {
        if (error.message.empty() || ExportTree(Root::CurrentUser) != std::vector<KeyRecord>{{"", {}}}) std::abort();
        return 0;
    }
    const std::vector<KeyRecord> tree = ExportTree(Root::CurrentUser);
    std::string written, reason;
    if (!FormatRegFile(tree, written, reason)) std::abort();  // loaded, so it must be writable
    if (written.size() != RegFileSize(Root::CurrentUser) || written.size() > MAX_WRITTEN) std::abort();
    if (!LoadRegFile(written, Root::CurrentUser, MAX_WRITTEN, error) || ExportTree(Root::CurrentUser) != tree)
        std::abort();
    // The text written holds each key once, whole, in the tree's order.
    std::vector<KeyRecord> records;
    if (!ParseRegFile(written, records, error) || records != tree) std::abort();
    return 0;
}
