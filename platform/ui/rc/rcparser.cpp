// SPDX-License-Identifier: MIT
// The statements of a resource script that the program's resources use:
// LANGUAGE, STRINGTABLE, ICON, DIALOG/DIALOGEX with their controls, VERSIONINFO.
#include <algorithm>
#include <set>

#include "platform/files/regularfile.h"
#include "platform/ui/rc/rcscript.h"
#include "platform/ui/rc/rctokenizer.h"
#include "platform/ui/uidefs.h"

namespace platform::ui::rc {
namespace {

// Cap on one icon file. The room of each read is the smaller of this and what is left of
// MAX_ICON_BYTES.
constexpr size_t MAX_ICON_FILE = 16u << 20;
// The icons of one script together: each is read whole and kept.
constexpr size_t MAX_ICON_BYTES = 32u << 20;
// Bounds the recursion of Primary and Expr through parentheses and unary operators; binary
// operators loop and do not count.
constexpr int MAX_NESTING = 256;
// The longest text (in bytes) and list (in entries) of a version block.
const std::string VERSION_LIMIT = std::to_string(VERSION_BLOCK_MAX);

using Kind = Token::Kind;

// Text for error messages: names and punctuation are quoted alike, strings in double quotes.
std::string Describe(const Token& t) {
    switch (t.kind) {
        case Kind::End:
            return "the end of the file";
        case Kind::Number:
            return "number " + t.text;
        case Kind::String:
            return "string \"" + t.text + "\"";
        case Kind::Name:
            return "'" + t.text + "'";
        case Kind::Punct:
            return "'" + t.text + "'";
    }
    return "?";
}

// A style value: bits to set and bits that NOT clears.
struct Style {
    // Bits the expression turns on.
    int64_t set = 0;
    // Bits named under NOT; StyleValue removes them from the base style.
    int64_t clear = 0;
};

// Recursive-descent reader over the tokenizer with one token of lookahead through Peek. Every
// error throws RcError through Fail, so the first fault ends the whole read.
class Parser {
public:
    Parser(const std::string& path, const std::vector<std::string>& includeDirs) : m_tok(includeDirs) {
        m_script.path = path;
        m_tok.Open(path);
    }

    // After all statements, files the tokenizer opened are appended after those already recorded
    // (icon files), skipping any path already listed, so each file appears once.
    RcScript Run() {
        while (m_tok.Peek().kind != Kind::End) Statement();
        std::set<std::string> files;
        for (const RcFile& f : m_script.files) files.insert(f.path);
        for (const RcFile& f : m_tok.Files())
            if (files.insert(f.path).second) m_script.files.push_back(f);
        return std::move(m_script);
    }

private:
    // Reports the token's own file and line, which may be an included file.
    [[noreturn]] void Fail(const Token& at, const std::string& message) { throw RcError(at.File(), at.line, message); }

    bool IsName(const Token& t, const char* name) const { return t.kind == Kind::Name && t.text == name; }
    bool IsPunct(const Token& t, const char* p) const { return t.kind == Kind::Punct && t.text == p; }

    // Consumes the token before checking it; on a mismatch Fail throws anyway.
    void Expect(const char* punct) {
        Token t = m_tok.Next();
        if (!IsPunct(t, punct)) Fail(t, std::string("expected '") + punct + "', found " + Describe(t));
    }
    bool Accept(const char* punct) {
        if (IsPunct(m_tok.Peek(), punct)) {
            m_tok.Next();
            return true;
        }
        return false;
    }
    // BEGIN and { are interchangeable, as are END and } in AtEnd, so mixed pairs such as BEGIN ...
    // } are accepted.
    void Begin() {
        Token t = m_tok.Next();
        if (!IsName(t, "BEGIN") && !IsPunct(t, "{")) Fail(t, "expected BEGIN, found " + Describe(t));
    }
    // Every block loop calls this first, so a file that ends inside a block fails here instead of
    // looping at the end token.
    bool AtEnd() {
        const Token& t = m_tok.Peek();
        if (t.kind == Kind::End) Fail(t, "BEGIN without END");
        return IsName(t, "END") || IsPunct(t, "}");
    }
    // Only called after AtEnd returned true, so the token is END or } and needs no check.
    void End() { m_tok.Next(); }

