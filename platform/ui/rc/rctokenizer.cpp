// SPDX-License-Identifier: MIT
#include "platform/ui/rc/rctokenizer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/files/regularfile.h"

#include "platform/ui/rc/rcscript.h"
#include "platform/ui/uidefs.h"

namespace platform::ui::rc {

// One file being read: its text, the read position and the current 1-based line. name is made once
// in Open and shared by every token of the file. lineStart stays true until a token is lexed on
// the current line, which is what lets a '#' after only whitespace or comments start a directive.
struct RcTokenizer::Source {
    std::string path;
    std::shared_ptr<const std::string> name;  // path, for the tokens
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool lineStart = true;
};

namespace {

// A name with the value it stands for; the constructor turns each one into a one-token macro.
struct Predefined {
    const char* name;
    int64_t value;
};

// The names a script may use without defining them.
constexpr Predefined PREDEFINED[] = {
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"DS_FIXEDSYS", DS_FIXEDSYS},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_SHELLFONT", DS_SETFONT | DS_FIXEDSYS},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_ICON", SS_ICON},
    {"SS_NOPREFIX", SS_NOPREFIX},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE},
    {"ES_LEFT", ES_LEFT},
    {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"CBS_SIMPLE", CBS_SIMPLE},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT},
    {"PBS_SMOOTH", PBS_SMOOTH},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
    {"IDC_STATIC", IDC_STATIC},
    {"VS_VERSION_INFO", 1},
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VOS_NT_WINDOWS32", 0x40004},
    {"VOS__WINDOWS32", 0x4},
    {"VFT_APP", 1},
    {"VFT_DLL", 2},
    {"VFT2_UNKNOWN", 0},
    {"LANG_NEUTRAL", 0},
    {"SUBLANG_NEUTRAL", 0},
    {"SUBLANG_DEFAULT", 1},
    {"LANG_ENGLISH", 9},
    {"SUBLANG_ENGLISH_US", 1},
};

// The casts keep bytes above 127 from reaching the ctype functions as negative values, which those
// functions do not accept.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One file may be at most 16 MiB, and a number may not exceed the largest 32-bit unsigned value.
constexpr size_t MAX_SOURCE_FILE = 16u << 20;
constexpr uint64_t MAX_NUMBER = 0xFFFFFFFF;
// What macros may expand to: the tokens of one use, and the work of all uses
// of a script together, every macro used on the way counted as well as every
// token it gives (a few hundred bytes of definitions that double per level
// would otherwise ask for gigabytes, and macros that expand to nothing for
// hours of expanding).
constexpr size_t MAX_EXPANSION = 65536;
constexpr size_t MAX_EXPANDED = 1048576;
// And the bytes of the tokens' text that all uses give together: one string
// of 64 KiB given ten thousand times would otherwise be 640 MiB, all of it
// kept at once.
constexpr size_t MAX_EXPANDED_BYTES = 32u << 20;
// What a script may read through its includes, the script itself counted:
// the files opened (a header may be included again and again) and their bytes.
constexpr size_t MAX_OPENED_FILES = 1024;
constexpr size_t MAX_SOURCE_BYTES = 32u << 20;

// Only a regular file counts: a directory, or a name stat cannot reach, is passed over and the
// search goes on.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "dir/a.rc" gives "dir" and "a.rc" gives ".". "/a.rc" gives an empty string, so the candidate
// ResolveInclude builds from it still starts at the root.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Tokens with no file report an empty name, such as the End that Raw gives once every source is
// done.
const std::string& Token::File() const {
    static const std::string none;
    return file ? *file : none;
}

// Each predefined name becomes a macro of one Number token whose text is the name itself. A
// script's #define of the same name replaces it, and Expand never looks a Number up again.
RcTokenizer::RcTokenizer(std::vector<std::string> includeDirs) : m_includeDirs(std::move(includeDirs)) {
    for (const Predefined& p : PREDEFINED) {
        Token t;
        t.kind = Token::Kind::Number;
        t.number = p.value;
        t.text = p.name;
        m_macros[p.name] = {t};
    }
}

