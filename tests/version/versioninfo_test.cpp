// SPDX-License-Identifier: MIT
#include "platform/version/versioninfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/base/errors.h"
#include "platform/module/modulepath.h"

using namespace platform;

// From the linked fixture library; calling it keeps the library loaded.
extern "C" int zelv_version_fixture();

namespace {

// Asks for the size first, then reads into a buffer of exactly that size; returns an empty vector
// when the size is 0 or the read fails, so callers treat empty as "no block".
std::vector<uint8_t> ReadBlock(const std::string& file) {
    uint32_t size = FileVersionInfoSize(file);
    std::vector<uint8_t> block(size);
    if (size == 0 || !ReadFileVersionInfo(file, block)) block.clear();
    return block;
}

std::string StringValue(const std::vector<uint8_t>& block, const std::string& path) {
    VersionValue v;
    if (!QueryVersionValue(block, path, v)) return "<none>";
    const auto* s = std::get_if<std::string>(&v);
    return s != nullptr ? *s : "<not a string>";
}

// Splits two 32-bit words into four 16-bit parts, high half first: ms 0x00020007 and ls 0x012CFFFF
// give "2.7.300.65535".
std::string FixedVersion(uint32_t ms, uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

// The process id in the name keeps concurrent test runs from sharing files.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(VersionInfo, ReadsTheProgramsOwnBlockFromItsFile) {
    std::vector<uint8_t> block = ReadBlock(ProgramPath());
    ASSERT_FALSE(block.empty());

    VersionValue v;
    // The path "\\" names the root, whose value is the fixed version information.
    ASSERT_TRUE(QueryVersionValue(block, "\\", v));
    // Listed in the struct's field order and compared whole.
    FixedVersionInfo expected{0x00020007, 0x012CFFFF, 0x00010005, 0, 0x3F, 0, 0x40004, 1, 0};
    EXPECT_EQ(std::get<FixedVersionInfo>(v), expected);
    EXPECT_EQ(FixedVersion(expected.fileVersionMS, expected.fileVersionLS), "2.7.300.65535");

    ASSERT_TRUE(QueryVersionValue(block, "\\VarFileInfo\\Translation", v));
    EXPECT_EQ(std::get<std::vector<VersionTranslation>>(v),
              (std::vector<VersionTranslation>{{0x0000, 1200}, {0x0409, 1252}}));
}

TEST(VersionInfo, QueriesStringsByPath) {
    std::vector<uint8_t> block = ReadBlock(ProgramPath());
    ASSERT_FALSE(block.empty());
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"\\StringFileInfo\\000004b0\\ProductName", "Version Test"},
        {"\\stringfileinfo\\000004B0\\PRODUCTNAME", "Version Test"},
        {"\\StringFileInfo\\040904e4\\ProductName", "Version Test (US)"},
        {"\\StringFileInfo\\000004b0\\Comments", "say \"hi\""},  // the terminating \0 is not part of it
        {"\\StringFileInfo\\000004b0\\CompanyName", "<none>"},
        {"\\StringFileInfo\\04090000\\ProductName", "<none>"},
        {"\\StringFileInfo\\000004b0", "<none>"},
        {"StringFileInfo", "<none>"},
        {"", "<none>"},
        {"\\VarFileInfo\\Other", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringValue(block, c.path), c.value) << c.path;
}

