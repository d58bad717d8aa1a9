// SPDX-License-Identifier: MIT
#include "platform/sim/worldfile.h"

#include <charconv>
#include <utility>

namespace platform::sim {
namespace {

// Strips spaces, tabs and carriage returns at both ends, so lines of a file saved with CRLF
// endings parse the same; an all-blank string gives an empty view.
std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\r";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Always yields at least one part, and empty parts are kept: n separators give n+1 parts, so
// "a||b" gives "a", "", "b", and a line with three '|' gives four fields.
std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool ParseMs(std::string_view text, uint32_t& value) {
    if (text.empty()) return false;
    // The whole text must be a decimal number that fits in uint32_t: "10ms" fails because parsing
    // stops before the end, "-5" fails for an unsigned value, and an overflowing number fails with
    // result_out_of_range.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The bytes of the hardware-id list that device enumeration gives for the
// id: the id and, when it has one, the id without its "&REV_" part (as the
// world lists it), each zero-terminated, and one more zero byte.
size_t HardwareIdListBytes(const std::string& id) {
    const size_t revision = id.find("&REV_");
    // Worked example: "USB\VID_1D5A&PID_7001&REV_0100" has 30 bytes and "&REV_" at offset 21, so
    // 31 + 22 + 1 = 54 bytes; an id of 254 bytes without "&REV_" gives exactly 256.
    return id.size() + 1 + (revision == std::string::npos ? 0 : revision + 1) + 1;
}

// Parses one adapter line; the reason on failure.
bool ParseLine(std::string_view line, WorldFileEntry& entry, std::string& reason) {
    auto fields = Split(line, '|');
    // A '|' inside the options field adds a sixth field, so the line is rejected.
    if (fields.size() < 4 || fields.size() > 5) {
        reason = "expected 4 or 5 fields separated by '|', found " + std::to_string(fields.size());
        return false;
    }
    // Fields are trimmed before the kind is compared and before the emptiness checks, so a field
    // of only blanks counts as empty.
    for (auto& f : fields) f = Trim(f);
    AdapterConfig& c = entry.config;
    const std::string_view kind = fields[0];
    // The kind sets the default control mode; a control= option further on may override it.
    if (kind == "qmi-modem") {
        c.kind = AdapterKind::QmiModem;
        c.control = ControlFileMode::Normal;
    } else if (kind == "usb-adapter") {
        c.kind = AdapterKind::UsbAdapter;
        c.control = ControlFileMode::None;
    } else if (kind == "adapter") {
        c.kind = AdapterKind::Adapter;
        c.control = ControlFileMode::None;
    } else {
        reason = "unknown kind '" + std::string(kind) + "' (qmi-modem, usb-adapter or adapter)";
        return false;
    }
    c.friendlyName = std::string(fields[1]);
    c.description = std::string(fields[2]);
    c.hardwareId = std::string(fields[3]);
    if (c.description.empty()) {
        reason = "the description is empty";
        return false;
    }
    if (c.hardwareId.empty()) {
        reason = "the hardware id is empty";
        return false;
    }
    // Either may be the name the adapter is listed by: each is one that the
    // command interface takes back as a device name.
    for (const auto& [text, what] : {std::pair{&c.friendlyName, "friendly name"}, {&c.description, "description"}}) {
        switch (FindDeviceNameFault(*text)) {
            case DeviceNameFault::TooLong:
                reason = std::string("the ") + what + " has " + std::to_string(text->size()) + " bytes, more than " +
                         std::to_string(MAX_NAME_LENGTH);
                return false;
            case DeviceNameFault::ControlCharacter:
                reason = std::string("the ") + what + " holds a control character";
                return false;
            case DeviceNameFault::None:
                break;
        }
    }
    // The list's size is checked against MAX_HARDWARE_ID_LIST so that device enumeration can list
    // the id in a 256-byte reader.
    if (const size_t list = HardwareIdListBytes(c.hardwareId); list > MAX_HARDWARE_ID_LIST) {
        reason = "the hardware id is too long: device enumeration lists it in " + std::to_string(list) +
                 " bytes, more than " + std::to_string(MAX_HARDWARE_ID_LIST);
        return false;
    }
    // rfind from position 0 is a prefix test: true only when the id starts with "USB\".
    const bool usbId = c.hardwareId.rfind("USB\\", 0) == 0;
    if (c.kind != AdapterKind::Adapter && !usbId) {
        reason = "a " + std::string(kind) + " needs a hardware id that starts with \"USB\\\"";
        return false;
    }
    // Unlike the prefix test above, this rejects "USB\" anywhere in the id.
    if (c.kind == AdapterKind::Adapter && c.hardwareId.find("USB\\") != std::string::npos) {
        reason = "an adapter that is not on USB cannot have a USB hardware id";
        return false;
    }
    if (fields.size() == 5) {
        // Options are split on spaces only; each word is then trimmed, so a tab inside a word
        // keeps it one word, which fails as a bad option.
        for (std::string_view word : Split(fields[4], ' ')) {
            word = Trim(word);
            if (word.empty()) continue;
            const size_t eq = word.find('=');
            const std::string_view name = word.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
            bool ok = true;
            // Flags match only as whole words: "unplugged=1" reaches the final branch and is a bad
            // option. A repeated option is allowed, and the last one wins.
            if (word == "unplugged") {
                entry.plugged = false;
            } else if (word == "keep-pending") {
                c.abortPendingOnRemoval = false;
            } else if (name == "control" && c.kind != AdapterKind::Adapter) {
                if (value == "normal") {
                    c.control = ControlFileMode::Normal;
                } else if (value == "none") {
                    c.control = ControlFileMode::None;
                } else if (value == "missing") {
                    c.control = ControlFileMode::Missing;
                } else if (value == "failing") {
                    c.control = ControlFileMode::Failing;
                } else {
                    ok = false;
                }
            } else if (name == "read-delay") {
                // A delay word with no '=' has an empty value, which ParseMs rejects.
                ok = ParseMs(value, c.readDelayMs);
            } else if (name == "write-delay") {
                ok = ParseMs(value, c.writeDelayMs);
            } else if (name == "cancel-delay") {
                ok = ParseMs(value, c.cancelDelayMs);
            } else {
                ok = false;
            }
            if (!ok) {
                reason = "bad option '" + std::string(word) + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool ParseWorldFile(std::string_view text, std::vector<WorldFileEntry>& entries, std::string& error) {
    // Entries are cleared on entry and again on failure, so a caller sees either every adapter or
    // none.
    entries.clear();
    size_t number = 0;
    for (std::string_view line : Split(text, '\n')) {
        // Blank and comment lines are counted too, so the numbers in error messages match the
        // file's own line numbers.
        ++number;
        line = Trim(line);
        // '#' marks a comment only as a line's first non-blank character; a '#' later in a line is
        // data.
        if (line.empty() || line.front() == '#') continue;
        WorldFileEntry entry;
        entry.line = number;
        std::string reason;
        bool ok = false;
        // The limit trips only when a further adapter line follows the 64th, so exactly
        // MAX_WORLD_ADAPTERS lines parse.
        if (entries.size() == MAX_WORLD_ADAPTERS) {
            reason = "more than " + std::to_string(MAX_WORLD_ADAPTERS) + " adapters";
        } else {
            ok = ParseLine(line, entry, reason);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + reason;
            entries.clear();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace platform::sim
