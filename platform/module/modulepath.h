/* SPDX-License-Identifier: MIT */
// Paths of the running program and of the files loaded into it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The full path of the running program file; empty when it cannot be read.
std::string ProgramPath();
// The folder part of a path (without the last separator); "." when none.
std::string FolderOf(const std::string& path);
// The last component of a path.
std::string BaseNameOf(const std::string& path);
// The paths of the shared libraries loaded into the process, in load order.
std::vector<std::string> LoadedModulePaths();

}  // namespace platform
