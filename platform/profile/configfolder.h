// The folder of the files the program keeps for the current user:
// $XDG_CONFIG_HOME/zelv, or $HOME/.config/zelv when XDG_CONFIG_HOME is unset,
// empty or not an absolute path (the home folder comes from the password
// database when HOME is unset too).
#pragma once

#include <string>
#include <sys/types.h>

namespace platform::profile {

// Empty when no folder is known.
std::string ConfigFolder();

// Creates the folder and its missing parents; new folders get the mode (less
// the umask). False, with the reason, when it cannot.
bool MakeFolders(const std::string& folder, mode_t mode, std::string& error);

// Flushes a folder's entries (after a rename or a new file in it) to the disk.
bool SyncFolder(const std::string& folder, std::string& error);

}  // namespace platform::profile
