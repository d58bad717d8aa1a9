// SPDX-License-Identifier: MIT
// Arbitrary text as a resource script: it compiles to program source and a
// dependency file or ends in a resource-compiler error, nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/rc/rcscript.h"

namespace {

// One script per fuzzing process, in a folder of its own (so that the includes
// and icons a script names beside itself are looked for there).
const std::string& ScriptPath() {
    static const std::string path = [] {
        std::string folder = "/tmp/zelv-rcfuzzer-" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0700);
        return folder + "/fuzz.rc";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::open(ScriptPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) return 0;
    try {
        const platform::ui::rc::RcScript script = platform::ui::rc::ReadScript(ScriptPath());
        platform::ui::rc::GenerateSource(script);
        platform::ui::rc::GenerateDepfile(script, "fuzz.cpp");
    } catch (const platform::ui::rc::RcError&) {
    }
    return 0;
}
