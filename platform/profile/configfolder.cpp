// SPDX-License-Identifier: MIT
#include "platform/profile/configfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fault/faultinjection.h"
#include "platform/files/regularfile.h"

namespace platform::profile {
namespace {

std::string HomeFolder() {
    // A HOME that is not an absolute path counts as unset, and the password database is asked
    // instead.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (fault::ShouldFail(FAULT_PASSWORD_ENTRY)) return {};
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the size has no fixed limit; 16384 bytes are taken then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with found left null when the user has no entry, so both checks are
    // needed; a relative home folder counts as none.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

std::string ConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/zelv";
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.config/zelv";
}

bool MakeFolders(const std::string& folder, mode_t mode, std::string& error) {
    if (folder.empty()) {
        error = "no folder given";
        return false;
    }
    // Each prefix that ends before a '/' is made in turn, then the whole path: "/a/b" makes "/a",
    // then "/a/b". Starting at 1 skips the empty prefix of an absolute path.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        // A part that exists passes even when it is not a folder; the next mkdir below it then
        // fails, and the stat after the loop checks the last one.
        if (::mkdir(part.c_str(), mode) == 0 || errno == EEXIST) continue;
        error = "cannot create the folder " + part + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

bool CheckPrivateFolder(const std::string& folder, std::string& reason) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // Only a missing folder passes; any other failure of stat (no permission to search, a loop
        // of links) refuses it.
        if (errno == ENOENT) return true;
        reason = "the settings folder " + folder + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "the settings folder " + folder + " is not a folder";
        return false;
    }
    // The mask 022 names the write bits of group and others, judged on the stat just taken.
    return files::IsPrivate(st, "the settings folder " + folder, 022, reason);
}

std::string TemporaryName(const std::string& path, const char* tag, unsigned n) {
    return path + tag + std::to_string(::getpid()) + "-" + std::to_string(n);
}

void RemoveStaleTemporaries(const std::string& path, const char* tag) {
    const size_t slash = path.rfind('/');
    // The folder is split off the same way FolderOf does it.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + tag;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // <pid>-<n>, digits only.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // The rest must be digits, one dash, digits: "4711-0" passes; "-0", "4711-", "47-1-1" and
        // "47x-0" are skipped.
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // This process's own temporaries stay, as it may still be writing them.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 only probes: a live process (0) or one this user may not signal (EPERM) keeps
        // its files; only ESRCH, no such process, makes them stale.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    // Files are removed only after the folder is closed, so the reading of its entries is not
    // mixed with their removal; a failed unlink is left as it is.
    for (const std::string& file : stale) ::unlink(file.c_str());
}

bool SyncFolder(const std::string& folder, std::string& error) {
    // O_DIRECTORY makes the open fail for anything but a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = "cannot flush the folder " + folder + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace platform::profile
