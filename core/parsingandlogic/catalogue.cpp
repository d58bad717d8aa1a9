// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/catalogue.h"

#include <string>

namespace catalogue {
namespace {

// 99 is above every base, so one comparison rejects anything that is not a digit of the current
// base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

template <class F>
bool ConvertInteger(Message& m, std::string_view text, F& field) {
    uint32_t value = 0;
    if (!ParseInteger(text, value))
        return CatalogueAccess::Refuse(m, "has the value '" + std::string(text) + "', which is not an integer.");
    field = static_cast<F>(value);
    return true;
}

}  // namespace

bool ParseInteger(std::string_view text, uint32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A digit from 0 to 9 must come after the sign, so "-", "" and "abc" fail.
    if (i >= text.size() || DigitValue(text[i]) > 9) return false;

    unsigned base = 10;
    if (text[i] == '0') {
        base = 8;
        // "0x" counts as a prefix only when a hex digit follows. "0x" alone reads the 0 as octal,
        // stops at 'x' and gives 0. "0x1F" gives 31.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        }
    }
    uint32_t result = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        // Reading stops at the first character outside the base, and the rest is ignored: "12abc"
        // gives 12 and "019" gives 1.
        if (d >= static_cast<int>(base)) break;
        result = result * base + static_cast<uint32_t>(d);  // wraps: the low 32 bits
    }
    // Negation is modulo 2^32: "-5" gives 4294967291, which an int32_t field reads back as -5.
    value = negative ? 0u - result : result;
    return true;
}

bool ConvertValue(Message& m, std::string_view t, uint8_t& f) { return ConvertInteger(m, t, f); }
bool ConvertValue(Message& m, std::string_view t, int8_t& f) { return ConvertInteger(m, t, f); }
bool ConvertValue(Message& m, std::string_view t, uint16_t& f) { return ConvertInteger(m, t, f); }
bool ConvertValue(Message& m, std::string_view t, int16_t& f) { return ConvertInteger(m, t, f); }
bool ConvertValue(Message& m, std::string_view t, uint32_t& f) { return ConvertInteger(m, t, f); }
bool ConvertValue(Message& m, std::string_view t, int32_t& f) { return ConvertInteger(m, t, f); }

bool ConvertValue(Message& m, std::string_view text, Ipv4& field) { return m.ExtractIPv4Address(text, field.value); }

bool ConvertValue(Message& m, std::string_view text, Ipv6& field) { return m.ExtractIPv6Address(text, field.groups); }

bool ConvertValue(Message& m, std::string_view text, std::string& field) {
    // The limit matches the 16-bit TLV length. The text "NULL" stores an empty string.
    if (text.size() > 0xFFFF) return CatalogueAccess::Refuse(m, "is longer than 65535 bytes.");
    if (text == "NULL") {
        field.clear();
    } else {
        field.assign(text);
    }
    return true;
}

bool ConvertValue(Message& m, std::string_view text, Secret& field) { return ConvertValue(m, text, field.value); }

AttributeMap MakeAttributeMap(std::span<const std::pair<const char*, AttributeHandler>> entries, SourceLocation where) {
    AttributeMap map;
    for (const auto& [name, handler] : entries) {
        // emplace keeps the first entry under a name, and its false result is asserted at the
        // calling message file's location.
        const bool bSuccess = map.emplace(std::string(name), handler).second;
        AssertAt(bSuccess, "bSuccess", where);
    }
    return map;
}

AttributeMap MakeAttributeMap(std::initializer_list<std::pair<const char*, AttributeHandler>> entries,
                              SourceLocation where) {
    // The span views the list's own array, which lives until this call returns.
    return MakeAttributeMap(std::span(entries.begin(), entries.size()), where);
}

TlvMap MakeTlvMap(std::span<const std::pair<uint8_t, TlvReader>> entries, SourceLocation where) {
    TlvMap map;
    for (const auto& [type, reader] : entries) {
        const bool bSuccess = map.emplace(type, reader).second;
        AssertAt(bSuccess, "bSuccess", where);
    }
    return map;
}

TlvMap MakeTlvMap(std::initializer_list<std::pair<uint8_t, TlvReader>> entries, SourceLocation where) {
    return MakeTlvMap(std::span(entries.begin(), entries.size()), where);
}

}  // namespace catalogue

namespace tlv {
namespace {

// Lower-case hex with no leading zero: 0 gives "0", 5 gives "0x5" and 0x2A gives "0x2a".
std::string TypeText(uint8_t type) {
    static const char DIGITS[] = "0123456789abcdef";
    if (type == 0) return "0";
    std::string text = "0x";
    if (type >= 0x10) text += DIGITS[type >> 4];
    text += DIGITS[type & 0xF];
    return text;
}

// Counted(1, " byte", " bytes") gives "1 byte", and 3 gives "3 bytes".
std::string Counted(size_t n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

// For Fields, first is the length. For Value and Tail, first is the length and second is the bytes
// present. For List, first is the count and second is the whole entries read: 5 and 3 give "holds
// 3 whole entries of the 5 its count gives; the count is taken as 3."
std::string CutShortText(const char* message, uint8_t type, Cut cut, size_t first, size_t second) {
    std::string text = "Warning: tlv cut short:\nTlv type '" + TypeText(type) + "' of " + message;
    const char* const notGiven = "; it counts as not given.\n\n";
    const std::string endsEarly = " has the length " + std::to_string(first) + ", but the message ends after " +
                                  Counted(second, " byte", " bytes") + " of it";
    switch (cut) {
        case Cut::None:
            break;
        case Cut::Length:
            return text + " ends before its length" + notGiven;
        case Cut::Fields:
            return text + " has the length " + std::to_string(first) + ", too short for its fields" + notGiven;
        case Cut::Value:
            return text + endsEarly + notGiven;
        case Cut::Tail:
            return text + endsEarly + "; its fields are read from those.\n\n";
        case Cut::List:
            return text + " holds " + Counted(second, " whole entry", " whole entries") + " of the " +
                   std::to_string(first) + " its count gives; the count is taken as " + std::to_string(second) +
                   ".\n\n";
    }
    // Cut::None returns only the opening, without an ending or a blank line.
    return text;
}

}  // namespace

void ReportCutShort(const char* message, uint8_t type, Cut cut, size_t first, size_t second) {
    CatalogueAccess::Warn(CutShortText(message, type, cut, first, second));
}

}  // namespace tlv