TEST(VersionInfo, FindsALibraryByItsBareName) {
    // Calling into the linked library keeps it loaded, so the first case finds it among the
    // process's modules.
    ASSERT_EQ(zelv_version_fixture(), 1);
    const struct {
        const char* name;
        const char* originalFilename;
    } cases[] = {
        {"ZelvVerLinked.dll", "ZelvDll.dll"},  // loaded into the process
        {"ZelvVerLinked", "ZelvDll.dll"},
        {"libZelvVerLinked.so", "ZelvDll.dll"},
        {"ZelvVerBeside.DLL", "ZelvVerBeside.dll"},  // only beside the program
    };
    // Every spelling of the name must find a block: with or without ".dll", as the ".so" file
    // name, and a differently cased name of a library that exists only in the program's folder.
    for (const auto& c : cases) {
        std::vector<uint8_t> block = ReadBlock(c.name);
        ASSERT_FALSE(block.empty()) << c.name;
        EXPECT_EQ(StringValue(block, "\\StringFileInfo\\000004b0\\OriginalFilename"), c.originalFilename) << c.name;
    }
    // A bare name resolves to lib<name>.so in the program's folder.
    EXPECT_EQ(ResolveModuleFile("ZelvVerBeside"), FolderOf(ProgramPath()) + "/libZelvVerBeside.so");
    bool loaded = false;
    // The linked library must appear among the paths of the modules loaded into the process.
    for (const std::string& p : LoadedModulePaths()) loaded |= p == ResolveModuleFile("ZelvVerLinked.dll");
    EXPECT_TRUE(loaded);
}

TEST(VersionInfo, TheLibrarysVersionResourceCarriesItsStrings) {
    std::vector<uint8_t> block = ReadBlock("ZelvVerLinked.dll");
    ASSERT_FALSE(block.empty());
    VersionValue v;
    ASSERT_TRUE(QueryVersionValue(block, "\\", v));
    const auto& f = std::get<FixedVersionInfo>(v);
    EXPECT_EQ(FixedVersion(f.fileVersionMS, f.fileVersionLS), "1.5.0.0");
    EXPECT_EQ(FixedVersion(f.productVersionMS, f.productVersionLS), "1.5.0.0");
    const char* table = "\\StringFileInfo\\000004b0\\";
    EXPECT_EQ(StringValue(block, std::string(table) + "FileDescription"), "ZelvDll Dynamic Link Library");
    EXPECT_EQ(StringValue(block, std::string(table) + "InternalName"), "ZelvDll");
    EXPECT_EQ(StringValue(block, std::string(table) + "OriginalFilename"), "ZelvDll.dll");
    EXPECT_EQ(StringValue(block, std::string(table) + "FileVersion"), "1.5.0.0");
    EXPECT_EQ(StringValue(block, std::string(table) + "ProductVersion"), "1.5.0.0");
    // These three are only checked to be present, not for their text.
    for (const char* name : {"CompanyName", "LegalCopyright", "ProductName"})
        EXPECT_NE(StringValue(block, std::string(table) + name), "<none>") << name;
}

TEST(VersionInfo, FilesWithoutVersionInformationFailWithTheirReason) {
    std::string text = TempPath("plain.txt");
    WriteFile(text, {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> lib = FileBytes(ResolveModuleFile("ZelvVerLinked.dll"));
    ASSERT_GT(lib.size(), 4096u);
    std::string truncated = TempPath("truncated.so");
    // Only the first 4096 bytes are kept, which cuts off the section headers.
    WriteFile(truncated, std::vector<uint8_t>(lib.begin(), lib.begin() + 4096));
    std::string fifo = TempPath("version.fifo");
    // A FIFO left over from an earlier run would make mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        std::string file;
        uint32_t error;
    } cases[] = {
        {"", ERROR_INVALID_PARAMETER},
        {"NoSuchLibrary.dll", ERROR_FILE_NOT_FOUND},
        {"/nonexistent/file", ERROR_FILE_NOT_FOUND},
        {text, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {truncated, ERROR_RESOURCE_TYPE_NOT_FOUND},                          // section headers cut off
        {ResolveModuleFile("zelvplatform"), ERROR_RESOURCE_TYPE_NOT_FOUND},  // an ELF file without the section
        {fifo, ERROR_FILE_NOT_FOUND},                                        // never waited on
        {"/dev/zero", ERROR_FILE_NOT_FOUND},                                 // never read endlessly
    };
    // SetLastError(0) first, so a stale error code cannot make a case pass; reading into a 64-byte
    // buffer must fail as well.
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FileVersionInfoSize(c.file), 0u) << c.file;
        EXPECT_EQ(LastError(), c.error) << c.file;
        std::vector<uint8_t> buffer(64);
        EXPECT_FALSE(ReadFileVersionInfo(c.file, buffer)) << c.file;
    }
    // A buffer one byte shorter than the reported size must be refused with
    // ERROR_INSUFFICIENT_BUFFER.
    std::vector<uint8_t> small(FileVersionInfoSize(ProgramPath()) - 1);
    SetLastError(0);
    EXPECT_FALSE(ReadFileVersionInfo(ProgramPath(), small));
    EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
    std::remove(text.c_str());
    std::remove(truncated.c_str());
    std::remove(fifo.c_str());
}

