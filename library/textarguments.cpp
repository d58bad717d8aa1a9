// SPDX-License-Identifier: MIT
#include "library/textarguments.h"

#include <cstring>

std::string_view MeasureTextArgument(const char* text, bool& tooLong) {
    tooLong = false;
    if (text == nullptr) return {};
    // strnlen stops at the limit, so an unterminated or longer buffer is not read past it; a
    // length equal to the limit means no terminator was found in time.
    const size_t length = ::strnlen(text, TEXT_ARGUMENT_LIMIT);
    if (length >= TEXT_ARGUMENT_LIMIT) {
        tooLong = true;
        return {};
    }
    return {text, length};
}

std::string EscapeControlCharacters(std::string_view value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControlCharacter(c)) {
            out += "\\x";
            // High nibble first: 0x1B becomes "\x1B", and 0x7F becomes "\x7F".
            out += DIGITS[byte >> 4];
            out += DIGITS[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}
