#include "platform/module/defaultworld.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "platform/debug/debugoutput.h"
#include "platform/module/modulepath.h"
#include "platform/sync/lock.h"

namespace platform::deviceworld {
namespace {

std::atomic<bool> g_chosen{false};
// The thread entering the default world: its own uses of the hooks return at once.
thread_local bool t_entering = false;

// The default world's file beside this library (the platform's folder in the
// build tree and in an installed tree alike), or its bare name when this
// library's own path cannot be told.
std::string DefaultWorldPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&EnsureChosen), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/')
        return FolderOf(info.dli_fname) + "/" + DEFAULT_WORLD_LIBRARY;
    return DEFAULT_WORLD_LIBRARY;
}

void EnterDefaultWorld() {
    const std::string path = DefaultWorldPath();
    // Never closed: the world serves the process until it ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        OutputDebugLine("Unable to load the device world " + path + ": " + (reason ? reason : "unknown error"));
        return;
    }
    using Entry = void (*)();
    auto enter = reinterpret_cast<Entry>(::dlsym(library, DEFAULT_WORLD_ENTRY));
    if (enter == nullptr) {
        OutputDebugLine("Unable to enter the device world " + path + ": it has no " + DEFAULT_WORLD_ENTRY);
        return;
    }
    enter();
}

}  // namespace

void NoteChosen() { g_chosen.store(true, std::memory_order_release); }

void EnsureChosen() {
    if (g_chosen.load(std::memory_order_acquire) || t_entering) return;
    // Guards no field: one thread at a time enters the world; the others wait
    // for it and then find it chosen.
    static Lock loading;
    LockGuard g(loading);
    if (g_chosen.load(std::memory_order_acquire)) return;
    t_entering = true;
    EnterDefaultWorld();
    t_entering = false;
    // Tried once: a world that could not be loaded is not tried again.
    g_chosen.store(true, std::memory_order_release);
}

}  // namespace platform::deviceworld
