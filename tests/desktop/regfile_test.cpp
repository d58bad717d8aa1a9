// SPDX-License-Identifier: MIT
#include "platform/profile/regfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::profile;
using platform::registry::KeyRecord;
using platform::registry::ValueRecord;
using platform::registry::ValueType;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the bytes of s with one zero byte appended, the form a quoted text takes as a String
// value in these trees, so "v" becomes {'v', 0} and "" becomes {0}.
Bytes Str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A tree with one value of every form the writer has.
std::vector<KeyRecord> SampleTree() {
    Bytes blob;
    // Each byte is i*9 kept to its low eight bits, so the 30 bytes run 00, 09, 12 and wrap at i=29
    // to 261-256=5, the 05 that ends the hex list below.
    for (int i = 0; i < 30; ++i) blob.push_back(static_cast<uint8_t>(i * 9));
    // The key "" is the root itself and is written as [HKEY_CURRENT_USER], and the value named ""
    // is written as @; the name holding a double quote and the path holding backslashes check
    // escaping in both names and data.
    return {
        {"", {}},
        {"Software", {}},
        {"Software\\Manufacturer\\Zelvane\\Override",
         {
             {"", ValueType::String, Str("default")},
             {"apnName\"Edit", ValueType::String, Str("C:\\dir \"quoted\"")},
             {"authPrefCombo", ValueType::Dword, {0x02, 0x00, 0x01, 0xA0}},
             {"empty", ValueType::String, Str("")},
             {"multi", ValueType::String, Str("one\ntwo")},
             {"passwordEdit", ValueType::Binary, blob},
             {"raw", static_cast<ValueType>(7), {0x61, 0x00, 0x00}},
             {"shortDword", ValueType::Dword, {0x01}},
             {"noBytes", ValueType::Binary, {}},
         }},
    };
}

// The exact text FormatRegFile must give for SampleTree: the dword bytes 02 00 01 A0 read
// little-endian as a0010002, and the text with a line break goes out as hex(1) bytes with its zero
// byte. The 1-byte dword goes out as hex(4), the empty binary as a bare hex:, and the 30-byte
// binary breaks after its 19th byte with a trailing backslash and a two-space indent.
const char* const SAMPLE_TEXT =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Override]\n"
    "@=\"default\"\n"
    "\"apnName\\\"Edit\"=\"C:\\\\dir \\\"quoted\\\"\"\n"
    "\"authPrefCombo\"=dword:a0010002\n"
    "\"empty\"=\"\"\n"
    "\"multi\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"
    "\"passwordEdit\"=hex:00,09,12,1b,24,2d,36,3f,48,51,5a,63,6c,75,7e,87,90,99,a2,\\\n"
    "  ab,b4,bd,c6,cf,d8,e1,ea,f3,fc,05\n"
    "\"raw\"=hex(7):61,00,00\n"
    "\"shortDword\"=hex(4):01\n"
    "\"noBytes\"=hex:\n"
    "\n";

// Checks the writer byte for byte, then checks that reading its own output gives back an equal
// tree, so the type 7 value and the short dword come back unchanged.
TEST(RegFileFormat, WritesEveryValueFormAndReadsItBack) {
    std::string text, error;
    ASSERT_TRUE(FormatRegFile(SampleTree(), text, error)) << error;
    EXPECT_EQ(text, SAMPLE_TEXT);

    std::vector<KeyRecord> keys;
    RegFileError parseError;
    ASSERT_TRUE(ParseRegFile(text, keys, parseError)) << parseError.line << ": " << parseError.message;
    EXPECT_EQ(keys, SampleTree());
}

// The text has a UTF-8 byte order mark, CRLF line ends, a ';' comment, a lowercase root name and
// spaces after ']' and around '='. It also has a dword with only two hex digits and a hex list
// with a space and a continued line.
TEST(RegFileFormat, ReadsWhatAPersonMayWriteByHand) {
    const std::string text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; settings\r\n"
        "[hkey_current_user\\Software\\A]   \r\n"
        "  \"n\" = \"v\"\r\n"
        "\"d\"=dword:1f\r\n"
        "\"h\"=hex:01, 02,\\\r\n"
        "    03\r\n";
    std::vector<KeyRecord> keys;
    RegFileError error;
    ASSERT_TRUE(ParseRegFile(text, keys, error)) << error.line << ": " << error.message;
    // Only the bracketed key is returned, and the dword 1f is widened to four little-endian bytes
    // {1f, 0, 0, 0}.
    const std::vector<KeyRecord> expected{{"Software\\A",
                                           {{"n", ValueType::String, Str("v")},
                                            {"d", ValueType::Dword, {0x1f, 0, 0, 0}},
                                            {"h", ValueType::Binary, {1, 2, 3}}}}};
    EXPECT_EQ(keys, expected);
}

