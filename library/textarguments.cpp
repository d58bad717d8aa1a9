// SPDX-License-Identifier: MIT
#include "library/textarguments.h"

#include <algorithm>
#include <cstring>

#include "library/requestbuilders.h"

namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string_view MeasureTextArgument(const char* text, bool& tooLong) {
    tooLong = false;
    if (text == nullptr) return {};
    const size_t length = ::strnlen(text, TEXT_ARGUMENT_LIMIT);
    if (length >= TEXT_ARGUMENT_LIMIT) {
        tooLong = true;
        return {};
    }
    return {text, length};
}

bool IsOneToken(std::string_view value, TokenForm form) {
    if (value.find_first_of("{}") != std::string_view::npos) return false;
    std::string_view core = value;
    if (form == TokenForm::AsGiven) {
        const size_t first = core.find_first_not_of(TOKEN_SPACE);
        if (first == std::string_view::npos) return false;
        core = core.substr(first, core.find_last_not_of(TOKEN_SPACE) - first + 1);
    } else if (form == TokenForm::Trimmed) {
        const size_t first = core.find_first_not_of(REQUEST_TRIM_SET);
        if (first == std::string_view::npos) return true;  // written as "NULL"
        core = core.substr(first, core.find_last_not_of(REQUEST_TRIM_SET) - first + 1);
    }
    return core != EMPTY_VALUE_WORD && core.find_first_of(TOKEN_SPACE) == std::string_view::npos;
}

bool HasControlCharacter(std::string_view value) { return std::any_of(value.begin(), value.end(), IsControl); }

std::string EscapeControlCharacters(std::string_view value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(c)) {
            out += "\\x";
            out += DIGITS[byte >> 4];
            out += DIGITS[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}
