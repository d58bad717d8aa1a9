// SPDX-License-Identifier: MIT
#include "platform/profile/regfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/base/text.h"
#include "platform/files/regularfile.h"

namespace platform::profile {
namespace {

using registry::KeyRecord;
using registry::ValueRecord;
using registry::ValueType;

constexpr size_t WRAP_COLUMN = 77;  // a hex line, with ",\" after it, stays within 80 columns

// Both count, since Lines splits at '\n' and drops a '\r' that ends a line, so either would change
// the name on reading.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Only backslash and double quote are escaped, the two escapes ParseQuoted accepts: a"b is written
// "a\"b".
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Writes the bytes as two hex digits each, joined by commas, after the prefix; a line that would
// pass WRAP_COLUMN ends in a backslash and the next starts with two blanks, which ParseRegFile
// trims away.
void AppendHex(std::string& out, std::string prefix, const std::vector<uint8_t>& data) {
    std::string line = std::move(prefix);
    for (size_t i = 0; i < data.size(); ++i) {
        char piece[4];
        std::snprintf(piece, sizeof piece, "%02x", data[i]);
        std::string p = piece;
        if (i + 1 < data.size()) p += ',';
        // A break comes only after a comma, so the prefix and the two blanks of a continuation are
        // never left alone on a line, and the joined lines still read as one list.
        if (line.size() + p.size() > WRAP_COLUMN && line.back() == ',') {
            out += line;
            out += "\\\n";
            line = "  ";
        }
        line += p;
    }
    out += line;
    out += '\n';
}

// A string value that the quoted form carries exactly: its text, one
// terminating zero, no zero or line break inside.
bool QuotableString(const ValueRecord& v) {
    // Empty data, or data without a terminating zero, cannot be quoted, since ParseRegFile always
    // appends one zero; such a string goes out in the hex form with its type number.
    if (v.data.empty() || v.data.back() != 0) return false;
    // Every byte but the last is checked; the last is the zero already found.
    for (size_t i = 0; i + 1 < v.data.size(); ++i)
        if (v.data[i] == 0 || v.data[i] == '\r' || v.data[i] == '\n') return false;
    return true;
}

void AppendValue(std::string& out, const ValueRecord& v) {
    std::string head;
    if (v.name.empty()) {
        head = "@";
    } else {
        AppendQuoted(head, v.name);
    }
    head += '=';
    if (v.type == ValueType::String && QuotableString(v)) {
        out += head;
        // The terminating zero is left out of the quoted text; ParseRegFile adds it back.
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        out += '\n';
    } else if (v.type == ValueType::Dword && v.data.size() == 4) {
        char digits[9];
        // The bytes are little-endian: 78 56 34 12 gives 12345678.
        const uint32_t d = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                           static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
        // Eight digits and the terminating zero fill the nine bytes.
        std::snprintf(digits, sizeof digits, "%08x", d);
        out += head + "dword:" + digits + "\n";
    } else if (v.type == ValueType::Binary) {
        AppendHex(out, head + "hex:", v.data);
    } else {
        char type[24];
        // Every other type, and any string or dword the forms above cannot carry, keeps its type
        // number in hex, so reading restores both the type and the bytes.
        std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(v.type));
        AppendHex(out, head + type, v.data);
    }
}

// Folds ASCII letters only, without regard to the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a number of 1 to 8 hex digits.
bool ParseHexNumber(std::string_view s, uint32_t& value) {
    // More than eight digits would not fit 32 bits; leading zeros count toward the eight as well.
    if (s.empty() || s.size() > 8) return false;
    value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return true;
}

// Reads a quoted, escaped string at the start of s; s is left after the
// closing quote.
bool ParseQuoted(std::string_view& s, std::string& out, std::string& error) {
    out.clear();
    if (s.empty() || s.front() != '"') {
        error = "expected a double quote";
        return false;
    }
    size_t i = 1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // On success s starts just after the closing quote, so the caller sees what follows
            // it.
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                error = "a backslash in a quoted text must be followed by \\ or \"";
                return false;
            }
            ++i;
        }
        out += s[i];
    }
    error = "a quoted text has no closing double quote";
    return false;
}

