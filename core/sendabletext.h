/* SPDX-License-Identifier: MIT */
// Which text values a request can carry. A request's text form writes each
// value as one white-space separated token, ends an attribute at the first
// brace and reads the word NULL as an empty value, so a value with white space
// inside, a brace or that word would not arrive as itself; nor is a control
// character or a text of TEXT_ARGUMENT_LIMIT bytes or more sent. The command
// interface refuses such a text; the desktop program uses the same rule to
// tell a person which field cannot be sent before it asks. The bound and the
// control characters are those of every text argument, the device name's too
// (platform/base/text.h, which the device world keeps as well).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/text.h"

// A text argument is refused at this many bytes or more.
using platform::TEXT_ARGUMENT_LIMIT;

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
    TooLong,           // TEXT_ARGUMENT_LIMIT bytes or more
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
using platform::HasControlCharacter;
using platform::IsControlCharacter;

// The start request's texts in the order of its export's text arguments and of
// its attribute lines (the number AuthPref, no text, comes between the IPv4
// address and the user name).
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

// One text of the start request: which argument it is, how the builder
// writes it (and so what the export takes) and the label of its attribute
// line. The one description of these texts: the export checks its arguments
// by it, the builder writes the lines by it and the desktop program checks
// its fields by it.
struct StartTextField {
    StartText argument;
    TokenForm form;
    std::string_view label;
};
inline constexpr StartTextField START_TEXT_FIELDS[START_TEXT_COUNT] = {
    {START_PRIMARY_DNS, TokenForm::AsGiven, "PrimaryDnsPref"},
    {START_SECONDARY_DNS, TokenForm::AsGiven, "SecondaryDnsPref"},
    {START_PRIMARY_NBNS, TokenForm::AsGiven, "PrimaryNbnsPref"},
    {START_SECONDARY_NBNS, TokenForm::AsGiven, "SecondaryNbnsPref"},
    {START_APN_NAME, TokenForm::Trimmed, "ApnName"},
    {START_IPV4_ADDRESS, TokenForm::AsGiven, "Ipv4AddrPref"},
    {START_USER_NAME, TokenForm::Trimmed, "Username"},
    {START_PASSWORD, TokenForm::Trimmed, "Password"},
};
// The text whose attribute line AuthPref follows.
inline constexpr StartText START_TEXT_BEFORE_AUTH = START_IPV4_ADDRESS;

// Each row stands at its argument's place.
constexpr bool StartTextFieldsInOrder() {
    for (size_t i = 0; i < START_TEXT_COUNT; ++i)
        if (START_TEXT_FIELDS[i].argument != i) return false;
    return true;
}
static_assert(StartTextFieldsInOrder());