RcTokenizer::~RcTokenizer() = default;

// At most 16 sources are open at once: the script and fifteen nested includes. Errors for an
// include are reported at the statement of the source that asked for it.
void RcTokenizer::Open(const std::string& path) {
    if (m_sources.size() >= 16) {
        const Source& from = *m_sources.back();
        throw RcError(from.path, from.line, "includes nested too deeply");
    }
    if (m_files.size() >= MAX_OPENED_FILES) {
        const Source& from = *m_sources.back();
        throw RcError(from.path, from.line,
                      "includes open more than " + std::to_string(MAX_OPENED_FILES) + " files in all");
    }
    std::string text, reason;
    // No file read beyond what the script may still read in all.
    const size_t room = std::min(MAX_SOURCE_FILE, MAX_SOURCE_BYTES - m_bytesRead);
    // With 30 MiB already read, room is 2 MiB, so a 3 MiB include is TooLarge and, room being
    // under the per-file limit, fails with the error for the total. While at most 16 MiB has been
    // read, TooLarge falls through to the general error below with the reader's reason.
    const files::FileRead read = files::ReadRegularFile(path, {room, true}, text, reason);
    if (read == files::FileRead::TooLarge && !m_sources.empty() && room < MAX_SOURCE_FILE) {
        const Source& from = *m_sources.back();
        throw RcError(from.path, from.line, "includes read more than " + files::SizeText(MAX_SOURCE_BYTES) + " in all");
    }
    if (read != files::FileRead::Read) {
        if (reason.empty()) reason = "no such file";
        if (m_sources.empty()) throw RcError(path, 0, "cannot read the file (" + reason + ")");
        const Source& from = *m_sources.back();
        throw RcError(from.path, from.line, "cannot read included file \"" + path + "\" (" + reason + ")");
    }
    // m_bytesRead stays at most MAX_SOURCE_BYTES because no read may go past room, so the
    // subtraction for room cannot wrap.
    m_bytesRead += text.size();
    auto s = std::make_unique<Source>();
    s->path = path;
    s->name = std::make_shared<const std::string>(path);
    s->text = std::move(text);
    // A UTF-8 byte order mark is not part of the text.
    if (s->text.compare(0, 3, "\xEF\xBB\xBF") == 0) s->pos = 3;
    RcFile file{path, "", 0};
    if (!m_sources.empty()) file = {path, m_sources.back()->path, m_sources.back()->line};
    m_sources.push_back(std::move(s));
    m_files.push_back(std::move(file));
}

// An absolute name is returned unchecked, and Open reports it if it cannot be read. A quoted name
// is looked for first beside the including file, not beside the top script; an angled one only in
// the include folders. The first folder holding a regular file of that name wins.
std::string RcTokenizer::ResolveInclude(const std::string& name, const Source& from, bool angled) const {
    if (!name.empty() && name[0] == '/') return name;
    std::vector<std::string> dirs;
    if (!angled) dirs.push_back(FolderOf(from.path));
    dirs.insert(dirs.end(), m_includeDirs.begin(), m_includeDirs.end());
    for (const std::string& d : dirs)
        if (Exists(d + "/" + name)) return d + "/" + name;
    throw RcError(from.path, from.line, "included file \"" + name + "\" not found");
}

