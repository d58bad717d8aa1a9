/* SPDX-License-Identifier: MIT */
// The version information of a binary as one block of bytes: the fixed file
// and product versions, the string tables per translation ("000004b0" and so
// on) and the translation list. The resource compiler encodes it; the version
// reader decodes it from the file on disk.
//
// Layout (little-endian): "ZVERINFO", u32 total size, u16 format 1, u16 0,
// the fixed part as 9 u32 (file version MS, LS, product version MS, LS, flags
// mask, flags, OS, type, subtype), u16 table count, per table: text block name,
// u16 value count, per value: text name, text value; then u16 translation count
// and per translation u16 language, u16 code page. A text is u16 length and
// that many bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct FixedVersionInfo {
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t fileFlagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    bool operator==(const FixedVersionInfo&) const = default;
};

struct VersionString {
    std::string name;
    std::string value;
    bool operator==(const VersionString&) const = default;
};

struct VersionStringTable {
    std::string block;  // language and code page in hex, e.g. "000004b0"
    std::vector<VersionString> values;
    bool operator==(const VersionStringTable&) const = default;
};

struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
    bool operator==(const VersionTranslation&) const = default;
};

struct VersionData {
    FixedVersionInfo fixed;
    std::vector<VersionStringTable> tables;
    std::vector<VersionTranslation> translations;
    bool operator==(const VersionData&) const = default;
};

inline constexpr char VERSION_BLOCK_MAGIC[8] = {'Z', 'V', 'E', 'R', 'I', 'N', 'F', 'O'};
inline constexpr const char* VERSION_SECTION = ".zelv_version";

// The longest text (in bytes) and list (in entries) that a block holds.
inline constexpr size_t VERSION_BLOCK_MAX = 0xFFFF;

// Fails (with the reason) when a text or a list is longer than that.
bool EncodeVersionBlock(const VersionData& data, std::vector<uint8_t>& block, std::string& error);
// Reads one block from the start of bytes; the bytes may go on past its end.
bool DecodeVersionBlock(std::span<const uint8_t> bytes, VersionData& data, std::string& error);
// The size that the block at the start of bytes declares; 0 when the bytes do
// not start with a block.
size_t VersionBlockSize(std::span<const uint8_t> bytes);

}  // namespace platform
