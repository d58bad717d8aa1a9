/* SPDX-License-Identifier: MIT */
// The device-world file: a text file, one adapter per line, that replaces the
// default world when ZELV_DEVICE_WORLD names it.
//
//   # comment lines and blank lines are ignored
//   kind | friendly name | description | hardware id [| option ...]
//
//   qmi-modem   | Zelv QMI Modem | Zelv QMI Network Adapter | USB\VID_1D5A&PID_7001&REV_0100
//   usb-adapter | Zelv USB Ethernet | Zelv USB 2.0 Ethernet Adapter | USB\VID_1D5A&PID_8050&REV_0200
//   adapter     | | Zelv Virtual Ethernet Adapter | ROOT\ZELVNET
//
// Fields are separated by '|' and stripped of blanks at both ends. kind is
// qmi-modem, usb-adapter or adapter. The friendly name may be empty (the
// adapter then goes by its description); the description and the hardware id
// may not. The friendly name and the description are names the command
// interface takes as a device name (platform/base/text.h: at most
// MAX_NAME_LENGTH, 254, bytes and no control character, a tab included), and
// the hardware id's list as device enumeration gives it (the id, and the id
// without its "&REV_" part when it has one, each with a zero byte, and one
// more zero byte) at most MAX_HARDWARE_ID_LIST (256) bytes, so that a reader
// of 256 bytes lists the adapter: an id of at most 254 bytes without a
// "&REV_" part, of at most 131 with one such as "&REV_0100" at its end. USB
// kinds need a hardware id that starts with "USB\", the adapter kind one that
// does not. Options
// (blank-separated words in the fifth field):
//   control=normal|none|missing|failing   the control-file entry (USB kinds;
//                                         default normal for qmi-modem, none
//                                         for usb-adapter)
//   unplugged                             added but not plugged in
//   read-delay=MS write-delay=MS cancel-delay=MS   driver delays
//   keep-pending                          removal leaves pending requests pending
// A world holds at most MAX_WORLD_ADAPTERS (64) adapters: a line past them is
// an error. So is a modem whose thread cannot be made when the world is built
// (World::LoadFile). Any other content is an error naming the line. Only a
// regular file of at most MAX_WORLD_FILE bytes is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"
#include "platform/sim/world.h"

namespace platform::sim {

inline constexpr size_t MAX_WORLD_FILE = 1u << 20;
// The longest device name, in bytes.
inline constexpr size_t MAX_NAME_LENGTH = TEXT_ARGUMENT_LIMIT - 1;
inline constexpr size_t MAX_HARDWARE_ID_LIST = 256;

struct WorldFileEntry {
    AdapterConfig config;
    bool plugged = true;
    size_t line = 0;  // counted from 1
};

// Parses the text; false and "line N: reason" in error on the first bad line.
bool ParseWorldFile(std::string_view text, std::vector<WorldFileEntry>& entries, std::string& error);

}  // namespace platform::sim
