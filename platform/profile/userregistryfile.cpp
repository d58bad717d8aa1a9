// SPDX-License-Identifier: MIT
#include "platform/profile/userregistryfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/files/pipewrite.h"
#include "platform/files/regularfile.h"
#include "platform/module/modulepath.h"
#include "platform/profile/configfolder.h"
#include "platform/profile/regfile.h"
#include "platform/registry/registry.h"
#include "platform/threads/processend.h"

namespace platform::profile {
namespace {

using registry::Root;

// Load and Save both pass this tag to RemoveStaleTemporaries, and Save also passes it to
// TemporaryName, so the temporaries a killed save leaves behind are the ones later cleared; the
// two uses must keep the same tag.
constexpr const char* TEMP_TAG = ".tmp-";

// Why a file with no path is neither read nor saved.
constexpr const char* NO_FOLDER =
    "no settings folder is known (HOME and XDG_CONFIG_HOME are unset and the password database gives no home "
    "folder for the user); settings will not be saved";

// Shared by every save in the process, so successive saves ask TemporaryName for different names;
// O_EXCL below then refuses, rather than reuses, any name that still exists.
std::atomic<unsigned> g_tempCounter{0};

std::string Errno(int e) { return std::strerror(e); }

// A fault point that leaves the thread's last error as it was.
bool Faulted(const char* point) {
    // ShouldFail may change the thread's last error, so it is saved and restored around the check;
    // callers then read the same error whether fault injection is on or off.
    const uint32_t saved = LastError();
    const bool fail = fault::ShouldFail(point);
    SetLastError(saved);
    return fail;
}

// UTC time as YYYYMMDDTHHMMSSZ: 16 characters and the terminating zero, well inside the 32-byte
// buffer.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// Renames the file to <path>.corrupt-<stamp>[-n] without replacing anything.
bool SetAside(const std::string& path, std::string& aside, int& error) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a file set aside
    // earlier in the same second. It then tries the names -2, -3 and so on up to -999. Any other
    // error stops at once, with its errno.
    const std::string base = path + ".corrupt-" + UtcStamp();
    for (int n = 1; n < 1000; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

}  // namespace

UserRegistryFile::UserRegistryFile(std::string path) : m_path(std::move(path)) {}

std::string UserRegistryFile::DefaultPath() {
    std::string folder = ConfigFolder();
    return folder.empty() ? std::string() : folder + "/user.reg";
}

UserRegistryFile::LoadResult UserRegistryFile::Load() {
    LockGuard guard(m_lock);
    // Each load decides afresh whether saving is allowed; only a Failed outcome below sets the
    // block again.
    m_blocked.clear();
    LoadResult result;
    // Every outcome that is reported goes through here: the line goes to standard error, and a
    // Failed status also becomes m_blocked, which Save returns as its reason.
    auto report = [&](LoadStatus status, std::string message) REQUIRES(m_lock) {
        result.status = status;
        result.message = std::move(message);
        files::WriteErrorLine(result.message);
        if (status == LoadStatus::Failed) m_blocked = result.message;
        return result;
    };
    // The tree is emptied first, so every outcome other than Loaded leaves an empty tree, as
    // LoadStatus describes.
    registry::ClearTree(Root::CurrentUser);
    if (m_path.empty()) return report(LoadStatus::Failed, NO_FOLDER);

    const std::string folder = FolderOf(m_path);
    std::string reason;
    if (!CheckPrivateFolder(folder, reason))
        return report(LoadStatus::Failed, m_path + ": not read: " + reason + "; settings will not be saved");
    RemoveStaleTemporaries(m_path, TEMP_TAG);

    std::string text;
    struct stat st {};
    const files::FileRead read = files::ReadRegularFile(m_path, {MAX_PROFILE_FILE, false}, text, reason, &st);
    // No file: the status stays NoFile with an empty message, and nothing goes to standard error.
    if (read == files::FileRead::Missing) return result;
    if (read == files::FileRead::Refused)
        return report(LoadStatus::Failed, m_path + ": cannot be read (" + reason + "); settings will not be saved");
    // Owner and mode first: a file others could have planted is refused and
    // left where it is, however large; only one of the user's own is ever set
    // aside.
    if (!files::IsPrivate(st, "the settings file " + m_path, 022, reason))
        return report(LoadStatus::Failed, m_path + ": not read: " + reason + "; settings will not be saved");
    // A too-large file is never parsed. It has passed the owner and mode checks, so it is set
    // aside below like a damaged one.
    const bool tooLarge = read == files::FileRead::TooLarge;

    RegFileError parseError;
    if (tooLarge) {
        parseError.message = "the file is " + reason;
    } else if (LoadRegFile(text, Root::CurrentUser, MAX_PROFILE_FILE, parseError)) {
        result.status = LoadStatus::Loaded;
        return result;
    }
    const std::string where =
        m_path + ": " + (parseError.line != 0 ? "line " + std::to_string(parseError.line) + ": " : std::string());
    result.line = parseError.line;
    int error = 0;
    // A file that cannot be renamed blocks saving, so the next save never overwrites it unread.
    if (!SetAside(m_path, result.setAsidePath, error)) {
        result.setAsidePath.clear();
        return report(LoadStatus::Failed, where + parseError.message + "; it could not be set aside (" + Errno(error) +
                                              "); settings will not be saved");
    }
    return report(LoadStatus::SetAside, where + parseError.message + "; set aside as " + result.setAsidePath);
}

bool UserRegistryFile::Save(std::string* error) {
    LockGuard guard(m_lock);
    // An end that the program forces (a signal repeated at a session's end)
    // never cuts the write short.
    const UncutWork uncut;
    std::string reason;
    auto fail = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    // A failed load refuses every save until the next Load clears the block.
    if (!m_blocked.empty()) return fail(m_blocked);
    if (m_path.empty()) return fail(NO_FOLDER);

    // Never a file that the next start would refuse as too large. Counted
    // first, so that a tree whose text would be far larger is never written
    // out; the text is measured again, since the tree may change meanwhile.
    auto tooLarge = [&] {
        return fail(m_path + ": cannot be written: the settings would be larger than " +
                    files::SizeText(MAX_PROFILE_FILE) + ", which cannot be read back");
    };
    // The size is counted from the tree without building the text, so a huge tree is refused
    // before any memory is spent on its text.
    if (RegFileSize(Root::CurrentUser) > MAX_PROFILE_FILE) return tooLarge();
    std::string text;
    if (!FormatRegFile(registry::ExportTree(Root::CurrentUser), text, reason))
        return fail(m_path + ": cannot be written: " + reason);
    if (text.size() > MAX_PROFILE_FILE) return tooLarge();

    const std::string folder = FolderOf(m_path);
    if (!MakeFolders(folder, 0700, reason)) return fail(m_path + ": cannot be written: " + reason);
    if (!CheckPrivateFolder(folder, reason)) return fail(m_path + ": not written: " + reason);
    RemoveStaleTemporaries(m_path, TEMP_TAG);

    const std::string temp = TemporaryName(m_path, TEMP_TAG, g_tempCounter.fetch_add(1));
    // O_EXCL never opens an existing file, and mode 0600 keeps the new file private to the user.
    files::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return fail(m_path + ": its temporary file cannot be created: " + Errno(errno));
    // The temporary is removed on each failure after it exists, so a failed save leaves only the
    // old file in place.
    auto failTemp = [&](const char* what, int e) {
        ::unlink(temp.c_str());
        return fail(m_path + ": its temporary file " + what + ": " + Errno(e));
    };
    if (Faulted(FAULT_PROFILE_WRITE)) return failTemp("cannot be written", EIO);
    if (!files::WriteWhole(fd.get(), text)) return failTemp("cannot be written", errno);
    // The contents reach the disk before the rename, so a crash cannot put an empty or partial
    // file under the real name.
    if (::fsync(fd.get()) != 0) return failTemp("cannot be flushed", errno);
    if (!fd.Close()) return failTemp("cannot be closed", errno);
    if (Faulted(FAULT_PROFILE_RENAME)) return failTemp("cannot be put in place", EIO);
    if (::rename(temp.c_str(), m_path.c_str()) != 0) return failTemp("cannot be put in place", errno);
    // Counted once the file is in place; a save whose folder flush then fails is counted, yet
    // returns false.
    m_saves.fetch_add(1);
    if (!SyncFolder(folder, reason)) return fail(reason);
    return true;
}

}  // namespace platform::profile