// Skips whitespace, newlines and comments, handles directives, and returns one token of s, or End
// at its end. Directive also runs it on a directive's joined text, through a Source made for that
// text.
Token RcTokenizer::LexOne(Source& s) {
    const std::string& t = s.text;
    for (;;) {
        if (s.pos >= t.size()) return Token{Token::Kind::End, "", 0, s.name, s.line};
        char c = t[s.pos];
        if (c == '\n') {
            ++s.line;
            ++s.pos;
            s.lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++s.pos;
            continue;
        }
        // The newline is left for the branch above, so the line is still counted and lineStart
        // still set.
        if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '/') {
            while (s.pos < t.size() && t[s.pos] != '\n') ++s.pos;
            continue;
        }
        if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '*') {
            int startLine = s.line;
            s.pos += 2;
            while (s.pos + 1 < t.size() && !(t[s.pos] == '*' && t[s.pos + 1] == '/')) {
                if (t[s.pos] == '\n') ++s.line;
                ++s.pos;
            }
            // Reported at the line where the comment opened, not at the end of the file.
            if (s.pos + 1 >= t.size()) throw RcError(s.path, startLine, "comment not closed");
            s.pos += 2;
            continue;
        }
        if (c == '#' && s.lineStart) {
            ++s.pos;
            size_t sources = m_sources.size();
            Directive(s);
            // An include was opened: its tokens come first.
            if (m_sources.size() != sources) return Token{Token::Kind::End, "", 0, s.name, s.line};
            continue;
        }
        break;
    }
    s.lineStart = false;
    Token tok;
    tok.file = s.name;
    tok.line = s.line;
    char c = t[s.pos];
    // An L not followed by a quote is lexed as a name below.
    if (c == 'L' && s.pos + 1 < t.size() && t[s.pos + 1] == '"') {
        ++s.pos;  // a wide string is the same text here
        c = '"';
    }
    if (c == '"') {
        ++s.pos;
        tok.kind = Token::Kind::String;
        for (;;) {
            // A string cannot span lines; the error is reported at the line where the string
            // started.
            if (s.pos >= t.size() || t[s.pos] == '\n') throw RcError(s.path, tok.line, "string not closed");
            char ch = t[s.pos++];
            if (ch == '"') {
                // Two quotes in a row stand for one quote, so "a""b" gives a"b.
                if (s.pos < t.size() && t[s.pos] == '"') {
                    tok.text += '"';
                    ++s.pos;
                    continue;
                }
                break;
            }
            if (ch == '\\') {
                if (s.pos >= t.size()) throw RcError(s.path, tok.line, "string not closed");
                char e = t[s.pos++];
                switch (e) {
                    case 'n':
                        tok.text += '\n';
                        break;
                    case 't':
                        tok.text += '\t';
                        break;
                    case 'r':
                        tok.text += '\r';
                        break;
                    case '\\':
                        tok.text += '\\';
                        break;
                    case '"':
                        tok.text += '"';
                        break;
                    case '0':
                        tok.text += '\0';
                        break;
                    default:
                        throw RcError(s.path, tok.line, std::string("unknown escape \\") + e + " in a string");
                }
                continue;
            }
            tok.text += ch;
        }
        return tok;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t start = s.pos;
        int base = 10;
        // Only 0x or 0X switches the base; a leading 0 alone stays decimal, so 010 is ten.
        if (c == '0' && s.pos + 1 < t.size() && (t[s.pos + 1] == 'x' || t[s.pos + 1] == 'X')) {
            base = 16;
            s.pos += 2;
        }
        size_t digits = s.pos;
        // Numbers are 32 bits wide: the value is checked digit by digit, so
        // no longer number wraps into range.
        uint64_t value = 0;
        bool tooLarge = false;
        // In base 10 the loop stops at the first letter. "12ab" ends its digits at 'a', which then
        // fails the name check below as "bad number: 12a".
        while (s.pos < t.size() && std::isxdigit(static_cast<unsigned char>(t[s.pos])) &&
               (base == 16 || std::isdigit(static_cast<unsigned char>(t[s.pos])))) {
            const char d = t[s.pos++];
            const int digit = std::isdigit(static_cast<unsigned char>(d))
                                  ? d - '0'
                                  : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            // value is reset to 0 once it passes the limit, so later digits cannot overflow 64
            // bits. 4294967295 is accepted; 4294967296 is reported with its full text.
            if (value > MAX_NUMBER) {
                tooLarge = true;
                value = 0;
            }
        }
        // "0x" with no hex digit after it leaves pos where the digits begin.
        if (s.pos == digits) throw RcError(s.path, tok.line, "bad number");
        if (tooLarge) throw RcError(s.path, tok.line, "number too large: " + t.substr(start, s.pos - start));
        tok.kind = Token::Kind::Number;
        tok.number = static_cast<int64_t>(value);
        while (s.pos < t.size() && (t[s.pos] == 'L' || t[s.pos] == 'l' || t[s.pos] == 'U' || t[s.pos] == 'u')) ++s.pos;
        // The suffix letters skipped above are kept in text but not checked, so 1UL and 1LLU both
        // give 1.
        if (s.pos < t.size() && IsNameChar(t[s.pos]))
            throw RcError(s.path, tok.line, "bad number: " + t.substr(start, s.pos - start + 1));
        tok.text = t.substr(start, s.pos - start);
        return tok;
    }
    if (IsNameStart(c)) {
        size_t start = s.pos;
        while (s.pos < t.size() && IsNameChar(t[s.pos])) ++s.pos;
        tok.kind = Token::Kind::Name;
        tok.text = t.substr(start, s.pos - start);
        return tok;
    }
    // Any other character, '<' and '>' included, ends lexing with an error.
    static const std::string punct = ",|()+-{}~";
    if (punct.find(c) != std::string::npos) {
        ++s.pos;
        tok.kind = Token::Kind::Punct;
        tok.text = std::string(1, c);
        return tok;
    }
    throw RcError(s.path, tok.line, std::string("unexpected character '") + c + "'");
}