    std::string String(const char* what) {
        Token t = m_tok.Next();
        if (t.kind != Kind::String) Fail(t, std::string("expected ") + what + " (a string), found " + Describe(t));
        return t.text;
    }

    // An operator or parenthesis of an expression inside as many others as
    // the stack allows for certain.
    class Nested {
    public:
        // Holds a reference to the parser's counter. It adds one on entry and subtracts one on
        // leaving the scope, so the count equals the depth of the enclosing operators.
        Nested(Parser& p, const Token& at) : m_depth(p.m_nesting) {
            if (++m_depth > MAX_NESTING)
                p.Fail(at, "expression nested too deeply (more than " + std::to_string(MAX_NESTING) + " levels)");
        }
        ~Nested() { --m_depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        int& m_depth;
    };

    // primary := number | '(' expr ')' | '-' primary | '~' primary
    Style Primary(bool allowNot) {
        // primary := number | '(' expr ')' | '-' primary | '~' primary | NOT primary, the last
        // only when allowNot holds.
        Token t = m_tok.Next();
        if (t.kind == Kind::Number) return {t.number, 0};
        // Parentheses pass allowNot on, so (NOT WS_BORDER) still works inside a style.
        if (IsPunct(t, "(")) {
            Nested nested(*this, t);
            Style s = Expr(allowNot);
            Expect(")");
            return s;
        }
        if (IsPunct(t, "-")) {
            Nested nested(*this, t);
            // Negation is 0 - x through Checked, which fails only for the most negative 64-bit
            // value. The operand is read with NOT disallowed.
            return {Checked(t, 0, Primary(false).set, false), 0};
        }
        if (IsPunct(t, "~")) {
            Nested nested(*this, t);
            // The complement is cut to 32 bits, so ~0 gives 0xFFFFFFFF rather than -1.
            return {~Primary(false).set & 0xFFFFFFFF, 0};
        }
        if (IsName(t, "NOT")) {
            if (!allowNot) Fail(t, "NOT is allowed in styles only");
            Nested nested(*this, t);
            Style s = Primary(false);
            // NOT x gives nothing to set and x to clear, for instance {0, 0x20} for NOT 0x20.
            return {0, s.set};
        }
        // A name reaches here only when the tokenizer had no value for it.
        if (t.kind == Kind::Name) Fail(t, "'" + t.text + "' is not defined");
        Fail(t, "expected a number, found " + Describe(t));
    }

    // Operators are applied strictly left to right with no precedence: 1 | 2 + 3 is (1 | 2) + 3 =
    // 6, while 2 + 3 | 1 is 5 | 1 = 5.
    Style Expr(bool allowNot) {
        Style s = Primary(allowNot);
        for (;;) {
            bool plus = IsPunct(m_tok.Peek(), "+");
            bool minus = IsPunct(m_tok.Peek(), "-");
            if (!IsPunct(m_tok.Peek(), "|") && !plus && !minus) return s;
            Token op = m_tok.Next();
            Style r = Primary(allowNot);
            if (plus || minus) {
                // Sums and differences are allowed only between values with no NOT part.
                if (r.clear != 0 || s.clear != 0) Fail(m_tok.Peek(), "NOT cannot be added");
                s.set = Checked(op, s.set, r.set, plus);
            } else {
                // A later NOT cancels earlier set bits and a later set bit cancels an earlier NOT.
                // 0x10 | NOT 0x20 gives set 0x10, clear 0x20, while NOT 0x20 | 0x20 gives set
                // 0x20, clear 0.
                s.set = (s.set & ~r.clear) | r.set;
                s.clear = (s.clear | r.clear) & ~r.set;
            }
        }
    }

    // a + b or a - b, where a long enough sum would leave 64 bits.
    int64_t Checked(const Token& at, int64_t a, int64_t b, bool plus) {
        int64_t r = 0;
        // The GCC and Clang overflow builtins store the wrapped result and return true on
        // overflow, which Fail turns into an error.
        if (plus ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r))
            Fail(at, "expression value too large");
        return r;
    }

