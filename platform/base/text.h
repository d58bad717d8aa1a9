/* SPDX-License-Identifier: MIT */
// Rules of text that more than one layer keeps: the bound of a text the
// command interface takes, which bytes are control characters, which names a
// device may go by (the device world names its adapters by them and the
// command interface takes them back), and where a text may be cut for a
// message. Lengths are counted in bytes, as the texts travel.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// A text argument of the command interface has fewer bytes than this.
inline constexpr size_t TEXT_ARGUMENT_LIMIT = 255;

// 0x00 to 0x1F and 0x7F.
constexpr bool IsControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}
bool HasControlCharacter(std::string_view text);

// Why a name cannot be a device's; None when it can.
enum class DeviceNameFault {
    None,
    TooLong,           // TEXT_ARGUMENT_LIMIT bytes or more
    ControlCharacter,  // 0x00 to 0x1F or 0x7F anywhere (a tab included)
};
// The first of the faults above that the name has.
DeviceNameFault FindDeviceNameFault(std::string_view name);

// The text cut to at most maxBytes bytes, never inside a UTF-8 character: a
// character the bound would split is left out whole. Bytes that are no UTF-8
// are cut where the bound falls.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes);

}  // namespace platform
