// SPDX-License-Identifier: MIT
#include "core/secrettext.h"

#include <cctype>

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// All lower case, as SameLetters needs, since it lowers only its first argument.
const std::string_view SECRET_NAMES[] = {"password", "pinvalue", "pukvalue", "oldpinvalue", "newpinvalue"};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameLetters(std::string_view a, std::string_view lowerCase) {
    if (a.size() != lowerCase.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != lowerCase[i]) return false;
    return true;
}

// Whether a secret's name occurs anywhere in the token, in any case.
bool HoldsSecretName(std::string_view token) {
    // Tries every offset, so a name glued to other text still counts: MyPasswordX holds password
    // at offset 2.
    for (std::string_view name : SECRET_NAMES) {
        for (size_t at = 0; at + name.size() <= token.size(); ++at)
            if (SameLetters(token.substr(at, name.size()), name)) return true;
    }
    return false;
}

// Builds the masked text in m_out across several Walk calls; m_afterSecret carries over between
// calls, so a secret name that ends one region hides the first token of the next.
class Masker {
public:
    Masker(bool hideUnknown, const std::function<bool(std::string_view)>& isKnown)
        : m_hideUnknown(hideUnknown), m_isKnown(isKnown) {}

    // Tokens taken as the build takes them: names and values by turns.
    void Paired(std::string_view region) { Walk(region, Mode::Paired); }
    // Tokens outside the attributes: hidden after a secret's name, and, when
    // unknown tokens are hidden, wherever the class does not know them.
    void Outside(std::string_view region, bool hideUnknown) {
        Walk(region, hideUnknown && m_hideUnknown ? Mode::KnownOnly : Mode::Plain);
    }
    void Keep(char c) { m_out += c; }
    std::string Result() { return std::move(m_out); }

private:
    enum class Mode { Paired, KnownOnly, Plain };

    bool Unknown(std::string_view name) const { return m_hideUnknown && !m_isKnown(name); }

    // White space is copied as it stands and each token is either copied or replaced by
    // SECRET_MASK, so the layout is kept; position and previous restart with each region, so a
    // Paired region begins on a name.
    void Walk(std::string_view region, Mode mode) {
        size_t i = 0;
        size_t position = 0;
        std::string_view previous;
        while (i < region.size()) {
            size_t start = i;
            while (start < region.size() && IsSpace(region[start])) ++start;
            m_out.append(region.substr(i, start - i));
            if (start == region.size()) break;
            size_t end = start;
            while (end < region.size() && !IsSpace(region[end])) ++end;
            const std::string_view token = region.substr(start, end - start);
            i = end;
            // Because m_afterSecret is not updated here, a secret's name placed before such a
            // token still hides the token after it.
            if (token.find_first_not_of("{}") == std::string_view::npos) {
                m_out += token;  // braces alone hide nothing and hold no place
                continue;
            }
            const bool holdsName = HoldsSecretName(token);
            // A token that holds a secret name without being exactly one may have the value glued
            // on: Password=abc has the core Password=abc, not password, so it is masked whole.
            bool hide = m_afterSecret || (holdsName && !NamesSecret(token));
            if (mode == Mode::Paired) {
                // Even positions are names, hidden when unknown; odd positions are values, hidden
                // when the name before them names a secret or is unknown. In Password x y, x is
                // masked as the value and y is taken as the next name.
                hide = hide || (position % 2 == 0 ? Unknown(token) : NamesSecret(previous) || Unknown(previous));
            } else if (mode == Mode::KnownOnly) {
                hide = hide || Unknown(token);
            }
            m_out += hide ? std::string_view(SECRET_MASK) : token;
            m_afterSecret = holdsName;
            previous = token;
            ++position;
        }
    }

    bool m_hideUnknown;
    // A reference to the caller's function, which must outlive the Masker; MaskedText keeps the
    // Masker within its own call.
    const std::function<bool(std::string_view)>& m_isKnown;
    bool m_afterSecret = false;
    std::string m_out;
};

}  // namespace

// ApnName passes; Apn fails for lack of a second capital, and Apn_Name fails on the underscore.
bool ShapedLikeName(std::string_view token) {
    if (token.size() < 2 || !IsUpper(token[0])) return false;
    bool compound = false;
    for (size_t i = 1; i < token.size(); ++i) {
        if (!IsAlnum(token[i])) return false;
        compound = compound || IsUpper(token[i]);
    }
    return compound;
}

bool NamesSecret(std::string_view token) {
    size_t first = 0;
    size_t last = token.size();
    while (first < last && !IsAlnum(token[first])) ++first;
    while (last > first && !IsAlnum(token[last - 1])) --last;
    // Punctuation is trimmed from the ends only: {Password} gives Password and matches, while a
    // token of braces alone leaves an empty core that matches nothing.
    const std::string_view core = token.substr(first, last - first);
    for (std::string_view name : SECRET_NAMES)
        if (SameLetters(core, name)) return true;
    return false;
}

std::string MaskedText(std::string_view text, bool hideUnknown, const std::function<bool(std::string_view)>& isKnown) {
    Masker masker(hideUnknown, isKnown);
    const size_t open = text.find('{');
    if (open == std::string_view::npos) {
        // No attribute part to tell names from values: after the first token
        // (the message's name) names and values are taken by turns.
        size_t first = text.find_first_not_of(" \t\n\v\f\r");
        // The end of the first token, or the text's end when the text is all space or the token
        // runs to the end; in QMI_X PktDataHandle 5, first is 5 and the Paired part starts with
        // the space.
        first = first == std::string_view::npos ? text.size() : text.find_first_of(" \t\n\v\f\r", first);
        if (first == std::string_view::npos) first = text.size();
        masker.Outside(text.substr(0, first), false);
        masker.Paired(text.substr(first));
        return masker.Result();
    }
    const size_t close = text.find('}');
    // With no closing brace, or one only before the opening brace, the attribute part runs to the
    // end of the text.
    const size_t end = close != std::string_view::npos && close > open ? close : text.size();
    masker.Outside(text.substr(0, open), false);
    masker.Keep('{');
    masker.Paired(text.substr(open + 1, end - open - 1));
    if (end < text.size()) {
        masker.Keep(text[end]);
        // Text after the closing brace is checked against the known names only when hideUnknown is
        // set; the prefix before the opening brace never is.
        masker.Outside(text.substr(end + 1), true);
    }
    return masker.Result();
}
