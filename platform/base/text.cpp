// SPDX-License-Identifier: MIT
#include "platform/base/text.h"

#include <algorithm>

namespace platform {

bool HasControlCharacter(std::string_view text) { return std::any_of(text.begin(), text.end(), IsControlCharacter); }

DeviceNameFault FindDeviceNameFault(std::string_view name) {
    if (name.size() >= TEXT_ARGUMENT_LIMIT) return DeviceNameFault::TooLong;
    if (HasControlCharacter(name)) return DeviceNameFault::ControlCharacter;
    return DeviceNameFault::None;
}

std::string_view CutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    // The byte at the cut continues a character (10xxxxxx): back to that
    // character's first byte, at most three bytes before.
    size_t first = maxBytes;
    while (first > 0 && maxBytes - first < 3 && (byte(first) & 0xC0) == 0x80) --first;
    if (first == maxBytes) return text.substr(0, maxBytes);
    const unsigned char lead = byte(first);
    const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // A character that the cut would split is left out whole; bytes that are
    // no UTF-8 are cut where the bound falls.
    return text.substr(0, length > maxBytes - first ? first : maxBytes);
}

}  // namespace platform
