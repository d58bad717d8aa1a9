/* SPDX-License-Identifier: MIT */
// Keeping PINs, PUKs and passwords out of status texts: which attribute names
// carry one, and the text form as a warning may echo it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The row of asterisks shown for a hidden value.
inline constexpr const char* SECRET_MASK = "********";

// Whether a token names an attribute whose value is a PIN, PUK or password:
// any case, with braces and other punctuation around it ignored.
bool NamesSecret(std::string_view token);

// Whether a token has the shape of an attribute name: an upper-case letter,
// then letters and digits with another upper-case letter among them.
bool ShapedLikeName(std::string_view token);

// The text form with every value that may be secret replaced by the mask (the
// braces around it kept): the token after each token naming a secret, and,
// when hideUnknown says so, every attribute name or value the class does not
// know. isKnown tells the class's attribute names.
std::string MaskedText(std::string_view text, bool hideUnknown, const std::function<bool(std::string_view)>& isKnown);
