/* SPDX-License-Identifier: MIT */
// The registry export text format, for the current user's tree kept on disk:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Maker\Program\Settings]
//   "autoconnectCheck"=dword:00000001
//   "name"="text with \\ and \" escaped"
//   "blob"=hex:01,02,ff
//   @="the key's default value"
//
// Strings are written quoted with backslash and double quote escaped; a dword
// as eight hex digits; a binary value as comma-separated hex bytes, wrapped
// with a trailing backslash; any other type, a string holding a zero byte or a
// line break, or a dword that is not four bytes, as hex(<type>): with the bytes
// as stored. Lines end in a line feed; a carriage return before it is accepted
// on reading, as are blank lines and lines starting with ';'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::profile {

inline constexpr const char* REG_FILE_HEADER = "Windows Registry Editor Version 5.00";
inline constexpr const char* REG_FILE_ROOT = "HKEY_CURRENT_USER";
// Keys nest at most this deep below the root, as in the system's registry; a
// deeper key is an error, so no file can build a tree that is costly to walk.
inline constexpr size_t MAX_KEY_DEPTH = 512;

struct RegFileError {
    size_t line = 0;      // 1-based; 0 when the fault is not on one line
    std::string message;  // what is wrong, without the file's name
};

// The text of a tree given as export records (paths relative to the current
// user's root). False, with the reason, when a key or value name holds a line
// break, which the format cannot carry, or a key is nested deeper than
// MAX_KEY_DEPTH, which reading refuses.
bool FormatRegFile(const std::vector<registry::KeyRecord>& keys, std::string& text, std::string& error);

// Reads a text made by FormatRegFile (or by hand in the same format). Keys
// outside HKEY_CURRENT_USER, deletions and anything else the format does not
// hold are errors; on error the records are left empty.
bool ParseRegFile(std::string_view text, std::vector<registry::KeyRecord>& keys, RegFileError& error);

}  // namespace platform::profile
