// SPDX-License-Identifier: MIT
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tempfolder.h"

using namespace platform::ini;

namespace {

// The text begins with a UTF-8 byte order mark and mixes CRLF and LF line ends. It has a key
// before any section, padded section and key names, and two sections that match "Zelv" when case
// and spaces are ignored. The last line has no newline, so the end of the text must also end a
// value.
const char* const INI_TEXT =
    "\xEF\xBB\xBF"
    "top=before any section\n"
    "; a comment line\n"
    "[Other]\n"
    "ProductName=Wrong Section\n"
    "[ zelv ]\r\n"
    "  productname  =  Zelvane Plus  \r\n"
    "CompanyName=\n"
    "   ; CompanyName=commented out\n"
    "Quoted = \"  spaced  \"\n"
    "Single='x'\n"
    "Unmatched=\"x'\n"
    "Inline=a ; not a comment\n"
    "Equals=a=b\n"
    "NoValue\n"
    "Dup=first\n"
    "Dup=second\n"
    "[Zelv]\n"
    "Late=in the second Zelv section\n"
    "[Last]\n"
    "Key=end";

// A std::nullopt value means the key is not found, which is kept apart from a key found with an
// empty value.
struct Lookup {
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

TEST(IniFile, LooksUpValuesAsTheProfileStringLookupDoes) {
    // These expectations give the lookup rules. Section and key names match without regard to case
    // or surrounding spaces, and values are trimmed. One pair of matching quotes, double or
    // single, is removed, while mismatched quotes stay. A ';' starts a comment only at the start
    // of a line, and only the first '=' splits key from value. A line without '=' defines no key,
    // and the first of two equal keys wins.
    const Lookup cases[] = {
        {"Zelv", "ProductName", "Zelvane Plus"},
        {"ZELV", "PRODUCTNAME", "Zelvane Plus"},
        {" Zelv ", " ProductName ", "Zelvane Plus"},
        {"Other", "ProductName", "Wrong Section"},
        {"Zelv", "CompanyName", ""},
        {"Zelv", "Quoted", "  spaced  "},
        {"Zelv", "Single", "x"},
        {"Zelv", "Unmatched", "\"x'"},
        {"Zelv", "Inline", "a ; not a comment"},
        {"Zelv", "Equals", "a=b"},
        {"Zelv", "NoValue", std::nullopt},
        {"Zelv", "Dup", "first"},
        {"Zelv", "Late", std::nullopt},
        {"Zelv", "top", std::nullopt},
        {"Zelv", "Key", std::nullopt},
        {"Last", "Key", "end"},
        {"Missing", "ProductName", std::nullopt},
    };
    // "Late" gives nullopt, so only the first section matching "Zelv" is searched. "top" and
    // [Last]'s "Key" are not found under Zelv either.
    for (const Lookup& c : cases)
        EXPECT_EQ(FindIniValue(INI_TEXT, c.section, c.key), c.value) << c.section << "/" << c.key;
}

// ReadIniString takes a default value and an optional buffer size, and the size counts a
// terminating byte. With 5 the result is "Zelv" (4 characters), and with 4 the default gives
// "Man". A size of 0 gives "", whatever the value or default.
TEST(IniFile, ReadsTheFileWithDefaultAndBuffer) {
    TempFolder folder;
    const std::string file = folder.Path() + "/prog.ini";
    TempFolder::Write(file, INI_TEXT);
    EXPECT_EQ(ReadIniString(file, "Zelv", "ProductName", "dflt"), "Zelvane Plus");
    // A key found with an empty value returns "", not the default.
    EXPECT_EQ(ReadIniString(file, "Zelv", "CompanyName", "Manufacturer"), "");
    // The default is returned with its trailing spaces removed.
    EXPECT_EQ(ReadIniString(file, "Zelv", "Absent", "Manufacturer  "), "Manufacturer");
    EXPECT_EQ(ReadIniString(file, "Zelv", "ProductName", "", 5), "Zelv");
    EXPECT_EQ(ReadIniString(file, "Zelv", "Absent", "Manufacturer", 4), "Man");
    EXPECT_EQ(ReadIniString(file, "Zelv", "ProductName", "x", 0), "");
    // A missing file, an empty path and a folder all give the default rather than an error.
    EXPECT_EQ(ReadIniString(folder.Path() + "/none.ini", "Zelv", "ProductName", "Manufacturer"), "Manufacturer");
    EXPECT_EQ(ReadIniString("", "Zelv", "ProductName", "d"), "d");
    EXPECT_EQ(ReadIniString(folder.Path(), "Zelv", "ProductName", "d"), "d");  // a folder, not a file
}

// Each special path must return the default at once. Opening the FIFO for reading would block, and
// reading through the link to /dev/zero would never reach an end.
TEST(IniFile, OnlyARegularFileIsReadAndNeverWaitedOn) {
    TempFolder folder;
    const std::string fifo = folder.Path() + "/fifo.ini", zero = folder.Path() + "/zero.ini";
    const std::string linked = folder.Path() + "/linked.ini", big = folder.Path() + "/big.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    TempFolder::Write(folder.Path() + "/real.ini", INI_TEXT);
    ASSERT_EQ(::symlink((folder.Path() + "/real.ini").c_str(), linked.c_str()), 0);
    // The 1 MiB of ';' comes after the last line, so the [Zelv] section is intact. The default
    // expected for this file therefore comes from its size alone.
    TempFolder::Write(big, std::string(INI_TEXT) + std::string(1 << 20, ';'));
    EXPECT_EQ(ReadIniString(fifo, "Zelv", "ProductName", "d"), "d");
    EXPECT_EQ(ReadIniString(zero, "Zelv", "ProductName", "d"), "d");
    EXPECT_EQ(ReadIniString(big, "Zelv", "ProductName", "d"), "d");
    EXPECT_EQ(ReadIniString(linked, "Zelv", "ProductName", "d"), "Zelvane Plus");  // a link to a file is read
}

// Only the last extension of the file name is replaced, and ".ini" is added when there is none. A
// dot in a folder name or a leading dot of the name is not taken for an extension. An empty path
// gives an empty result.
TEST(IniFile, ThePathBesideTheProgram) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/z/prog.exe", "/opt/z/prog.ini"},
        {"/opt/z/Zelvane", "/opt/z/Zelvane.ini"},
        {"/opt/z.d/Zelvane", "/opt/z.d/Zelvane.ini"},
        {"/opt/z/prog.tar.gz", "/opt/z/prog.tar.ini"},
        {"/opt/z/.hidden", "/opt/z/.hidden.ini"},
        {"prog.x", "prog.ini"},
        {"", ""},
    };
    for (const auto& [program, ini] : cases) EXPECT_EQ(IniPathForProgram(program), ini) << program;
}

}  // namespace