// The rest of the line after '#' is joined and lexed as its own source, so a directive never reads
// into the next line. The newline is left for LexOne, which then sets lineStart.
void RcTokenizer::Directive(Source& s) {
    // The directive's line, with backslash-newline continuations joined.
    int line = s.line;
    std::string text;
    while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
        // Each joined line is counted in s so later tokens keep their lines, while every error of
        // the directive is reported at its first line.
        if (s.text[s.pos] == '\\' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '\n') {
            s.pos += 2;
            ++s.line;
            text += ' ';
            continue;
        }
        text += s.text[s.pos++];
    }
    Source sub;
    sub.path = s.path;
    sub.name = s.name;
    sub.text = text;
    sub.line = line;
    // With lineStart false, a '#' inside the directive's text is not read as another directive; it
    // fails as an unexpected character.
    sub.lineStart = false;
    Token name = LexOne(sub);
    if (name.kind != Token::Kind::Name) throw RcError(s.path, line, "bad preprocessor directive");
    if (name.text == "include") {
        // The file name is taken from the raw text rather than lexed, because '<' and '>' are not
        // tokens and a path need not be one.
        size_t p = sub.pos;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || (text[p] != '"' && text[p] != '<'))
            throw RcError(s.path, line, "#include expects \"file\" or <file>");
        char close = text[p] == '"' ? '"' : '>';
        size_t end = text.find(close, p + 1);
        if (end == std::string::npos) throw RcError(s.path, line, "#include: file name not closed");
        std::string file = ResolveInclude(text.substr(p + 1, end - p - 1), s, close == '>');
        Open(file);
        return;
    }
    if (name.text == "define") {
        Token macro = LexOne(sub);
        if (macro.kind != Token::Kind::Name) throw RcError(s.path, line, "#define expects a name");
        // Only a '(' right after the name marks parameters. "#define A(x)" is refused, while
        // "#define A (1)" defines A as the three tokens (, 1 and ).
        if (sub.pos < sub.text.size() && sub.text[sub.pos] == '(')
            throw RcError(s.path, line, "macros with parameters are not supported");
        std::vector<Token> body;
        // The body is kept unexpanded, so names in it are looked up when the macro is used, not
        // when it is defined. An empty body is allowed, and a later #define of the same name
        // replaces the earlier one.
        for (Token t = LexOne(sub); t.kind != Token::Kind::End; t = LexOne(sub)) body.push_back(t);
        m_macros[macro.text] = body;
        return;
    }
    if (name.text == "pragma") {
        // "once" (a header read twice defines the same names again, which is
        // harmless) and the script's code page (scripts are read as UTF-8).
        Token what = LexOne(sub);
        if (what.kind == Token::Kind::Name && (what.text == "once" || what.text == "code_page")) return;
        throw RcError(s.path, line, "unsupported #pragma '" + what.text + "'");
    }
    throw RcError(s.path, line, "unsupported preprocessor directive '#" + name.text + "'");
}

