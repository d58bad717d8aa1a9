/* SPDX-License-Identifier: MIT */
// The exports' text arguments: their length, measured without reading past
// the limit, and their form in the debugger log. Which values a request can
// carry is the rule of core/sendabletext.h.
#pragma once

#include <string>
#include <string_view>

#include "core/sendabletext.h"

// Null for a null text; otherwise the text, if shorter than the limit. Reads
// at most TEXT_ARGUMENT_LIMIT characters. Sets tooLong when the text is refused.
std::string_view MeasureTextArgument(const char* text, bool& tooLong);

// The text with each control character written as \xNN (two upper-case hexadecimal digits).
std::string EscapeControlCharacters(std::string_view value);
