// SPDX-License-Identifier: MIT
#include "core/sendabletext.h"

TextFault FindTextFault(std::string_view value, TokenForm form) {
    if (value.size() >= TEXT_ARGUMENT_LIMIT) return TextFault::TooLong;
    if (HasControlCharacter(value)) return TextFault::ControlCharacter;
    if (value.find_first_of("{}") != std::string_view::npos) return TextFault::Brace;
    // What the text form's reader takes as the value.
    std::string_view token = value;
    if (form != TokenForm::Exact) {
        const std::string_view ends = form == TokenForm::AsGiven ? TOKEN_SPACE : REQUEST_TRIM_SET;
        const size_t first = token.find_first_not_of(ends);
        // Trimmed to nothing, the builder writes the empty value's word itself.
        if (first == std::string_view::npos)
            return form == TokenForm::AsGiven ? TextFault::NothingButSpace : TextFault::None;
        token = token.substr(first, token.find_last_not_of(ends) - first + 1);
    }
    if (token == EMPTY_VALUE_WORD) return TextFault::EmptyValueWord;
    if (token.find_first_of(TOKEN_SPACE) != std::string_view::npos) return TextFault::SpaceInside;
    return TextFault::None;
}