    // Reads a whole expression with NOT refused and checks the value against the inclusive range;
    // the error points at the expression's first token.
    int64_t Number(const char* what, int64_t low, int64_t high) {
        Token at = m_tok.Peek();
        Style s = Expr(false);
        if (s.set < low || s.set > high)
            Fail(at, std::string(what) + " " + std::to_string(s.set) + " is out of range (" + std::to_string(low) +
                         " to " + std::to_string(high) + ")");
        return s.set;
    }
    int Coordinate(const char* what) { return static_cast<int>(Number(what, -32768, 32767)); }
    // -1 is allowed as well as 0 to 65535.
    int Id(const char* what) { return static_cast<int>(Number(what, -1, 65535)); }
    // The base is kept except for the NOT bits, then the set bits are added: base 0x30 with 0x10 |
    // NOT 0x20 gives (0x30 & ~0x20) | 0x10 = 0x10.
    uint32_t StyleValue(uint32_t base) {
        Style s = Expr(true);
        return static_cast<uint32_t>((base & ~s.clear) | s.set);
    }

    // A statement is LANGUAGE, STRINGTABLE, or a numeric id followed by a resource type. LANGUAGE
    // values are range-checked and then dropped.
    void Statement() {
        Token first = m_tok.Peek();
        if (IsName(first, "LANGUAGE")) {
            m_tok.Next();
            Number("language", 0, 0x3FF);
            Expect(",");
            Number("sublanguage", 0, 0x3F);
            return;
        }
        if (IsName(first, "STRINGTABLE")) {
            m_tok.Next();
            StringTable();
            return;
        }
        if (first.kind == Kind::String) Fail(first, "named resources are not supported; give the resource a number");
        if (first.kind == Kind::Name) {
            // Defined names were replaced by their values: this one is undefined.
            m_tok.Next();
            const Token& type = m_tok.Peek();
            if (IsName(type, "ICON") || IsName(type, "DIALOG") || IsName(type, "DIALOGEX") ||
                IsName(type, "VERSIONINFO"))
                Fail(first, "'" + first.text + "' is not defined (named resources are not supported)");
            Fail(first, "unknown statement " + Describe(first));
        }
        // A resource begins with its numeric id, so any other leading token has already failed
        // above.
        int id = Id("resource id");
        Token type = m_tok.Next();
        if (IsName(type, "ICON")) return Icon(id, type);
        if (IsName(type, "DIALOGEX") || IsName(type, "DIALOG")) return Dialog(id, type);
        // The id read before VERSIONINFO is range-checked but not kept.
        if (IsName(type, "VERSIONINFO")) return VersionInfo(type);
        Fail(type, "unsupported resource type " + Describe(type));
    }

    // The comma between id and text is optional. Ids are unique across every STRINGTABLE of the
    // script, because the set lives in the parser; a duplicate is reported at its id.
    void StringTable() {
        Begin();
        while (!AtEnd()) {
            Token at = m_tok.Peek();
            int id = Id("string id");
            Accept(",");
            std::string text = String("the string's text");
            if (!m_stringIds.insert(id).second) Fail(at, "string " + std::to_string(id) + " is defined twice");
            m_script.strings.push_back({id, text});
        }
        End();
    }

