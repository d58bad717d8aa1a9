/* SPDX-License-Identifier: MIT */
// Version information of a binary on disk: the block that the resource compiler
// embedded in the file's ".zelv_version" section, read back from the file.
//
//   uint32_t size = FileVersionInfoSize("ZelvDll.dll");   // bare names are searched
//   std::vector<uint8_t> block(size);
//   ReadFileVersionInfo("ZelvDll.dll", block);
//   VersionValue v;
//   QueryVersionValue(block, "\\StringFileInfo\\000004b0\\ProductName", v);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/version/versionblock.h"

namespace platform {

// Last error when a file has no (or a damaged) version block.
inline constexpr uint32_t ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// The file a name stands for. A name with a '/' is taken as it is. A bare name
// is looked for, as it is, without a ".dll" or ".exe" ending, and as
// "lib<name>.so" (among loaded libraries also as a versioned
// "lib<name>.so.<version>"): among the libraries loaded into the process, then
// in the program's folder, then in the current folder. Empty when none is found.
std::string ResolveModuleFile(const std::string& name);

// The size of the file's version information; 0 when the name is empty, the
// file is missing or unreadable, or it carries no valid block (last error set).
uint32_t FileVersionInfoSize(const std::string& file);
// Copies the file's version information into the buffer, which must hold
// FileVersionInfoSize bytes. False (last error set) otherwise.
bool ReadFileVersionInfo(const std::string& file, std::span<uint8_t> buffer);

// A value of a version block: the fixed information ("\"), a string
// ("\StringFileInfo\<block>\<name>") or the translations ("\VarFileInfo\Translation").
using VersionValue = std::variant<FixedVersionInfo, std::string, std::vector<VersionTranslation>>;
// Paths compare without regard to case. False when the block is damaged or has
// no such value.
bool QueryVersionValue(std::span<const uint8_t> block, const std::string& path, VersionValue& value);

}  // namespace platform
