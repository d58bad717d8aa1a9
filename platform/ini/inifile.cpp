// SPDX-License-Identifier: MIT
#include "platform/ini/inifile.h"

#include "platform/debug/debugoutput.h"
#include "platform/files/regularfile.h"

namespace platform::ini {
namespace {

// The size limit handed to ReadRegularFile: 1 MiB.
constexpr size_t MAX_FILE = 1 << 20;

// '\n' is not blank because lines are split on it before trimming.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so names match case-insensitively just for A–Z.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::string_view Unquote(std::string_view value) {
    // Only a matching pair of quotes is removed. 'a" stays as it is, and so does a lone quote
    // character, being shorter than two.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
    // Skips a leading UTF-8 byte-order mark, so the first line still matches a header or key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    section = Trim(section);
    key = Trim(key);
    enum { Before, Inside, After } where = Before;
    size_t start = 0;
    // The scan passes through Before, Inside and After. The first key match inside the first
    // matching section wins. A later section with the same name is never searched, because the
    // next header ends the scan.
    while (start < text.size() && where != After) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        // Only ';' at the start of a line marks a comment.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (where == Inside) {
                where = After;
                break;
            }
            const size_t close = line.find(']');
            // A header without ']' takes the rest of the line as its name: "[net" names "net".
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            if (SameName(name, section)) where = Inside;
            continue;
        }
        if (where != Inside) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!SameName(Trim(line.substr(0, eq)), key)) continue;
        // The value is trimmed before it is unquoted, so blanks inside quotes stay: k = " a "
        // gives " a ".
        return std::string(Unquote(Trim(line.substr(eq + 1))));
    }
    return std::nullopt;
}

std::string ReadIniString(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue, size_t bufferSize) {
    std::string value;
    std::optional<std::string> found;
    if (!file.empty()) {
        // Only a regular file is an INI file: a FIFO, a device or a huge file
        // in its place gives the default and one line of diagnostics.
        std::string text, reason;
        switch (files::ReadRegularFile(file, {MAX_FILE, true}, text, reason)) {
            case files::FileRead::Read:
                found = FindIniValue(text, section, key);
                break;
            case files::FileRead::Missing:
                break;
            case files::FileRead::TooLarge:
            case files::FileRead::Refused:
                OutputDebugLine("INI file " + file + " not read: " + reason + "\n");
                break;
        }
    }
    if (found) {
        value = std::move(*found);
    } else {
        while (!defaultValue.empty() && Blank(defaultValue.back())) defaultValue.remove_suffix(1);
        value = std::string(defaultValue);
    }
    // The result fits a buffer of bufferSize characters that ends with a terminator: with
    // bufferSize 4, "hello" becomes "hel", and with 0 the result is empty.
    if (bufferSize == 0) return {};
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
}

std::string IniPathForProgram(const std::string& programPath) {
    if (programPath.empty()) return {};
    const size_t slash = programPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.rfind('.');
    // A dot only counts inside the last name. "/opt/x/tool.bin" gives "/opt/x/tool.ini", but
    // "/opt/a.b/tool" and ".hidden" get ".ini" appended to the whole path.
    if (dot != std::string::npos && dot > nameStart) return programPath.substr(0, dot) + ".ini";
    return programPath + ".ini";
}

}  // namespace platform::ini
