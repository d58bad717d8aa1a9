// SPDX-License-Identifier: MIT
#include "platform/version/versionblock.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The 16-byte header is the 8-byte magic, the u32 total size, the u16 format and the u16 reserved
// field. VersionBlockSize needs this many bytes before it reads the size, and Decode rejects any
// declared size below it.
constexpr size_t HEADER = 8 + 4 + 2 + 2;

// Appends little-endian integers and length-prefixed texts to the caller's vector. It holds only a
// reference, so the vector must outlive the Writer.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    // Writes the low byte first and keeps only the low 16 bits of v, so callers check counts
    // against VERSION_BLOCK_MAX before writing them. For example, 0x1234 is written as 0x34, 0x12.
    void U16(uint32_t v) {
        m_out.push_back(static_cast<uint8_t>(v));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Writes the low half first, so 0x01020304 becomes the bytes 04 03 02 01.
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // A 65535-byte text fits. A 65536-byte text sets the error and appends nothing, not even its
    // length.
    bool Text(const std::string& s, std::string& error) {
        if (s.size() > VERSION_BLOCK_MAX) {
            error = "version text longer than 65535 bytes";
            return false;
        }
        U16(static_cast<uint32_t>(s.size()));
        m_out.insert(m_out.end(), s.begin(), s.end());
        return true;
    }

private:
    std::vector<uint8_t>& m_out;
};