TEST(RegFileFormat, RefusesNamesWithLineBreaks) {
    // text starts as a marker so the test can see that a failed FormatRegFile leaves its output
    // untouched.
    std::string text = "unchanged", error;
    EXPECT_FALSE(FormatRegFile({{"Software\\a\nb", {}}}, text, error));
    EXPECT_EQ(error, "the key \"Software\\a\nb\" has a line break in its name");
    EXPECT_FALSE(FormatRegFile({{"Software", {{"x\ry", ValueType::String, Str("v")}}}}, text, error));
    EXPECT_EQ(error, "a value of the key \"Software\" has a line break in its name");
    EXPECT_EQ(text, "unchanged");

    // Nor a key deeper than reading takes.
    std::string deep = "k";
    // deep has exactly MAX_KEY_DEPTH parts ("k" plus MAX_KEY_DEPTH-1 more), the deepest key the
    // writer accepts, and one more part must be refused.
    for (size_t depth = 1; depth < MAX_KEY_DEPTH; ++depth) deep += "\\k";
    EXPECT_TRUE(FormatRegFile({{deep, {}}}, text, error)) << error;
    text = "unchanged";
    EXPECT_FALSE(FormatRegFile({{deep + "\\k", {}}}, text, error));
    // The error quotes only the first 320 bytes of the long name, followed by "...".
    EXPECT_EQ(error, "the key \"" + deep.substr(0, 320) + "...\" is nested deeper than 512 levels");
    EXPECT_EQ(text, "unchanged");
}

// The size counted from the tree is the size of the text written of it, for
// every value form and for keys that branch at many depths.
TEST(RegFileSize, IsTheSizeOfTheTextWrittenOfTheTree) {
    using platform::registry::Root;
    // Builds a chain 60 levels deep with a side key at each level, and every fifth level also
    // holds a value itself. A part is depth%7+1 copies of the letter 'a'+depth%26, so depth 8 adds
    // "\\ii".
    const std::vector<KeyRecord> branching = [] {
        std::vector<KeyRecord> keys;
        std::string path = "Software";
        for (int depth = 0; depth < 60; ++depth) {
            path += "\\" + std::string(static_cast<size_t>(depth % 7 + 1), static_cast<char>('a' + depth % 26));
            keys.push_back({path + "\\side" + std::to_string(depth), {{"v", ValueType::Dword, {1, 2, 3, 4}}}});
            if (depth % 5 == 0) keys.push_back({path, {{"s", ValueType::String, Str(std::string(depth, 'x'))}}});
        }
        return keys;
    }();
    const std::vector<KeyRecord> sample = SampleTree();
    // Pointers let both trees go through one loop body without copying them.
    for (const std::vector<KeyRecord>* tree : {&sample, &branching}) {
        // Clears the root first, so keys imported for the previous tree don't add to this one's
        // size.
        platform::registry::ClearTree(Root::CurrentUser);
        ASSERT_EQ(platform::registry::ImportTree(Root::CurrentUser, *tree), platform::ERROR_SUCCESS);
        std::string text, error;
        ASSERT_TRUE(FormatRegFile(platform::registry::ExportTree(Root::CurrentUser), text, error)) << error;
        // RegFileSize counts from the live tree, and here it must match the length of the text
        // actually formatted from an export of that same tree.
        EXPECT_EQ(RegFileSize(Root::CurrentUser), text.size());
    }
    // An empty tree: the head and the root's key.
    platform::registry::ClearTree(Root::CurrentUser);
    // With nothing under the root, the size is the head line, a blank line, [HKEY_CURRENT_USER]
    // and a blank line. That is 37+1+20+1 = 59 bytes, the offset where the Software key starts in
    // SAMPLE_TEXT.
    EXPECT_EQ(RegFileSize(Root::CurrentUser), std::string(SAMPLE_TEXT).find("[HKEY_CURRENT_USER\\Software]"));
}

