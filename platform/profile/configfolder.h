/* SPDX-License-Identifier: MIT */
// The folder of the files the program keeps for the current user:
// $XDG_CONFIG_HOME/zelv, or $HOME/.config/zelv when XDG_CONFIG_HOME is unset,
// empty or not an absolute path (the home folder comes from the password
// database when HOME is unset too).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <string>

namespace platform::profile {

// Fault point: the password database has no entry for the user (the lookup of
// the home folder finds none).
inline constexpr const char* FAULT_PASSWORD_ENTRY = "profile.PasswordEntry";

// Empty when no folder is known.
std::string ConfigFolder();

// Creates the folder and its missing parents; new folders get the mode (less
// the umask). False, with the reason, when it cannot.
bool MakeFolders(const std::string& folder, mode_t mode, std::string& error);

// The folder of the files the program keeps must be the user's own and not
// writable by others, or others could plant files in it. A missing folder
// passes (it is made private when it is created).
bool CheckPrivateFolder(const std::string& folder, std::string& reason);

// The name of a temporary file made beside a file while it is replaced:
// <file><tag><pid>-<n>, e.g. "user.reg.tmp-4711-0".
std::string TemporaryName(const std::string& path, const char* tag, unsigned n);

// Removes the temporaries that TemporaryName made for the file with the tag
// and that no running process owns any more (left by a process killed while
// it saved). Those of running processes, this one included, stay.
void RemoveStaleTemporaries(const std::string& path, const char* tag);

// Flushes a folder's entries (after a rename or a new file in it) to the disk.
bool SyncFolder(const std::string& folder, std::string& error);

}  // namespace platform::profile
