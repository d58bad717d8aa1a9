// SPDX-License-Identifier: MIT
// The text rules more than one layer keeps: which names a device may go by,
// and cutting a text at a byte bound without splitting a UTF-8 character.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/text.h"

namespace {

using platform::CutAtCharacter;
using platform::DeviceNameFault;
using platform::FindDeviceNameFault;

std::string Times(const std::string& text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
}

TEST(DeviceName, FewerThan255BytesAndNoControlCharacter) {
    const struct {
        std::string name;
        DeviceNameFault fault;
    } cases[] = {
        {"Zelv QMI Modem", DeviceNameFault::None},
        {"", DeviceNameFault::None},
        {std::string(254, 'n'), DeviceNameFault::None},
        {std::string(255, 'n'), DeviceNameFault::TooLong},
        // Bytes are counted, not characters: 127 "é" and an "a" are 255.
        {Times("\xC3\xA9", 127), DeviceNameFault::None},
        {Times("\xC3\xA9", 127) + "a", DeviceNameFault::TooLong},
        {"Modem {1} NULL \xFF", DeviceNameFault::None},
        {"Modem\tOne", DeviceNameFault::ControlCharacter},
        {std::string("Modem\0One", 9), DeviceNameFault::ControlCharacter},
        {"Modem\x1F", DeviceNameFault::ControlCharacter},
        {"Modem\x7F", DeviceNameFault::ControlCharacter},
        {std::string(255, '\x01'), DeviceNameFault::TooLong},
    };
    for (const auto& c : cases) EXPECT_EQ(FindDeviceNameFault(c.name), c.fault) << c.name;
}

TEST(CutAtCharacter, NeverInsideAUtf8Character) {
    const std::string e = "\xC3\xA9";              // 2 bytes
    const std::string euro = "\xE2\x82\xAC";       // 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes
    const struct {
        std::string text;
        size_t bound;
        std::string cut;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"", 0, ""},
        {"abc", 0, ""},
        {Times(e, 128), 255, Times(e, 127)},
        {Times(e, 127) + "a", 255, Times(e, 127) + "a"},
        {Times(e, 127) + "ab", 255, Times(e, 127) + "a"},
        // A bound after each byte of a 2-, 3- and 4-byte character.
        {"a" + e + "b", 1, "a"},
        {"a" + e + "b", 2, "a"},
        {"a" + e + "b", 3, "a" + e},
        {"a" + euro + "b", 2, "a"},
        {"a" + euro + "b", 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {"a" + smile + "b", 2, "a"},
        {"a" + smile + "b", 3, "a"},
        {"a" + smile + "b", 4, "a"},
        {"a" + smile + "b", 5, "a" + smile},
        {smile + smile, 7, smile},
        // Bytes that are no UTF-8 are cut at the bound.
        {"abc\x80\x80", 3, "abc"},
        {"ab\x80\x80\x80\x80\x80", 5, "ab\x80\x80\x80"},
        {e + "\x80\x80", 3, e + "\x80"},
        {"\xFF\xFE\xFD", 2, "\xFF\xFE"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutAtCharacter(c.text, c.bound), c.cut) << c.text << " at " << c.bound;
}

}  // namespace
