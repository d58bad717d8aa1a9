// Checks of the exports' text arguments: their length, measured without
// reading past the limit, and whether each would reach the modem as the one
// intact value of its attribute in the request's text form (whose values are
// white-space separated tokens and whose attributes end at the first brace).
#pragma once

#include <cstddef>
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

// True when the value would arrive as one whole token: no brace anywhere, and no
// white space inside it (for AsGiven, after the surrounding white space; for
// Trimmed, after the builder's trimming; for Exact, anywhere). An AsGiven value
// with nothing but white space is no token at all.
bool IsOneToken(std::string_view value, TokenForm form);