bool ParseHexList(std::string_view list, std::vector<uint8_t>& data, std::string& error) {
    data.clear();
    list = TrimRight(TrimLeft(list));
    // An empty list, as in "hex:", gives no bytes and succeeds.
    if (list.empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        std::string_view byte =
            TrimRight(TrimLeft(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start)));
        // Each item must be exactly two hex digits once trimmed: "a" and "abc" fail, and so does
        // the empty item after a trailing comma, as in "01,".
        if (byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0) {
            error = "a hex list holds \"" + std::string(byte) + "\" where two hex digits belong";
            return false;
        }
        data.push_back(static_cast<uint8_t>(HexDigit(byte[0]) << 4 | HexDigit(byte[1])));
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Splits the text into lines without their line feed and carriage return.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // A final line feed gives no empty last line; a text without one still gives its last line,
    // and "\n\n" gives an empty line between.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Accepts files with carriage return and line feed line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A key's name for a message: a name too long to read is cut.
std::string Shown(std::string_view name) {
    constexpr size_t SHOWN = 320;  // the root and one name of the longest kind, whole
    if (name.size() <= SHOWN) return std::string(name);
    return std::string(CutAtCharacter(name, SHOWN)) + "...";
}

bool ParseKeyLine(std::string_view line, std::string& path, std::string& error) {
    line = TrimRight(line);
    // Trailing blanks are dropped first; "[x" and a lone "]" fail.
    if (line.size() < 2 || line.back() != ']') {
        error = "a key line must end in ']'";
        return false;
    }
    std::string_view inner = line.substr(1, line.size() - 2);
    if (!inner.empty() && inner.front() == '-') {
        error = "key deletions are not kept in this file";
        return false;
    }
    const std::string_view root = REG_FILE_ROOT;
    // The root must match without regard to case and be followed by nothing or a backslash, so a
    // name that only starts with the root's letters is refused.
    if (!EqualNoCase(inner.substr(0, root.size()), root) ||
        (inner.size() > root.size() && inner[root.size()] != '\\')) {
        error = "the key \"" + Shown(inner) + "\" is not under " + REG_FILE_ROOT;
        return false;
    }
    // The root alone gives the empty path.
    path = inner.size() > root.size() ? std::string(inner.substr(root.size() + 1)) : std::string();
    // A name the file could not be written back with.
    if (HasLineBreak(path)) {
        error = "the key \"" + Shown(inner) + "\" has a carriage return in its name";
        return false;
    }
    std::string why;
    if (!path.empty() && !KeepableKeyPath(path, why)) {
        error = "the key \"" + Shown(inner) + "\" " + why;
        return false;
    }
    return true;
}

// The bytes FormatRegFile gives a key beside its values: its line and the
// blank line after it.
uint64_t KeyTextSize(size_t pathLength) {
    // '[', the root, a backslash and the path when there is one, "]\n", and the '\n' of the blank
    // line: a path of 3 bytes gives the root's length plus 8.
    const size_t root = std::char_traits<char>::length(REG_FILE_ROOT);
    return 1 + root + (pathLength == 0 ? 0 : 1 + pathLength) + 2 + 1;
}

class SizeCounter final : public registry::TreeVisitor {
public:
    // Counts the bytes of the written text without building it; each value is formatted alone,
    // reusing one buffer.
    void OnKey(size_t, std::string_view, size_t pathLength) override { m_size += KeyTextSize(pathLength); }
    void OnValue(const ValueRecord& value) override {
        m_value.clear();
        AppendValue(m_value, value);
        m_size += m_value.size();
    }
    uint64_t Size() const { return m_size; }

private:
    // The header and its two line feeds.
    uint64_t m_size = std::char_traits<char>::length(REG_FILE_HEADER) + 2;
    std::string m_value;
};

}  // namespace

