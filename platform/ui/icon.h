/* SPDX-License-Identifier: MIT */
// Icons: decoded from .ico data (an icon resource or an .ico file on disk). The
// first image of the file is used. Loaded icons live until the process ends, so
// an IconHandle never dangles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::ui {

struct Icon {
    int resourceId = 0;  // the icon resource it came from, 0 for a file
    std::string source;  // "resource 128" or the file path
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first
};

using IconHandle = const Icon*;

// Decodes the first image of .ico bytes (32- or 24-bit uncompressed images with
// their mask). On failure returns false and puts the reason into error.
bool DecodeIco(std::span<const uint8_t> bytes, Icon& icon, std::string& error);

// The icon resource with this id; null when there is none or it cannot be
// decoded (the reason goes to the debugger output).
IconHandle LoadIconResource(int id);
// The first icon of an .ico file, looked up relative to the current folder when
// the path is relative; null when the file is missing or not an icon, and when
// it is no regular file or larger than an icon file may be (one debugger line
// says why, except for a missing file).
IconHandle LoadIconFile(const std::string& path);

}  // namespace platform::ui