// Reads from the span at the cursor m_at. Each read checks the bytes left before it takes any, so
// a truncated block makes a read return false and is never read past its end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : m_in(in) {}
    bool U16(uint16_t& v) {
        // m_at never passes m_in.size(), so this subtraction cannot wrap.
        if (m_in.size() - m_at < 2) return false;
        v = static_cast<uint16_t>(m_in[m_at] | (m_in[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t lo, hi;
        if (!U16(lo) || !U16(hi)) return false;
        v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    bool Text(std::string& s) {
        uint16_t n;
        // A zero length gives an empty string. When fewer than n bytes remain, the cursor has
        // already moved past the length and false is returned.
        if (!U16(n) || m_in.size() - m_at < n) return false;
        s.assign(reinterpret_cast<const char*>(m_in.data() + m_at), n);
        m_at += n;
        return true;
    }
    size_t At() const { return m_at; }
    // Clamps at the end, so At() never exceeds the span's size.
    void Skip(size_t n) { m_at += std::min(n, m_in.size() - m_at); }

private:
    std::span<const uint8_t> m_in;
    size_t m_at = 0;
};

}  // namespace

// Writes the header with a zero size, then the fixed part, the tables and the translations, and
// finally patches the real size into bytes 8..11. Each count is checked before it is written. On
// failure the error is set, false is returned and block holds what was written so far.
bool EncodeVersionBlock(const VersionData& data, std::vector<uint8_t>& block, std::string& error) {
    block.clear();
    block.reserve(512);
    for (char c : VERSION_BLOCK_MAGIC) block.push_back(static_cast<uint8_t>(c));
    Writer w(block);
    w.U32(0);  // size, filled in below
    // Format 1 is the only format DecodeVersionBlock accepts.
    w.U16(1);
    w.U16(0);
    const FixedVersionInfo& f = data.fixed;
    // This order of the nine fields must match the pointer list in DecodeVersionBlock.
    for (uint32_t v : {f.fileVersionMS, f.fileVersionLS, f.productVersionMS, f.productVersionLS, f.fileFlagsMask,
                       f.fileFlags, f.fileOS, f.fileType, f.fileSubtype})
        w.U32(v);
    if (data.tables.size() > VERSION_BLOCK_MAX || data.translations.size() > VERSION_BLOCK_MAX) {
        error = "too many version tables or translations";
        return false;
    }
    w.U16(static_cast<uint32_t>(data.tables.size()));
    for (const VersionStringTable& t : data.tables) {
        if (!w.Text(t.block, error)) return false;
        if (t.values.size() > VERSION_BLOCK_MAX) {
            error = "too many values in version block " + t.block;
            return false;
        }
        w.U16(static_cast<uint32_t>(t.values.size()));
        for (const VersionString& v : t.values)
            if (!w.Text(v.name, error) || !w.Text(v.value, error)) return false;
    }
    w.U16(static_cast<uint32_t>(data.translations.size()));
    for (const VersionTranslation& t : data.translations) {
        w.U16(t.language);
        w.U16(t.codePage);
    }
    // The size covers the whole block, header included. An empty VersionData gives 16 + 36 + 2 + 2
    // = 56 bytes. The size is stored low byte first, as VersionBlockSize reads it.
    uint32_t size = static_cast<uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) block[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    return true;
}

size_t VersionBlockSize(std::span<const uint8_t> bytes) {
    // Returns 0 for fewer than 16 bytes or a wrong magic. Otherwise it returns the declared size
    // without checking it against bytes.size(); DecodeVersionBlock does that check.
    if (bytes.size() < HEADER || std::memcmp(bytes.data(), VERSION_BLOCK_MAGIC, 8) != 0) return 0;
    uint32_t size = static_cast<uint32_t>(bytes[8]) | (static_cast<uint32_t>(bytes[9]) << 8) |
                    (static_cast<uint32_t>(bytes[10]) << 16) | (static_cast<uint32_t>(bytes[11]) << 24);
    return size;
}

bool DecodeVersionBlock(std::span<const uint8_t> bytes, VersionData& data, std::string& error) {
    size_t size = VersionBlockSize(bytes);
    if (size == 0) {
        error = "no version block";
        return false;
    }
    // A block that declares 100 bytes when only 60 are given fails here. A declared size between 1
    // and 15 fails here too.
    if (size < HEADER || size > bytes.size()) {
        error = "the version block's size (" + std::to_string(size) + ") does not fit the " +
                std::to_string(bytes.size()) + " bytes given";
        return false;
    }
    // The magic and the size were checked above.
    Reader r(bytes.subspan(0, size));
    // Passes the magic and the size, which VersionBlockSize has already read.
    r.Skip(12);
    uint16_t format, reserved;
    // The reserved field is read only to advance the cursor; its value is not checked.
    if (!r.U16(format) || !r.U16(reserved) || format != 1) {
        error = "unknown version block format";
        return false;
    }
    // Decodes into a local so that data is left untouched on every failure. It is moved into data
    // only after the final check.
    VersionData d;
    FixedVersionInfo& f = d.fixed;
    for (uint32_t* v : {&f.fileVersionMS, &f.fileVersionLS, &f.productVersionMS, &f.productVersionLS, &f.fileFlagsMask,
                        &f.fileFlags, &f.fileOS, &f.fileType, &f.fileSubtype}) {
        if (!r.U32(*v)) {
            error = "the version block ends inside its fixed part";
            return false;
        }
    }
    uint16_t tables;
    if (!r.U16(tables)) {
        error = "the version block ends before its string tables";
        return false;
    }
    for (uint16_t t = 0; t < tables; ++t) {
        VersionStringTable table;
        uint16_t count;
        if (!r.Text(table.block) || !r.U16(count)) {
            error = "the version block ends inside a string table";
            return false;
        }
        for (uint16_t i = 0; i < count; ++i) {
            VersionString v;
            if (!r.Text(v.name) || !r.Text(v.value)) {
                error = "the version block ends inside string table " + table.block;
                return false;
            }
            table.values.push_back(std::move(v));
        }
        d.tables.push_back(std::move(table));
    }
    uint16_t translations;
    if (!r.U16(translations)) {
        error = "the version block ends before its translations";
        return false;
    }
    for (uint16_t i = 0; i < translations; ++i) {
        VersionTranslation t;
        if (!r.U16(t.language) || !r.U16(t.codePage)) {
            error = "the version block ends inside its translations";
            return false;
        }
        d.translations.push_back(t);
    }
    // Every declared byte must be consumed. A block declaring 60 bytes whose fields end at 56
    // fails with "4 bytes past its end", while input bytes beyond the declared size are allowed.
    if (r.At() != size) {
        error = "the version block has " + std::to_string(size - r.At()) + " bytes past its end";
        return false;
    }
    data = std::move(d);
    return true;
}

}  // namespace platform