bool KeepableKeyPath(std::string_view path, std::string& why) {
    size_t depth = 0;
    // A path of MAX_KEY_DEPTH names passes; one more fails when the count reaches the limit before
    // its last name is read.
    for (size_t start = 0;; ++depth) {
        if (depth == MAX_KEY_DEPTH) {
            why = "is nested deeper than " + std::to_string(MAX_KEY_DEPTH) + " levels";
            return false;
        }
        const size_t slash = std::min(path.find('\\', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        // An empty name comes from a leading or trailing backslash or from two backslashes in a
        // row.
        if (name.empty()) {
            why = "has an empty name";
            return false;
        }
        if (name.size() > registry::MAX_KEY_NAME) {
            why = "has a name longer than " + std::to_string(registry::MAX_KEY_NAME) + " bytes";
            return false;
        }
        if (HasLineBreak(name)) {
            why = "has a line break in its name";
            return false;
        }
        if (slash == path.size()) return true;
        start = slash + 1;
    }
}

// Sizes the tree by the same pieces FormatRegFile writes, the keys' lines and the values'
// formatted text.
uint64_t RegFileSize(registry::Root root) {
    SizeCounter counter;
    registry::VisitTree(root, counter);
    return counter.Size();
}

bool LoadRegFile(std::string_view text, registry::Root root, uint64_t maxWritten, RegFileError& error) {
    // The tree is emptied before parsing, and fail empties it again after an import, so any
    // failure leaves it empty.
    registry::ClearTree(root);
    auto fail = [&](std::string message) {
        registry::ClearTree(root);
        error.line = 0;
        error.message = std::move(message);
        return false;
    };
    std::vector<KeyRecord> keys;
    if (!ParseRegFile(text, keys, error)) return false;
    if (const uint32_t status = registry::ImportTree(root, keys); status != ERROR_SUCCESS)
        return fail("the registry refused its contents (error " + std::to_string(status) + ")");
    // The limit holds for the text the imported tree would be written back as, which can differ
    // from the text read: comments and blanks are gone and every key is written with its whole
    // path.
    if (const uint64_t written = RegFileSize(root); written > maxWritten)
        return fail("it would be written back as " + std::to_string(written) +
                    " bytes (each key on a line of its own, with its whole path), more than " +
                    files::SizeText(maxWritten));
    return true;
}

bool FormatRegFile(const std::vector<KeyRecord>& keys, std::string& text, std::string& error) {
    std::string out = REG_FILE_HEADER;
    out += "\n\n";
    std::string why;
    for (const KeyRecord& key : keys) {
        // Never a file that reading refuses.
        if (!key.path.empty() && !KeepableKeyPath(key.path, why)) {
            error = "the key \"" + Shown(key.path) + "\" " + why;
            return false;
        }
        out += '[';
        out += REG_FILE_ROOT;
        if (!key.path.empty()) {
            out += '\\';
            out += key.path;
        }
        out += "]\n";
        for (const ValueRecord& v : key.values) {
            if (HasLineBreak(v.name)) {
                error = "a value of the key \"" + key.path + "\" has a line break in its name";
                return false;
            }
            AppendValue(out, v);
        }
        // The blank line after each key, as KeyTextSize counts it.
        out += '\n';
    }
    text = std::move(out);
    return true;
}

bool ParseRegFile(std::string_view text, std::vector<KeyRecord>& keys, RegFileError& error) {
    keys.clear();
    std::vector<KeyRecord> out;
    auto fail = [&](size_t line, std::string message) {
        error.line = line;
        error.message = std::move(message);
        return false;
    };
    // A UTF-16 byte-order mark of either byte order is refused; a UTF-8 one is dropped.
    if (text.size() >= 2 && ((static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) ||
                             (static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF)))
        return fail(1, "the file is in UTF-16; this profile is kept in UTF-8");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    const std::vector<std::string_view> lines = Lines(text);
    bool header = false;
    KeyRecord* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        std::string_view line = TrimLeft(lines[i]);
        // Blank lines are skipped everywhere, before the header too.
        if (TrimRight(line).empty()) continue;
        if (!header) {
            // The first line that is not blank must be the header, trimmed at both ends; a comment
            // before it fails.
            if (TrimRight(line) != REG_FILE_HEADER)
                return fail(number, std::string("the first line is not \"") + REG_FILE_HEADER + "\"");
            header = true;
            continue;
        }
        if (line.front() == ';') continue;
        std::string message;
        if (line.front() == '[') {
            std::string path;
            if (!ParseKeyLine(line, path, message)) return fail(number, message);
            // Each key line adds a record, even for a path already seen.
            out.push_back(KeyRecord{path, {}});
            // current points into out: a push_back may move the records, but current is set to the
            // new last record at once, and values go only to the last key line seen.
            current = &out.back();
            continue;
        }
        if (line.front() != '"' && line.front() != '@')
            return fail(number, "expected a key in brackets or a value (\"name\"=...)");
        if (current == nullptr) return fail(number, "a value comes before the first key");
        ValueRecord value;
        if (line.front() == '@') {
            // '@' names the default value, kept with the empty name.
            line.remove_prefix(1);
        } else if (!ParseQuoted(line, value.name, message)) {
            return fail(number, message);
        } else if (HasLineBreak(value.name)) {
            return fail(number, "a value's name holds a carriage return");
        }
        // Blanks may stand on either side of the '='.
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=') return fail(number, "expected '=' after the value's name");
        line = TrimLeft(line.substr(1));
        if (!line.empty() && line.front() == '"') {
            std::string s;
            if (!ParseQuoted(line, s, message)) return fail(number, message);
            if (!TrimRight(line).empty()) return fail(number, "text follows the closing double quote");
            value.type = ValueType::String;
            value.data.assign(s.begin(), s.end());
            // The data keep one terminating zero, as QuotableString expects when the value is
            // written back.
            value.data.push_back(0);
        } else if (line.substr(0, 6) == "dword:") {
            uint32_t d = 0;
            // Fewer than eight digits are allowed: "dword:1f" gives 0x1f, stored as the bytes 1f
            // 00 00 00.
            if (!ParseHexNumber(TrimRight(line.substr(6)), d)) return fail(number, "a dword must be 1 to 8 hex digits");
            value.type = ValueType::Dword;
            value.data = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                          static_cast<uint8_t>(d >> 24)};
        } else if (line.substr(0, 3) == "hex") {
            line.remove_prefix(3);
            // "hex:" means Binary; "hex(N):" takes N, in hex, as the type number, which is then
            // kept as given.
            uint32_t type = static_cast<uint32_t>(ValueType::Binary);
            if (!line.empty() && line.front() == '(') {
                const size_t close = line.find(')');
                // An empty "hex():" fails, since ParseHexNumber refuses an empty number.
                if (close == std::string_view::npos || !ParseHexNumber(line.substr(1, close - 1), type))
                    return fail(number, "hex( must hold a type number in hex and a closing parenthesis");
                line.remove_prefix(close + 1);
            }
            if (line.empty() || line.front() != ':') return fail(number, "expected ':' after hex");
            line.remove_prefix(1);
            std::string list;
            size_t at = i;
            // A line ending in a backslash goes on in the next; the pieces are joined without the
            // backslash, so a comma must end the broken line or start the next: "01,\" and "02"
            // give "01,02".
            for (;;) {
                std::string_view part = TrimRight(line);
                if (part.empty() || part.back() != '\\') {
                    list += part;
                    break;
                }
                part.remove_suffix(1);
                list += part;
                // The error names the line the value starts on.
                if (++at >= lines.size()) return fail(number, "the hex list goes on past the end of the file");
                line = TrimLeft(lines[at]);
            }
            if (!ParseHexList(list, value.data, message)) return fail(number, message);
            value.type = static_cast<ValueType>(type);
            // Reading goes on after the last continuation line.
            i = at;
        } else if (line.substr(0, 1) == "-") {
            return fail(number, "value deletions are not kept in this file");
        } else {
            return fail(number, "a value must be a quoted text, dword: or hex:");
        }
        current->values.push_back(std::move(value));
    }
    if (!header) return fail(0, std::string("the file is empty; it lacks the line \"") + REG_FILE_HEADER + "\"");
    // keys is cleared at the start and filled only here, so a failure leaves it empty.
    keys = std::move(out);
    return true;
}

}  // namespace platform::profile
