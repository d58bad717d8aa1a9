// SPDX-License-Identifier: MIT
// Arbitrary bytes as a version block, and as a binary file that may carry one:
// a block that decodes encodes back to one that decodes to the same data, and
// every look-up the program makes stays inside the block.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/version/versionblock.h"
#include "platform/version/versioninfo.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& FilePath() {
    static const std::string path = "/tmp/zelv-versionfuzzer-" + std::to_string(::getpid()) + ".bin";
    return path;
}

void ReadAsFile(const uint8_t* data, size_t size) {
    const int fd = ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) return;
    const uint32_t infoSize = platform::FileVersionInfoSize(FilePath());
    if (infoSize == 0) return;
    std::vector<uint8_t> block(infoSize);
    if (!platform::ReadFileVersionInfo(FilePath(), block)) std::abort();
    platform::VersionData decoded;
    std::string error;
    if (!platform::DecodeVersionBlock(block, decoded, error)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    platform::VersionBlockSize(bytes);
    platform::VersionData decoded;
    std::string error;
    if (platform::DecodeVersionBlock(bytes, decoded, error)) {
        std::vector<uint8_t> block;
        platform::VersionData again;
        if (!platform::EncodeVersionBlock(decoded, block, error) ||
            !platform::DecodeVersionBlock(block, again, error) || again != decoded)
            std::abort();
    }
    platform::VersionValue value;
    for (const char* path : {"\\", "\\StringFileInfo\\000004b0\\ProductName", "\\VarFileInfo\\Translation"})
        platform::QueryVersionValue(bytes, path, value);
    ReadAsFile(data, size);
    return 0;
}
