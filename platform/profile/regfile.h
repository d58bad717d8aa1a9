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
#include <cstdint>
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

// Whether a file can keep a key of this path (below the root, not the root
// itself) and read it back: names of 1 to registry::MAX_KEY_NAME bytes
// without a line break, at most MAX_KEY_DEPTH of them. When not, why, as it
// follows "the key ...": "has an empty name", "has a name longer than 255
// bytes", "has a line break in its name" or "is nested deeper than 512
// levels". It looks at each character once.
bool KeepableKeyPath(std::string_view path, std::string& why);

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

// The size of the text FormatRegFile gives for a root's tree as it is now,
// counted without making the text or the keys' paths: in time linear in what
// the tree holds, however deep its keys nest.
uint64_t RegFileSize(registry::Root root);

// Replaces a root's tree with the one the text gives (ParseRegFile, then the
// registry's import), taken only when the text that FormatRegFile would make
// of it again is at most maxWritten bytes. That text is not bounded by the
// text read: it writes every key on a line of its own with its whole path, the
// keys that a deeper key's line makes included (so one line of N names is N
// lines, with paths adding up to about N times as much), and values in their
// own form (a dword as eight digits, bytes as wrapped hex). False, with the
// fault, otherwise; the tree is then empty. Its cost is linear in the text's
// size: each key line is walked once, and the written size is counted from the
// tree (RegFileSize).
bool LoadRegFile(std::string_view text, registry::Root root, uint64_t maxWritten, RegFileError& error);

}  // namespace platform::profile
