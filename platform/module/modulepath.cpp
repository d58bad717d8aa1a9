// SPDX-License-Identifier: MIT
#include "platform/module/modulepath.h"

#include <link.h>
#include <unistd.h>

#include <climits>

namespace platform {

// Reads the link the kernel keeps for the running program, which already names a full path.
std::string ProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink writes no terminating zero and cuts a long target without saying so: a result that
    // fills the whole buffer may have been cut, so it gives empty, as a failed read does.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A path whose only separator is its first character, such as "/usr", has the root as its
    // folder.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> LoadedModulePaths() {
    std::vector<std::string> paths;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // Entries without a name, such as the main program's, are skipped; returning 0 lets
            // the iteration go on to every loaded object.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

}  // namespace platform
