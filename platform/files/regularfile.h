/* SPDX-License-Identifier: MIT */
// Reading a file that outside hands may have replaced: only a regular file of
// a bounded size is read. The file is opened without blocking (a FIFO in its
// place does not hang the reader) and, where asked, without following a
// symbolic link; what was opened is then examined with fstat, so a file
// swapped in between is never read unchecked.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform::files {

// A file descriptor that closes itself when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    // Closes now; false (errno set) when the close reports an error.
    bool Close();

private:
    int m_fd;
};

enum class FileRead {
    Read,      // the content is the whole file
    Missing,   // no such file (nothing else is wrong)
    TooLarge,  // a regular file over the size limit
    Refused,   // not a regular file, a link where none is taken, or unreadable
};

struct RegularFileOptions {
    size_t maxSize = 0;        // bytes; a larger file is refused
    bool followLinks = false;  // false: a symbolic link is refused
};

// Reads the whole file. On TooLarge and Refused, reason says why, without the
// file's name ("Is a directory", "not a regular file", "a symbolic link",
// "larger than 16 MiB", or the system's text of the error). info receives the
// opened file's status when given (Read and TooLarge: a caller that checks the
// owner and the mode checks them whatever the size).
FileRead ReadRegularFile(const std::string& path, const RegularFileOptions& options, std::string& content,
                         std::string& reason, struct stat* info = nullptr);

// Whether a file or folder (its status given) belongs to the current user and
// gives other users none of the access bits in forbidden (022: no writing,
// 077: no access at all). False, with the reason naming what (e.g. "the
// settings folder /home/u/.config/zelv"), otherwise.
bool IsPrivate(const struct stat& st, const std::string& what, mode_t forbidden, std::string& reason);

// A size in words: "16 MiB", "64 KiB", "100 bytes".
std::string SizeText(size_t bytes);

}  // namespace platform::files
