// SPDX-License-Identifier: MIT
#include "platform/version/versioninfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/module/modulepath.h"

namespace platform {
namespace {

// Caps the section name table and the version section at 16 MiB (16 << 20 bytes). A larger size is
// treated as no version information.
constexpr uint64_t MAX_BLOCK = 16u << 20;

// Compares byte by byte through tolower on the unsigned value. Strings of different lengths are
// never equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Assembles n bytes little-endian, for n up to 8. The bytes 0x40, 0x01 with n = 2 give 0x0140.
uint64_t Le(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// A regular file read at offsets. Opened without blocking and examined
// before use, so a FIFO or a device by the name is never read.
class File {
public:
    // O_NONBLOCK keeps the open from waiting on a FIFO. fstat runs on the opened descriptor, so
    // the file that was checked is the one read. Anything that is not a regular file is closed at
    // once, and Open() then reports false.
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0) m_size = static_cast<uint64_t>(st.st_size);
    }
    ~File() {
        if (m_fd >= 0) ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Open() const { return m_fd >= 0; }
    // Reads n bytes at offset; false when they are not all inside the file.
    bool Read(uint64_t offset, size_t n, uint8_t* out) {
        // Written so that offset + n cannot overflow. With a size of 100, offset 90 and n 20, the
        // check sees 20 > 10 and fails.
        if (offset > m_size || n > m_size - offset) return false;
        size_t done = 0;
        while (done < n) {
            // Short reads continue from where they stopped and EINTR is retried. A zero return
            // (the file shrank) or any other error fails the whole read.
            const ssize_t got = ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// The bytes of the version section of a 64-bit little-endian ELF file.
bool ReadVersionSection(const std::string& path, std::vector<uint8_t>& section, uint32_t& error) {
    // Sets error to ERROR_FILE_NOT_FOUND when the path cannot be opened as a regular file.
    File f(path);
    if (!f.Open()) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // From here on, every failure reports ERROR_RESOURCE_TYPE_NOT_FOUND.
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    uint8_t eh[64];
    if (!f.Read(0, sizeof eh, eh)) return false;
    // Requires the ELF magic, class 2 (64-bit) and data encoding 1 (little-endian).
    if (std::memcmp(eh,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        eh[4] != 2 || eh[5] != 1)
        return false;
    // These are e_shoff, e_shentsize, e_shnum and e_shstrndx of the ELF64 file header.
    uint64_t shoff = Le(eh + 0x28, 8);
    uint64_t shentsize = Le(eh + 0x3A, 2);
    uint64_t shnum = Le(eh + 0x3C, 2);
    uint64_t shstrndx = Le(eh + 0x3E, 2);
    // Every section header read takes 64 bytes, so smaller entries are rejected. Larger entries
    // are stepped over by shentsize.
    if (shoff == 0 || shentsize < 64) return false;
    uint8_t sh[64];
    // As the ELF format defines, an e_shnum of 0 puts the real count in section 0's sh_size. An
    // e_shstrndx of 0xFFFF puts the real index in section 0's sh_link.
    if (shnum == 0 || shstrndx == 0xFFFF) {
        // Extended numbering: the counts are in section 0.
        if (!f.Read(shoff, sizeof sh, sh)) return false;
        if (shnum == 0) shnum = Le(sh + 0x20, 8);
        if (shstrndx == 0xFFFF) shstrndx = Le(sh + 0x28, 4);
    }
    // The 0x100000 cap bounds the header loop, and the name table index must lie inside the count.
    if (shnum > 0x100000 || shstrndx >= shnum) return false;
    auto header = [&](uint64_t index, uint8_t* out) { return f.Read(shoff + index * shentsize, 64, out); };
    if (!header(shstrndx, sh)) return false;
    // These are sh_offset (0x18) and sh_size (0x20) of the section that holds the section names.
    uint64_t strOff = Le(sh + 0x18, 8), strSize = Le(sh + 0x20, 8);
    if (strSize > MAX_BLOCK) return false;
    std::vector<uint8_t> names(static_cast<size_t>(strSize));
    if (!f.Read(strOff, names.size(), names.data())) return false;
    const size_t wanted = std::strlen(VERSION_SECTION);
    // The first header named exactly VERSION_SECTION decides the result. If that section is
    // unusable, the function returns false without looking at later sections.
    for (uint64_t i = 0; i < shnum; ++i) {
        if (!header(i, sh)) return false;
        uint64_t name = Le(sh, 4);
        // The comparison includes the terminating NUL, so a section named ".zelv_version2" does
        // not match. The name must therefore fit with its NUL inside the table.
        if (name >= names.size() || names.size() - name < wanted + 1) continue;
        if (std::memcmp(names.data() + name, VERSION_SECTION, wanted + 1) != 0) continue;
        uint64_t type = Le(sh + 4, 4);
        uint64_t off = Le(sh + 0x18, 8), size = Le(sh + 0x20, 8);
        // Type 8 is SHT_NOBITS, which occupies no bytes in the file.
        if (type == 8 /* no bits in the file */ || size == 0 || size > MAX_BLOCK) return false;
        section.resize(static_cast<size_t>(size));
        return f.Read(off, section.size(), section.data());
    }
    return false;
}

// The first valid block of the file's version section.
bool LoadBlock(const std::string& file, std::vector<uint8_t>& block) {
    if (file.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string path = ResolveModuleFile(file);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::vector<uint8_t> section;
    uint32_t error = 0;
    if (!ReadVersionSection(path, section, error)) {
        SetLastError(error);
        return false;
    }
    size_t size = VersionBlockSize(section);
    VersionData data;
    std::string reason;
    // The full decode serves only as validation. Its result is discarded, and a damaged block is
    // reported like a missing one.
    if (size == 0 || size > section.size() || !DecodeVersionBlock(section, data, reason)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    block.assign(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

// Splits on backslashes and drops empty parts. "\StringFileInfo\000004b0\ProductName" gives three
// parts, and "\" gives none.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('\\', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

// For "ZelvDll.dll" the candidates are "ZelvDll.dll", "ZelvDll" and "libZelvDll.so". A loaded
// "libZelvDll.so.1.5.0" also matches. A name containing '/' is returned without checking that the
// file exists.
std::string ResolveModuleFile(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return name;
    std::vector<std::string> candidates{name};
    std::string base = name;
    // Requires more than 4 characters, so a bare ".dll" is never stripped to an empty base.
    if (base.size() > 4 &&
        (EqualNoCase(base.substr(base.size() - 4), ".dll") || EqualNoCase(base.substr(base.size() - 4), ".exe"))) {
        base.resize(base.size() - 4);
        candidates.push_back(base);
    }
    const std::string library = "lib" + base + ".so";
    candidates.push_back(library);
    for (const std::string& loaded : LoadedModulePaths()) {
        std::string file = BaseNameOf(loaded);
        // A versioned library is loaded from its real file: libname.so.1.5.0.
        bool match = file.rfind(library + ".", 0) == 0;
        for (const std::string& c : candidates) match |= file == c;
        // A loaded module counts only if its path is still a regular file on disk.
        if (match && IsRegularFile(loaded)) return loaded;
    }
    std::string program = ProgramPath();
    // Searches the program's folder first, then ".", which yields paths such as "./ZelvDll". The
    // program's folder is skipped when ProgramPath is empty.
    for (const std::string& folder : {program.empty() ? std::string() : FolderOf(program), std::string(".")}) {
        if (folder.empty()) continue;
        for (const std::string& c : candidates)
            if (IsRegularFile(folder + "/" + c)) return folder + "/" + c;
    }
    return {};
}

// Each call locates, reads and decodes the file again. ReadFileVersionInfo does the same, so the
// file can change between the two calls.
uint32_t FileVersionInfoSize(const std::string& file) {
    std::vector<uint8_t> block;
    if (!LoadBlock(file, block)) return 0;
    return static_cast<uint32_t>(block.size());
}

bool ReadFileVersionInfo(const std::string& file, std::span<uint8_t> buffer) {
    std::vector<uint8_t> block;
    if (!LoadBlock(file, block)) return false;
    // With a larger buffer, only the first block.size() bytes are written and the rest are left as
    // they were.
    if (buffer.size() < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::copy(block.begin(), block.end(), buffer.begin());
    return true;
}

bool QueryVersionValue(std::span<const uint8_t> block, const std::string& path, VersionValue& value) {
    VersionData data;
    std::string reason;
    if (!DecodeVersionBlock(block, data, reason)) return false;
    std::vector<std::string> parts = SplitPath(path);
    // Any path made only of backslashes, such as "\" or "\\", selects the fixed part. An empty
    // path fails.
    if (parts.empty()) {
        if (path.empty() || path[0] != '\\') return false;
        value = data.fixed;
        return true;
    }
    // Empty parts are dropped, so string and translation paths work without a leading backslash.
    // When several tables share a block name, they are searched in order and the first value found
    // wins.
    if (parts.size() == 3 && EqualNoCase(parts[0], "StringFileInfo")) {
        for (const VersionStringTable& t : data.tables) {
            if (!EqualNoCase(t.block, parts[1])) continue;
            for (const VersionString& v : t.values) {
                if (EqualNoCase(v.name, parts[2])) {
                    value = v.value;
                    return true;
                }
            }
        }
        return false;
    }
    if (parts.size() == 2 && EqualNoCase(parts[0], "VarFileInfo") && EqualNoCase(parts[1], "Translation")) {
        // A block with no translations fails instead of returning an empty list.
        if (data.translations.empty()) return false;
        value = data.translations;
        return true;
    }
    return false;
}

}  // namespace platform