    // The file name is resolved against the folder of the main script, or "." when that path has
    // no slash; a name starting with / is used as it is.
    void Icon(int id, const Token& at) {
        std::string file = String("the icon's file name");
        std::replace(file.begin(), file.end(), '\\', '/');  // scripts write Windows paths
        if (file.find('\0') != std::string::npos) Fail(at, "the icon's file name holds a NUL character");
        if (m_iconIds.count(id) != 0) Fail(at, "icon " + std::to_string(id) + " is defined twice");
        std::string folder = m_script.path.find('/') == std::string::npos
                                 ? std::string(".")
                                 : m_script.path.substr(0, m_script.path.rfind('/'));
        std::string path = !file.empty() && file[0] == '/' ? file : folder + "/" + file;
        std::string content, reason;
        // Each read may take at most what is left of the total. After 20 MiB of icons the room is
        // 12 MiB, so a 13 MiB file is TooLarge with room below 16 MiB, and gets the total-size
        // message instead of the plain read error.
        const size_t room = std::min(MAX_ICON_FILE, MAX_ICON_BYTES - m_iconBytes);
        const files::FileRead read = files::ReadRegularFile(path, {room, true}, content, reason);
        if (read == files::FileRead::TooLarge && room < MAX_ICON_FILE)
            Fail(at, "icon files come to more than " + files::SizeText(MAX_ICON_BYTES) + " in all");
        if (read != files::FileRead::Read)
            Fail(at, "cannot read icon file \"" + file + "\"" + (reason.empty() ? "" : " (" + reason + ")"));
        // Cannot pass MAX_ICON_BYTES, since no read returns more than its room.
        m_iconBytes += content.size();
        std::vector<uint8_t> bytes(content.begin(), content.end());
        // An icon directory: reserved 0, type 1, at least one image inside the file.
        bool ok = bytes.size() >= 22 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0 &&
                  (bytes[4] | bytes[5]) != 0;
        // Checks the first directory entry (the 16 bytes after the 6-byte header): its image must
        // lie inside the file. offset is tested first so that bytes.size() - offset cannot wrap.
        if (ok) {
            uint64_t size = bytes[14] | (bytes[15] << 8) | (bytes[16] << 16) | (static_cast<uint64_t>(bytes[17]) << 24);
            uint64_t offset =
                bytes[18] | (bytes[19] << 8) | (bytes[20] << 16) | (static_cast<uint64_t>(bytes[21]) << 24);
            ok = offset <= bytes.size() && size <= bytes.size() - offset;
        }
        if (!ok) Fail(at, "\"" + file + "\" is not an icon file");
        m_script.icons.push_back({id, path, std::move(bytes)});
        m_iconIds.insert(id);
        // The icon file is recorded with the place of the ICON statement, so it appears among the
        // script's files.
        m_script.files.push_back({path, at.File(), at.line});
    }

    // DIALOG and DIALOGEX are read alike. A repeated id fails before any of the dialog is parsed.
    void Dialog(int id, const Token& at) {
        if (!m_dialogIds.insert(id).second) Fail(at, "dialog " + std::to_string(id) + " is defined twice");
        RcDialog d;
        d.id = id;
        d.x = Coordinate("x");
        Expect(",");
        d.y = Coordinate("y");
        Expect(",");
        d.cx = Coordinate("width");
        Expect(",");
        d.cy = Coordinate("height");
        // An optional help id is range-checked and dropped.
        if (Accept(",")) Number("help id", 0, 0xFFFFFFFF);
        // Default style only: STYLE replaces it whole, since StyleValue gets base 0 there.
        d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        bool font = false;
        for (;;) {
            Token t = m_tok.Peek();
            if (IsName(t, "BEGIN") || IsPunct(t, "{")) break;
            m_tok.Next();
            if (IsName(t, "STYLE")) {
                d.style = StyleValue(0);
            } else if (IsName(t, "CAPTION")) {
                d.caption = String("the caption");
            } else if (IsName(t, "FONT")) {
                d.fontSize = static_cast<int>(Number("font size", 1, 72));
                Expect(",");
                d.fontName = String("the font name");
                // Weight, italic and character set: accepted, not used.
                for (int i = 0; i < 3 && Accept(","); ++i) Number("font attribute", 0, 0xFFFF);
                font = true;
            } else if (IsName(t, "LANGUAGE")) {
                Number("language", 0, 0x3FF);
                Expect(",");
                Number("sublanguage", 0, 0x3F);
            } else {
                Fail(t, "unsupported dialog option " + Describe(t));
            }
        }
        // Added after all options, so a STYLE that follows FONT cannot lose the bit.
        if (font) d.style |= DS_SETFONT;
        Begin();
        while (!AtEnd()) d.controls.push_back(Control());
        End();
        m_script.dialogs.push_back(std::move(d));
    }

    // x, y, cx, cy
    void Rect(RcControl& c) {
        c.x = Coordinate("x");
        Expect(",");
        c.y = Coordinate("y");
        Expect(",");
        c.cx = Coordinate("width");
        Expect(",");
        c.cy = Coordinate("height");
    }

    // The base is the control's default style, so NOT can clear defaults: PUSHBUTTON with NOT
    // WS_TABSTOP drops the tab stop. A further comma would start an extended style, which is
    // refused.
    void OptionalStyle(RcControl& c) {
        if (Accept(",")) c.style = StyleValue(c.style);
        if (IsPunct(m_tok.Peek(), ",")) Fail(m_tok.Peek(), "extended styles are not supported");
    }

