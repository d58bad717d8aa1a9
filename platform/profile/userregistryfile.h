/* SPDX-License-Identifier: MIT */
// The file that keeps the current user's registry tree between runs, in the
// registry export text format (regfile.h). By default it is
// $XDG_CONFIG_HOME/zelv/user.reg ($HOME/.config when XDG_CONFIG_HOME is unset
// or not an absolute path).
//
// Load replaces the current user's tree with the file's. A missing file is an
// empty profile. A file that cannot be read as a profile (damaged, or not one
// of ours) is reported with one line on standard error naming the file and the
// line, and set aside as <file>.corrupt-<UTC time>, so that the next save
// starts a new profile without destroying it. A file that exists but cannot be
// read or set aside blocks saving, so it is never overwritten unread.
//
// Only a regular file of at most MAX_PROFILE_FILE bytes is read (a symbolic
// link, a FIFO or a device in its place is refused). The file and its folder
// must belong to the user and be writable by nobody else; otherwise loading
// fails and saving is blocked, so nothing planted there is taken for settings.
// Owner and mode are checked before anything else of the file, its size
// included: a file refused for them is left where it is, never set aside.
//
// Save writes the whole tree to a temporary file in the same folder, flushes
// it to the disk, renames it over the file and flushes the folder, so that a
// crash at any point leaves either the old or the new file in place. Load and
// Save remove the temporary files that killed saves left behind.
//
// The bounds of the two agree, so that whatever loads saves back, and what a
// save writes loads again:
//   - Load reads at most MAX_PROFILE_FILE bytes; Save writes at most as many.
//   - Both take keys of at most MAX_KEY_DEPTH levels of names of 1 to 255
//     bytes (KeepableKeyPath); values have no bound of their own.
//   - The text a save writes is not bounded by the file that was read: it
//     writes each key with its whole path, the keys that a deeper key's line
//     makes included (one line of 512 names of 255 bytes, 128 KiB, is 512
//     lines of 32 MiB in all), and values in its own form. So Load takes a
//     file only when the text a save would make of the tree it gives, counted
//     from the tree in time linear in the file (RegFileSize), is at most
//     MAX_PROFILE_FILE bytes; a file over it is damaged for this program and
//     set aside. Hence: Load took the file => the next save of that tree is
//     at most MAX_PROFILE_FILE bytes, and its text is the file read when the
//     file was written by a save.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sync/lock.h"

namespace platform::profile {

inline constexpr size_t MAX_PROFILE_FILE = 16u << 20;

// Fault points of Save (see platform/fault/faultinjection.h).
inline constexpr const char* FAULT_PROFILE_WRITE = "profile.Write";    // writing the temporary file
inline constexpr const char* FAULT_PROFILE_RENAME = "profile.Rename";  // putting it in place

class UserRegistryFile {
public:
    explicit UserRegistryFile(std::string path);

    // $XDG_CONFIG_HOME/zelv/user.reg or $HOME/.config/zelv/user.reg; empty when
    // neither a config folder nor a home folder is known. A file made with an
    // empty path fails to load (reported as any other failure) and never saves.
    static std::string DefaultPath();

    const std::string& Path() const { return m_path; }

    enum class LoadStatus {
        Loaded,    // the file's tree is now the current user's tree
        NoFile,    // no file yet: the tree was emptied
        SetAside,  // damaged or foreign: reported, renamed, the tree emptied
        Failed,    // unreadable, or could not be set aside: reported, saving blocked
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::NoFile;
        size_t line = 0;           // the line at fault (SetAside), 0 when none
        std::string message;       // the line written to standard error, or empty
        std::string setAsidePath;  // where the file went (SetAside)
    };
    LoadResult Load() EXCLUDES(m_lock);

    // Writes the current user's tree. False, with the reason, when it could not
    // be written; the file on disk is then the one before. A save is UncutWork
    // (platform/threads/processend.h): an end the program forces waits for it.
    bool Save(std::string* error = nullptr) EXCLUDES(m_lock);

    // How many times Save has written the whole file (saves that succeeded).
    uint64_t SavesWritten() const { return m_saves.load(); }

private:
    std::string m_path;
    // Keeps loads and saves one at a time.
    Lock m_lock;
    std::string m_blocked GUARDED_BY(m_lock);  // why saving is refused; empty when it is allowed
    std::atomic<uint64_t> m_saves{0};
};

}  // namespace platform::profile