// Each body token is expanded in turn until it is not a macro name. With "#define A B" and
// "#define B 1", a use of A counts three steps (A, B and 1) and gives one token. "#define A A"
// never reaches a token and stops at depth 33.
void RcTokenizer::Expand(const Token& name, const Token& use, std::vector<Token>& out, int depth) {
    if (depth > 32) throw RcError(use.File(), use.line, "macro expansion too deep at '" + name.text + "'");
    // Every step counts, a macro used as well as a token given: macros that
    // give nothing are work too.
    if (++m_expanded > MAX_EXPANDED)
        throw RcError(use.File(), use.line,
                      "macro expansions exceed " + std::to_string(MAX_EXPANDED) + " tokens and macro uses in all");
    // Numbers, strings and punctuation are never looked up, so a predefined value cannot expand
    // again.
    const auto it = name.kind == Token::Kind::Name ? m_macros.find(name.text) : m_macros.end();
    if (it == m_macros.end()) {
        // out is m_pending, which is empty when Next starts a use, so this check bounds the tokens
        // of one use.
        if (out.size() >= MAX_EXPANSION)
            throw RcError(use.File(), use.line,
                          "macro '" + use.text + "' expands to more than " + std::to_string(MAX_EXPANSION) + " tokens");
        // Counted before the copy is made.
        if (name.text.size() > MAX_EXPANDED_BYTES - m_expandedBytes)
            throw RcError(use.File(), use.line,
                          "macro '" + use.text + "' takes macro expansions past " +
                              files::SizeText(MAX_EXPANDED_BYTES) + " of text in all");
        // The check above compares against what is left rather than adding, so this sum cannot
        // pass the limit or wrap.
        m_expandedBytes += name.text.size();
        // What a macro gives is where the script used it.
        out.push_back(name);
        out.back().file = use.file;
        out.back().line = use.line;
        return;
    }
    for (const Token& t : it->second) Expand(t, use, out, depth + 1);
}

// Gives End with no file once every source is finished. A source is popped only when its own text
// is used up.
Token RcTokenizer::Raw() {
    while (!m_sources.empty()) {
        Source& s = *m_sources.back();
        Token t = LexOne(s);
        if (t.kind != Token::Kind::End) return t;
        // LexOne may have opened an include on the way: only pop a finished source.
        if (&s == m_sources.back().get()) m_sources.pop_back();
    }
    return Token{};
}

// A name that is a macro is expanded whole into m_pending, and its tokens are handed out one at a
// time. They are not looked up again, since Expand already did that. A macro that expands to
// nothing makes the loop read the next raw token.
Token RcTokenizer::Next() {
    if (m_hasPeek) {
        m_hasPeek = false;
        return m_peek;
    }
    while (m_pending.empty()) {
        Token t = Raw();
        // At the end of input, End carries the place of the last token handed out, so an error
        // about a missing token points into the script.
        if (t.kind == Token::Kind::End) return Token{Token::Kind::End, "", 0, m_last.file, m_last.line};
        if (t.kind != Token::Kind::Name || m_macros.count(t.text) == 0) return m_last = t;
        // Expanded in place: no second copy of what a use gives.
        Expand(t, t, m_pending, 0);
        // Reversed so that pop_back hands out the first token given.
        std::reverse(m_pending.begin(), m_pending.end());
    }
    Token t = m_pending.back();
    m_pending.pop_back();
    m_last = t;
    return t;
}

// The reference is to a member, which the next Peek after a Next overwrites. A peeked token is
// what the following Next returns.
const Token& RcTokenizer::Peek() {
    if (!m_hasPeek) {
        m_peek = Next();
        m_hasPeek = true;
    }
    return m_peek;
}

}  // namespace platform::ui::rc
