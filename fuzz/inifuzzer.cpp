// SPDX-License-Identifier: MIT
// Arbitrary text as an INI file: the program's own look-ups and one whose
// section and key come from the input's first line ("section=key").
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ini/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using platform::ini::FindIniValue;
    FindIniValue(text, "Zelv", "ProductName");
    FindIniValue(text, "Zelv", "CompanyName");
    const size_t eol = text.find('\n');
    const std::string_view first = text.substr(0, eol);
    const size_t eq = first.find('=');
    if (eq != std::string_view::npos && eol != std::string_view::npos) {
        const auto value = FindIniValue(text.substr(eol + 1), first.substr(0, eq), first.substr(eq + 1));
        if (value && value->size() > text.size()) __builtin_trap();
    }
    return 0;
}
