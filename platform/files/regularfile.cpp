// SPDX-License-Identifier: MIT
#include "platform/files/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::files {
// Closes only a descriptor that is still held; after Close, or when the open that made it failed,
// m_fd is negative and nothing is closed.
UniqueFd::~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
}

// m_fd is set to -1 before the close, so the destructor never closes this number a second time,
// whatever close reports.
bool UniqueFd::Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

bool IsPrivate(const struct stat& st, const std::string& what, mode_t forbidden, std::string& reason) {
    // The owner is checked before the mode, so a file of another user is reported as such even
    // when its mode is also wrong.
    if (st.st_uid != ::geteuid()) {
        reason = what + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    if ((st.st_mode & forbidden) != 0) {
        char mode[8];
        // The mode is shown as four octal digits. For example, mode 0664 against forbidden 022
        // leaves 020, so the reason reads "has mode 0664; other users may write to it". A
        // forbidden set with no 044 bits, such as 022, gets the writing text; 077 gets the access
        // text.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        reason = what + " has mode " + mode +
                 ((forbidden & 044) == 0 ? "; other users may write to it"
                  : S_ISDIR(st.st_mode)  ? "; only its owner may have access (0700)"
                                         : "; only its owner may have access (0600)");
        return false;
    }
    return true;
}

std::string SizeText(size_t bytes) {
    // Only an exact multiple takes a unit: 1048576 gives "1 MiB", 2048 gives "2 KiB", and 1536
    // gives "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileRead ReadRegularFile(const std::string& path, const RegularFileOptions& options, std::string& content,
                         std::string& reason, struct stat* info) {
    content.clear();
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!options.followLinks) flags |= O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int e = errno;
        // Only ENOENT counts as missing; every other open failure is Refused.
        if (e == ENOENT) return FileRead::Missing;
        reason = e == ELOOP && !options.followLinks ? "a symbolic link" : std::strerror(e);
        return FileRead::Refused;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        reason = std::strerror(errno);
        return FileRead::Refused;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
        return FileRead::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return FileRead::Refused;
    }
    // Whoever owns it and whatever its mode, the caller may examine a regular
    // file also when it is too large.
    if (info != nullptr) *info = st;
    const std::string tooLarge = "larger than " + SizeText(options.maxSize);
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > options.maxSize) {
        reason = tooLarge;
        return FileRead::TooLarge;
    }
    // Reads on from the size fstat gave, up to one byte past the limit, so a
    // file that grows meanwhile is still bounded.
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return FileRead::Refused;
        }
        if (n == 0) break;
        // text.size() never exceeds maxSize here, so the subtraction cannot wrap. With maxSize
        // 100, 95 bytes held and 8 read, 8 > 5 gives TooLarge.
        if (static_cast<size_t>(n) > options.maxSize - text.size()) {
            reason = tooLarge;
            return FileRead::TooLarge;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    content = std::move(text);
    return FileRead::Read;
}

}  // namespace platform::files