    // Each branch reads its control's own argument order, then sets kind and default style. The
    // default style is applied after the rectangle so that OptionalStyle can modify it.
    RcControl Control() {
        Token t = m_tok.Next();
        if (t.kind != Kind::Name) Fail(t, "expected a control, found " + Describe(t));
        RcControl c;
        const uint32_t child = WS_CHILD | WS_VISIBLE;
        const std::string& k = t.text;
        if (k == "LTEXT" || k == "CTEXT" || k == "RTEXT" || k == "GROUPBOX" || k == "PUSHBUTTON" ||
            k == "DEFPUSHBUTTON" || k == "AUTOCHECKBOX") {
            c.text = String("the control's text");
            Expect(",");
            c.id = Id("control id");
            Expect(",");
            Rect(c);
            // Only one of these tests matches, since k is exactly one of the keywords above.
            if (k == "LTEXT") c = Kinded(c, ControlKind::Label, child | WS_GROUP | SS_LEFT);
            if (k == "CTEXT") c = Kinded(c, ControlKind::Label, child | WS_GROUP | SS_CENTER);
            if (k == "RTEXT") c = Kinded(c, ControlKind::Label, child | WS_GROUP | SS_RIGHT);
            if (k == "GROUPBOX") c = Kinded(c, ControlKind::GroupBox, child | BS_GROUPBOX);
            if (k == "PUSHBUTTON") c = Kinded(c, ControlKind::PushButton, child | WS_TABSTOP | BS_PUSHBUTTON);
            if (k == "DEFPUSHBUTTON") c = Kinded(c, ControlKind::PushButton, child | WS_TABSTOP | BS_DEFPUSHBUTTON);
            if (k == "AUTOCHECKBOX") c = Kinded(c, ControlKind::CheckBox, child | WS_TABSTOP | BS_AUTOCHECKBOX);
            OptionalStyle(c);
            return c;
        }
        if (k == "EDITTEXT" || k == "COMBOBOX") {
            c.id = Id("control id");
            Expect(",");
            Rect(c);
            if (k == "EDITTEXT") c = Kinded(c, ControlKind::Edit, child | WS_TABSTOP | WS_BORDER | ES_LEFT);
            if (k == "COMBOBOX") c = Kinded(c, ControlKind::ComboBox, child | WS_TABSTOP | CBS_SIMPLE);
            OptionalStyle(c);
            return c;
        }
        // The image is either a number, checked later against the icons defined so far, or an
        // empty string, which leaves iconId unset. Width and height may be left out together.
        if (k == "ICON") {
            Token image = m_tok.Peek();
            if (image.kind == Kind::String) {
                c.text = String("the icon");
                if (!c.text.empty()) Fail(image, "name the icon by its number");
            } else {
                c.iconId = Id("icon id");
            }
            Expect(",");
            c.id = Id("control id");
            Expect(",");
            c.x = Coordinate("x");
            Expect(",");
            c.y = Coordinate("y");
            if (Accept(",")) {
                c.cx = Coordinate("width");
                Expect(",");
                c.cy = Coordinate("height");
            }
            c = Kinded(c, ControlKind::Icon, child | SS_ICON);
            OptionalStyle(c);
            CheckIcon(c, image);
            return c;
        }
        // Argument order: text or icon number, id, class name, style, rectangle. The style is read
        // against WS_CHILD | WS_VISIBLE before the rectangle, and the kind follows from the class
        // and that style.
        if (k == "CONTROL") {
            Token text = m_tok.Peek();
            if (text.kind == Kind::String) {
                c.text = String("the control's text");
            } else {
                c.iconId = Id("icon id");
            }
            Expect(",");
            c.id = Id("control id");
            Expect(",");
            Token cls = m_tok.Peek();
            std::string className = String("the control's class");
            Expect(",");
            c.style = StyleValue(child);
            Expect(",");
            Rect(c);
            if (IsPunct(m_tok.Peek(), ",")) Fail(m_tok.Peek(), "extended styles are not supported");
            c.kind = KindOfClass(className, c.style, cls);
            if (c.kind == ControlKind::Icon) CheckIcon(c, text);
            return c;
        }
        Fail(t, "unsupported control " + Describe(t));
    }

