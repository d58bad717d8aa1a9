// SPDX-License-Identifier: MIT
#include "platform/module/defaultworld.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <climits>
#include <string>

#include "platform/debug/debugoutput.h"
#include "platform/files/pipewrite.h"
#include "platform/sync/lock.h"

namespace platform::deviceworld {
namespace {

// The default world's file (the build gives the SONAME of zelvsim).
constexpr const char* DEFAULT_WORLD_LIBRARY = ZELV_DEFAULT_WORLD_LIBRARY;

std::atomic<bool> g_chosen{false};
// The default world was tried and could not be loaded: the hooks' uses leave it
// at that, the next start of the engine tries again.
std::atomic<bool> g_failed{false};
// The thread entering the default world: its own uses of the hooks return at once.
thread_local bool t_entering = false;

// The folder this library was loaded from, as an absolute path; empty when it
// cannot be told. The loader keeps the folder each library came from (its
// $ORIGIN), made absolute when the library was loaded: a library found through
// a relative search path (LD_LIBRARY_PATH=lib) has a relative name, which the
// working folder of now may no longer resolve.
std::string PlatformFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&EnsureChosen), &info) == 0 || info.dli_fname == nullptr) return {};
    // The loaded library again, matched by the name it was loaded under (no
    // search, nothing loaded).
    void* self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (self == nullptr) return {};
    char origin[PATH_MAX + 1] = {};
    const bool told = ::dlinfo(self, RTLD_DI_ORIGIN, origin) == 0;
    ::dlclose(self);
    if (!told || origin[0] != '/') return {};
    return origin;
}

// Says in the debugger output why the default world is not there, and on
// standard error unless the last try said the same.
void TellNoWorld(const std::string& why, std::string& lastTold) {
    if (why != lastTold) files::WriteErrorLine("zelv: no device world: " + why);
    lastTold = why;
    OutputDebugLine("Unable to load the device world: " + why);
}

// Loads and enters the default world; false, with the reason, when it cannot.
bool EnterDefaultWorld(std::string& why) {
    const std::string folder = PlatformFolder();
    if (folder.empty()) {
        // Never the bare name: a search could find another library of that name.
        why = std::string("the folder of the platform library is unknown, so ") + DEFAULT_WORLD_LIBRARY +
              " is not loaded";
        return false;
    }
    const std::string path = folder + "/" + DEFAULT_WORLD_LIBRARY;
    // Never closed: the world serves the process until it ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        why = reason ? reason : "unknown error";
        // The loader's reason names the file mostly; never twice.
        if (why.rfind(path, 0) != 0) why = path + ": " + why;
        return false;
    }
    using Entry = void (*)();
    auto enter = reinterpret_cast<Entry>(::dlsym(library, DEFAULT_WORLD_ENTRY));
    if (enter == nullptr) {
        why = path + ": it has no " + DEFAULT_WORLD_ENTRY;
        return false;
    }
    enter();
    return true;
}

void Choose(bool tryAgain) {
    const auto settled = [tryAgain] {
        return g_chosen.load(std::memory_order_acquire) || (!tryAgain && g_failed.load(std::memory_order_acquire));
    };
    if (settled() || t_entering) return;
    // One thread at a time enters the world; the others wait for it and then
    // find it chosen (or, with the hooks, tried).
    static Lock loading;
    static std::string lastTold;  // under the lock
    LockGuard g(loading);
    if (settled()) return;
    t_entering = true;
    std::string why;
    const bool entered = EnterDefaultWorld(why);
    t_entering = false;
    if (entered) {
        g_chosen.store(true, std::memory_order_release);
    } else {
        TellNoWorld(why, lastTold);
        g_failed.store(true, std::memory_order_release);
    }
}

}  // namespace

void NoteChosen() { g_chosen.store(true, std::memory_order_release); }

void EnsureChosen() { Choose(false); }

void EnsureChosenTryingAgain() { Choose(true); }

}  // namespace platform::deviceworld
