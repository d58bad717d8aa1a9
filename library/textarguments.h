/* SPDX-License-Identifier: MIT */
// Checks of the exports' text arguments: their length, measured without
// reading past the limit, and whether each would reach the modem as the one
// intact value of its attribute in the request's text form (whose values are
// white-space separated tokens and whose attributes end at the first brace).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text argument is refused at this many characters or more.
inline constexpr size_t TEXT_ARGUMENT_LIMIT = 255;

// What the text form's tokenizer takes for white space.
inline constexpr std::string_view TOKEN_SPACE = " \t\n\v\f\r";

// Null for a null text; otherwise the text, if shorter than the limit. Reads
// at most TEXT_ARGUMENT_LIMIT characters. Sets tooLong when the text is refused.
std::string_view MeasureTextArgument(const char* text, bool& tooLong);

// How the builder writes the value.
enum class TokenForm {
    AsGiven,  // unchanged; surrounding white space is dropped by the tokenizer
    Trimmed,  // trimmed by the builder first
    Exact,    // unchanged, and every character counts (a PIN)
};

// True when the value would arrive as one whole token, itself: no brace
// anywhere, not the word NULL, and no white space inside it (for AsGiven, after the surrounding white space; for
// Trimmed, after the builder's trimming; for Exact, anywhere). An AsGiven value
// with nothing but white space is no token at all.
bool IsOneToken(std::string_view value, TokenForm form);

// True when the text holds a control character (0x00 to 0x1F, 0x7F): such a
// text is refused, so that none reaches the request or the debugger log.
bool HasControlCharacter(std::string_view value);

// The word the text form reads as an empty value: a value that arrives as it
// would not be the value given.
inline constexpr std::string_view EMPTY_VALUE_WORD = "NULL";

// The text with each control character written as \xNN (two upper-case hexadecimal digits).
std::string EscapeControlCharacters(std::string_view value);
