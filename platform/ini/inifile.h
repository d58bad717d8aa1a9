/* SPDX-License-Identifier: MIT */
// A reader of INI files, looking values up the way the system's profile-string
// lookup does:
//
//   [Section]          section names and keys compare without regard to case
//   Key = value        blanks around names and values are trimmed; a value in
//                      matching single or double quotes loses them
//   ; a comment        lines whose first non-blank character is ';'
//
// The first section of a name and, in it, the first line of a key count. A line
// without '=' names no value. A missing file, section or key gives the default
// (less its trailing blanks); a key with nothing after '=' gives the empty text.
// Values are cut to fit a buffer of the given size with its terminating zero.
// Only a regular file of at most 1 MiB is taken for an INI file; for anything
// else (a FIFO, a device, a folder, a larger file) the default comes back and a
// line of debugger output says why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ini {

inline constexpr size_t DEFAULT_VALUE_BUFFER = 1024;

// The value of the key in the file, or the default.
std::string ReadIniString(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue, size_t bufferSize = DEFAULT_VALUE_BUFFER);

// The value of the key in the text of an INI file; none when the section or
// the key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

// The INI file of a program: the program path with its extension replaced by
// ".ini", or ".ini" appended when the file name has none ("/opt/z/prog.exe" ->
// "/opt/z/prog.ini", "/opt/z/Zelvane" -> "/opt/z/Zelvane.ini"). A leading dot
// of the file name does not start an extension. Empty for an empty path.
std::string IniPathForProgram(const std::string& programPath);

}  // namespace platform::ini
