// SPDX-License-Identifier: MIT
#include "platform/ui/icon.h"

#include <map>
#include <memory>

#include "platform/base/threadsafety.h"
#include "platform/debug/debugoutput.h"
#include "platform/files/regularfile.h"
#include "platform/sync/lock.h"
#include "platform/ui/resources.h"

namespace platform::ui {
namespace {

// Loads icons from embedded resources or from .ico files and decodes the first image of each into
// top-down RGBA pixels. Both loaders share one process-wide cache keyed by source, with its lock
// held for the whole load, so a successfully loaded icon is decoded once. The cache is never
// destroyed and nothing here removes an entry, so a returned handle stays valid for the program's
// life. DecodeIco reads little-endian fields through U16 and U32 and checks every offset and size
// against the buffer before reading pixels. Failures are logged and not cached, so a later call
// retries.
uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Larger than any icon file of a few sizes up to 256 x 256 pixels.
constexpr size_t MAX_ICON_FILE = 1u << 20;

// Owns every decoded Icon. The map hands out raw pointers to unique_ptr targets, which do not move
// when the map grows.
struct Cache {
    Lock lock;
    std::map<std::string, std::unique_ptr<Icon>> icons GUARDED_BY(lock);
};

Cache& TheCache() {
    // Never deleted, so its icons stay valid through static destruction at exit.
    static Cache* cache = new Cache;  // icons outlive every window
    return *cache;
}

}  // namespace

// Decodes only the first directory entry: a 6-byte header (reserved 0, type 1, count), then
// 16-byte entries holding the image size at +8 and its offset at +12.
bool DecodeIco(std::span<const uint8_t> b, Icon& icon, std::string& error) {
    if (b.size() < 6 + 16) {
        error = "too short for an icon directory";
        return false;
    }
    if (U16(b, 0) != 0 || U16(b, 2) != 1) {
        error = "not an icon file";
        return false;
    }
    if (U16(b, 4) == 0) {
        error = "the icon file holds no image";
        return false;
    }
    uint32_t bytes = U32(b, 6 + 8);
    uint32_t offset = U32(b, 6 + 12);
    // Comparing against size minus offset, after checking offset, keeps the sum from wrapping:
    // offset 100 with 0xFFFFFFF0 bytes in a 200-byte file is refused.
    if (offset > b.size() || bytes > b.size() - offset) {
        error = "the first image lies outside the file";
        return false;
    }
    std::span<const uint8_t> img = b.subspan(offset, bytes);
    if (img.size() >= 4 && img[0] == 0x89 && img[1] == 'P' && img[2] == 'N' && img[3] == 'G') {
        error = "PNG-compressed icon images are not supported";
        return false;
    }
    // The image must start with a bitmap info header of at least 40 bytes; its size field says
    // where the pixels begin.
    if (img.size() < 40 || U32(img, 0) < 40) {
        error = "the first image has no bitmap header";
        return false;
    }
    int32_t w = static_cast<int32_t>(U32(img, 4));
    int32_t h2 = static_cast<int32_t>(U32(img, 8));
    uint16_t bpp = U16(img, 14);
    uint32_t compression = U32(img, 16);
    // The height counts both the colour rows and the mask rows, so it must be even: 64 means a
    // 32-row icon.
    if (w <= 0 || w > 256 || h2 <= 0 || h2 % 2 != 0 || h2 / 2 > 256) {
        error = "the first image has a bad size";
        return false;
    }
    if ((bpp != 32 && bpp != 24) || compression != 0) {
        error = "only uncompressed 24- and 32-bit icon images are supported (found " + std::to_string(bpp) + " bits)";
        return false;
    }
    int32_t h = h2 / 2;
    size_t headerSize = U32(img, 0);
    // Rows are padded to 4 bytes: 24 bits at width 10 gives (240 + 31) / 32 * 4 = 32 bytes, and
    // the 1-bit mask gives (10 + 31) / 32 * 4 = 4.
    size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    size_t maskStride = (static_cast<size_t>(w) + 31) / 32 * 4;
    // With width and height at most 256 this sum cannot overflow, and it is checked before any
    // pixel is read.
    size_t need = headerSize + stride * static_cast<size_t>(h) + maskStride * static_cast<size_t>(h);
    if (img.size() < need) {
        error = "the first image is truncated";
        return false;
    }
    icon.width = w;
    icon.height = h;
    icon.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    size_t pixels = headerSize;
    size_t mask = pixels + stride * static_cast<size_t>(h);
    bool anyAlpha = false;
    for (int32_t row = 0; row < h; ++row) {
        // Bitmap rows are stored bottom-up, so output row 0 reads the last stored row.
        size_t src = pixels + static_cast<size_t>(h - 1 - row) * stride;
        for (int32_t col = 0; col < w; ++col) {
            size_t p = src + static_cast<size_t>(col) * (bpp / 8);
            uint8_t* out =
                &icon.rgba[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4];
            // Stored pixels are B, G, R (and A for 32 bits), reordered here into R, G, B, A.
            out[0] = img[p + 2];
            out[1] = img[p + 1];
            out[2] = img[p];
            out[3] = bpp == 32 ? img[p + 3] : 0xFF;
            if (bpp == 32 && out[3] != 0) anyAlpha = true;
        }
    }
    // A 32-bit image whose alpha bytes are all zero takes its transparency from the mask, which
    // then overwrites every alpha value.
    if (bpp == 24 || !anyAlpha) {
        // Transparency from the mask: a set bit is a transparent pixel.
        for (int32_t row = 0; row < h; ++row) {
            size_t src = mask + static_cast<size_t>(h - 1 - row) * maskStride;
            for (int32_t col = 0; col < w; ++col) {
                // Mask bits run most significant first: column 9 is bit 6 of byte 1.
                bool transparent = (img[src + static_cast<size_t>(col) / 8] >> (7 - col % 8)) & 1;
                icon.rgba[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4 + 3] =
                    transparent ? 0 : 0xFF;
            }
        }
    }
    return true;
}

IconHandle LoadIconResource(int id) {
    // The "resource " and "file " prefixes keep a resource id and a path from sharing a cache key.
    std::string key = "resource " + std::to_string(id);
    Cache& c = TheCache();
    LockGuard guard(c.lock);
    if (auto it = c.icons.find(key); it != c.icons.end()) return it->second.get();
    const IconResource* r = FindIconResource(id);
    if (r == nullptr) return nullptr;
    auto icon = std::make_unique<Icon>();
    std::string error;
    if (!DecodeIco({r->data, r->size}, *icon, error)) {
        OutputDebugLine("LoadIcon: icon resource " + std::to_string(id) + ": " + error + "\n");
        return nullptr;
    }
    // Only icons loaded from resources get their id here; IconShown reports it.
    icon->resourceId = id;
    icon->source = key;
    return c.icons.emplace(key, std::move(icon)).first->second.get();
}

IconHandle LoadIconFile(const std::string& path) {
    std::string key = "file " + path;
    Cache& c = TheCache();
    LockGuard guard(c.lock);
    if (auto it = c.icons.find(key); it != c.icons.end()) return it->second.get();
    // A regular file of an icon's size only (a link to one is taken): a FIFO
    // or a device in its place is neither waited on nor read without end.
    std::string content, error;
    // A missing file returns null silently, while an oversized or refused file is logged.
    switch (files::ReadRegularFile(path, {MAX_ICON_FILE, true}, content, error)) {
        case files::FileRead::Read:
            break;
        case files::FileRead::Missing:
            return nullptr;
        case files::FileRead::TooLarge:
        case files::FileRead::Refused:
            OutputDebugLine("LoadIcon: " + path + ": not read: " + error + "\n");
            return nullptr;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    auto icon = std::make_unique<Icon>();
    if (!DecodeIco(bytes, *icon, error)) {
        OutputDebugLine("LoadIcon: " + path + ": " + error + "\n");
        return nullptr;
    }
    // The source keeps the bare path, while the cache key carries the "file " prefix.
    icon->source = path;
    return c.icons.emplace(key, std::move(icon)).first->second.get();
}

}  // namespace platform::ui