// One damaged input: its text, the line the parser must blame, and the exact message it must give.
struct BadText {
    std::string text;
    size_t line;
    std::string message;
};

TEST(RegFileFormat, ReportsTheLineAndTheFaultOfADamagedOrForeignText) {
    const std::string h = "Windows Registry Editor Version 5.00\n\n";
    const BadText cases[] = {
        {"", 0, "the file is empty; it lacks the line \"Windows Registry Editor Version 5.00\""},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", 1, "the first line is not \"Windows Registry Editor Version 5.00\""},
        {std::string("\xFF\xFEW\0i\0", 6), 1, "the file is in UTF-16; this profile is kept in UTF-8"},
        {h + "[HKEY_LOCAL_MACHINE\\Software]\n", 3,
         "the key \"HKEY_LOCAL_MACHINE\\Software\" is not under HKEY_CURRENT_USER"},
        {h + "[HKEY_CURRENT_USERS\\A]\n", 3, "the key \"HKEY_CURRENT_USERS\\A\" is not under HKEY_CURRENT_USER"},
        {h + "[-HKEY_CURRENT_USER\\A]\n", 3, "key deletions are not kept in this file"},
        {h + "[HKEY_CURRENT_USER\\A\n", 3, "a key line must end in ']'"},
        {h + "[HKEY_CURRENT_USER\\A\\\\B]\n", 3, "the key \"HKEY_CURRENT_USER\\A\\\\B\" has an empty name"},
        {h + "[HKEY_CURRENT_USER\\A\\]\n", 3, "the key \"HKEY_CURRENT_USER\\A\\\" has an empty name"},
        {h + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", 3,
         "the key \"HKEY_CURRENT_USER\\" + std::string(256, 'k') + "\" has a name longer than 255 bytes"},
        // Names that could not be written back (found by fuzzing).
        {h + "[HKEY_CURRENT_USER\\A\rB]\n", 3, "the key \"HKEY_CURRENT_USER\\A\rB\" has a carriage return in its name"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\rb\"=\"x\"\n", 4, "a value's name holds a carriage return"},
        {h + "\"a\"=\"b\"\n", 3, "a value comes before the first key"},
        {h + "[HKEY_CURRENT_USER\\A]\ngarbage\n", 4, "expected a key in brackets or a value (\"name\"=...)"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\" \"b\"\n", 4, "expected '=' after the value's name"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a=\"b\"\n", 4, "expected '=' after the value's name"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n", 4, "a quoted text has no closing double quote"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\\n\"\n", 4,
         "a backslash in a quoted text must be followed by \\ or \""},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" x\n", 4, "text follows the closing double quote"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n", 4, "a dword must be 1 to 8 hex digits"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:\n", 4, "a dword must be 1 to 8 hex digits"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:12g4\n", 4, "a dword must be 1 to 8 hex digits"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,2,03\n", 4, "a hex list holds \"2\" where two hex digits belong"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,02,\n", 4, "a hex list holds \"\" where two hex digits belong"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n  zz\n", 4,
         "a hex list holds \"zz\" where two hex digits belong"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n", 4, "the hex list goes on past the end of the file"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(q):01\n", 4,
         "hex( must hold a type number in hex and a closing parenthesis"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex;01\n", 4, "expected ':' after hex"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=-\n", 4, "value deletions are not kept in this file"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=42\n", 4, "a value must be a quoted text, dword: or hex:"},
        {h + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"fine\"\n\n\x01\x02\x03\n", 6,
         "expected a key in brackets or a value (\"name\"=...)"},
    };
    for (const BadText& c : cases) {
        // keys starts non-empty so the test can see that a failed parse clears it instead of
        // leaving old or partial keys.
        std::vector<KeyRecord> keys{{"left", {}}};
        RegFileError error;
        EXPECT_FALSE(ParseRegFile(c.text, keys, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_TRUE(keys.empty()) << c.text;
    }
}

}  // namespace