TEST(VersionBlock, RoundTripsAndRefusesEveryCutOrDamagedBlock) {
    VersionData data;
    data.fixed = {0x00010005, 0, 0x00010005, 0, 0x3F, 0, 0x40004, 2, 0};
    data.tables = {{"000004b0", {{"CompanyName", "Zelv Project"}, {"Empty", ""}}}};
    data.translations = {{0, 1200}};
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(EncodeVersionBlock(data, block, error)) << error;
    // VersionBlockSize must equal the encoded length exactly.
    EXPECT_EQ(VersionBlockSize(block), block.size());
    VersionData back;
    ASSERT_TRUE(DecodeVersionBlock(block, back, error)) << error;
    EXPECT_EQ(back, data);

    // Bytes after the block (the rest of a section) are not part of it.
    std::vector<uint8_t> padded = block;
    // Sixteen 0xEE bytes after the block stand for the rest of a section and must be ignored.
    padded.resize(block.size() + 16, 0xEE);
    EXPECT_TRUE(DecodeVersionBlock(padded, back, error)) << error;

    // Every strict prefix, from 0 bytes up to one byte short, must be refused.
    for (size_t n = 0; n < block.size(); ++n)
        EXPECT_FALSE(DecodeVersionBlock(std::span(block).first(n), back, error)) << n;

    std::vector<uint8_t> badMagic = block;
    badMagic[0] = 'X';
    EXPECT_FALSE(DecodeVersionBlock(badMagic, back, error));
    EXPECT_EQ(error, "no version block");

    // A size that claims less than the content: the tables run past it.
    std::vector<uint8_t> shortSize = block;
    // From the message checked at 900, bytes 8 to 11 hold the size little-endian; writing only
    // byte 8 gives block.size() - 3 only while the block is under 256 bytes.
    shortSize[8] = static_cast<uint8_t>(block.size() - 3);
    EXPECT_FALSE(DecodeVersionBlock(shortSize, back, error));
    EXPECT_EQ(error, "the version block ends inside its translations");

    std::vector<uint8_t> longSize = padded;
    // Built from the padded copy, so the two extra bytes the size now claims exist, and the
    // decoder reports them as lying past the content.
    longSize[8] = static_cast<uint8_t>(block.size() + 2);
    EXPECT_FALSE(DecodeVersionBlock(longSize, back, error));
    EXPECT_EQ(error, "the version block has 2 bytes past its end");

    std::vector<uint8_t> tooBig = block;
    // Byte 10 starts at 0 here, so setting it to 1 adds 0x10000 to the size, which is more than
    // the bytes given.
    tooBig[10] = 1;
    EXPECT_FALSE(DecodeVersionBlock(tooBig, back, error));
    EXPECT_EQ(error, "the version block's size (" + std::to_string(block.size() + 0x10000) + ") does not fit the " +
                         std::to_string(block.size()) + " bytes given");

    VersionValue v;
    // The first 20 bytes are too few to hold the fixed information, so even the root query fails.
    EXPECT_FALSE(QueryVersionValue(std::span(block).first(20), "\\", v));
}