    // An icon id of 0 is not checked. Any other id must belong to an ICON statement placed earlier
    // in the script, because m_iconIds only holds those read so far.
    void CheckIcon(const RcControl& c, const Token& at) {
        if (c.iconId == 0) return;
        if (m_iconIds.count(c.iconId) == 0)
            Fail(at, "icon " + std::to_string(c.iconId) + " is not defined before its use");
    }

    // Replaces kind and style, keeping text, id, rectangle and icon id.
    static RcControl Kinded(RcControl c, ControlKind kind, uint32_t style) {
        c.kind = kind;
        c.style = style;
        return c;
    }

    ControlKind KindOfClass(const std::string& name, uint32_t style, const Token& at) {
        // Class names match without regard to case, so "BUTTON" and "button" both count as Button.
        auto is = [&](const char* n) {
            return name.size() == std::string_view(n).size() &&
                   std::equal(name.begin(), name.end(), n, [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        };
        if (is("Button")) {
            // Only the button type bits decide the kind; any other bits in the style are ignored
            // here.
            switch (style & BS_TYPEMASK) {
                case BS_PUSHBUTTON:
                case BS_DEFPUSHBUTTON:
                    return ControlKind::PushButton;
                case BS_AUTOCHECKBOX:
                    return ControlKind::CheckBox;
                case BS_GROUPBOX:
                    return ControlKind::GroupBox;
                default:
                    Fail(at, "unsupported button style " + std::to_string(style & BS_TYPEMASK));
            }
        }
        if (is("Static")) {
            uint32_t type = style & SS_TYPEMASK;
            if (type == SS_ICON) return ControlKind::Icon;
            if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) return ControlKind::Label;
            Fail(at, "unsupported static style " + std::to_string(type));
        }
        if (is("Edit")) return ControlKind::Edit;
        if (is("ComboBox")) return ControlKind::ComboBox;
        if (is("SysIPAddress32")) return ControlKind::IpAddress;
        if (is("msctls_progress32")) return ControlKind::Progress;
        Fail(at, "unsupported control class \"" + name + "\"");
    }

    // Four 16-bit parts packed two per word: 1,2,3,4 gives ms 0x00010002 and ls 0x00030004.
    void Version(uint32_t& ms, uint32_t& ls) {
        int64_t p[4];
        for (int i = 0; i < 4; ++i) {
            if (i != 0) Expect(",");
            p[i] = Number("version part", 0, 0xFFFF);
        }
        ms = static_cast<uint32_t>(p[0] << 16 | p[1]);
        ls = static_cast<uint32_t>(p[2] << 16 | p[3]);
    }

    // At most one per script. Fixed statements come before BEGIN, in any order, and a repeated one
    // overwrites the earlier value. StringFileInfo and VarFileInfo may each appear more than once;
    // their tables and translations accumulate under the same limits.
    void VersionInfo(const Token& at) {
        if (m_script.version) Fail(at, "a second VERSIONINFO");
        VersionData v;
        for (;;) {
            Token t = m_tok.Peek();
            if (IsName(t, "BEGIN") || IsPunct(t, "{")) break;
            m_tok.Next();
            // The statement's own keyword names the value in a range error.
            auto u32 = [&] { return static_cast<uint32_t>(Number(t.text.c_str(), 0, 0xFFFFFFFF)); };
            if (IsName(t, "FILEVERSION"))
                Version(v.fixed.fileVersionMS, v.fixed.fileVersionLS);
            else if (IsName(t, "PRODUCTVERSION"))
                Version(v.fixed.productVersionMS, v.fixed.productVersionLS);
            else if (IsName(t, "FILEFLAGSMASK"))
                v.fixed.fileFlagsMask = u32();
            else if (IsName(t, "FILEFLAGS"))
                v.fixed.fileFlags = u32();
            else if (IsName(t, "FILEOS"))
                v.fixed.fileOS = u32();
            else if (IsName(t, "FILETYPE"))
                v.fixed.fileType = u32();
            else if (IsName(t, "FILESUBTYPE"))
                v.fixed.fileSubtype = u32();
            else
                Fail(t, "unsupported VERSIONINFO statement " + Describe(t));
        }
        Begin();
        while (!AtEnd()) {
            Token t = m_tok.Next();
            if (!IsName(t, "BLOCK")) Fail(t, "expected BLOCK, found " + Describe(t));
            std::string name = String("the block's name");
            // Block names are compared exactly, case included.
            if (name == "StringFileInfo") {
                StringFileInfo(v);
            } else if (name == "VarFileInfo") {
                VarFileInfo(v);
            } else {
                Fail(t, "unknown version block \"" + name + "\"");
            }
        }
        End();
        m_script.version = std::move(v);
    }

    void StringFileInfo(VersionData& v) {
        Begin();
        while (!AtEnd()) {
            Token t = m_tok.Next();
            if (!IsName(t, "BLOCK")) Fail(t, "expected BLOCK, found " + Describe(t));
            // Counted before the new table is added, so at most VERSION_BLOCK_MAX tables are kept.
            if (v.tables.size() == VERSION_BLOCK_MAX) Fail(t, "more than " + VERSION_LIMIT + " string tables");
            VersionStringTable table;
            table.block = String("the language and code page");
            // Exactly eight characters, each a hex digit in either case.
            if (table.block.size() != 8 || table.block.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                Fail(t, "\"" + table.block + "\" is not eight hex digits of language and code page");
            Begin();
            // Value names need only be unique within one table.
            std::set<std::string> names;
            while (!AtEnd()) {
                Token vt = m_tok.Next();
                if (!IsName(vt, "VALUE")) Fail(vt, "expected VALUE, found " + Describe(vt));
                VersionString s;
                s.name = String("the value's name");
                Expect(",");
                s.value = String("the value");
                while (!s.value.empty() && s.value.back() == '\0') s.value.pop_back();
                if (s.name.size() > VERSION_BLOCK_MAX || s.value.size() > VERSION_BLOCK_MAX)
                    Fail(vt, "a value or its name is longer than " + VERSION_LIMIT + " bytes");
                if (!names.insert(s.name).second) Fail(vt, "value \"" + s.name + "\" given twice");
                if (table.values.size() == VERSION_BLOCK_MAX)
                    Fail(vt, "more than " + VERSION_LIMIT + " values in block \"" + table.block + "\"");
                table.values.push_back(std::move(s));
            }
            End();
            v.tables.push_back(std::move(table));
        }
        End();
    }

    void VarFileInfo(VersionData& v) {
        Begin();
        while (!AtEnd()) {
            Token t = m_tok.Next();
            if (!IsName(t, "VALUE")) Fail(t, "expected VALUE, found " + Describe(t));
            std::string name = String("the value's name");
            if (name != "Translation") Fail(t, "unknown VarFileInfo value \"" + name + "\"");
            // Translation takes one or more language and code-page pairs, each introduced by a
            // comma, and the loop runs while another comma follows.
            do {
                Expect(",");
                if (v.translations.size() == VERSION_BLOCK_MAX)
                    Fail(m_tok.Peek(), "more than " + VERSION_LIMIT + " translations");
                VersionTranslation tr;
                tr.language = static_cast<uint16_t>(Number("language", 0, 0xFFFF));
                Expect(",");
                tr.codePage = static_cast<uint16_t>(Number("code page", 0, 0xFFFF));
                v.translations.push_back(tr);
            } while (IsPunct(m_tok.Peek(), ","));
        }
        End();
    }

    // Tokenizer supplying every token; it also records the files it opens.
    RcTokenizer m_tok;
    RcScript m_script;
    // Changed only through Nested.
    int m_nesting = 0;  // operators and parentheses open in the expression read
    // The ids given so far, so that a second one is found without a walk.
    std::set<int> m_stringIds, m_dialogIds, m_iconIds;
    // Bytes of icon files read so far; it sets the room left for the next read.
    size_t m_iconBytes = 0;  // of the icon files read so far
};

}  // namespace

// Opens the script in the constructor and parses it to the end; any fault surfaces as the RcError
// thrown by Fail.
RcScript ReadScript(const std::string& path, const std::vector<std::string>& includeDirs) {
    Parser p(path, includeDirs);
    return p.Run();
}

}  // namespace platform::ui::rc
