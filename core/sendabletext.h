/* SPDX-License-Identifier: MIT */
// Which text values a request can carry. A request's text form writes each
// value as one white-space separated token, ends an attribute at the first
// brace and reads the word NULL as an empty value, so a value with white space
// inside, a brace or that word would not arrive as itself; nor is a control
// character or a text of TEXT_ARGUMENT_LIMIT characters or more sent. The
// command interface refuses such a text; the desktop program uses the same
// rule to tell a person which field cannot be sent before it asks.
#pragma once

#include <cstddef>
#include <string_view>

// A text argument is refused at this many characters or more.
inline constexpr size_t TEXT_ARGUMENT_LIMIT = 255;

// What the text form's tokenizer takes for white space.
inline constexpr std::string_view TOKEN_SPACE = " \t\n\v\f\r";

// What the start request's builder removes from both ends of ApnName, Username
// and Password.
inline constexpr std::string_view REQUEST_TRIM_SET = " \t\r\n\b\v";

// The word the text form reads as an empty value.
inline constexpr std::string_view EMPTY_VALUE_WORD = "NULL";

// How a builder writes a value.
enum class TokenForm {
    AsGiven,  // unchanged; surrounding white space is dropped by the tokenizer
    Trimmed,  // trimmed by the builder first, and written NULL when nothing is left
    Exact,    // unchanged, and every character counts (a PIN)
};

// Why a value cannot be sent; None when it can.
enum class TextFault {
    None,
    TooLong,           // TEXT_ARGUMENT_LIMIT characters or more
    ControlCharacter,  // 0x00 to 0x1F or 0x7F anywhere (a tab included)
    Brace,             // '{' or '}' anywhere
    EmptyValueWord,    // the value that would arrive is the word NULL
    SpaceInside,       // white space inside the value (for Exact: anywhere)
    NothingButSpace,   // an AsGiven value of white space only: no token at all
};

// The first of the faults above (in their order) that the value has when
// written in that form.
TextFault FindTextFault(std::string_view value, TokenForm form);

// 0x00 to 0x1F and 0x7F.
bool IsControlCharacter(char c);
bool HasControlCharacter(std::string_view value);

// The start request's texts in the order of its export's arguments (and of
// its attribute lines), and how its builder writes each.
enum StartText : size_t {
    START_PRIMARY_DNS,
    START_SECONDARY_DNS,
    START_PRIMARY_NBNS,
    START_SECONDARY_NBNS,
    START_APN_NAME,
    START_IPV4_ADDRESS,
    START_USER_NAME,
    START_PASSWORD,
    START_TEXT_COUNT
};
inline constexpr TokenForm START_TEXT_FORMS[START_TEXT_COUNT] = {
    TokenForm::AsGiven, TokenForm::AsGiven, TokenForm::AsGiven, TokenForm::AsGiven,
    TokenForm::Trimmed, TokenForm::AsGiven, TokenForm::Trimmed, TokenForm::Trimmed,
};
