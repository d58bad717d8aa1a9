// SPDX-License-Identifier: MIT
#include "platform/ui/resources.h"

#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"

namespace platform::ui {
namespace {

// The registered modules, and the lock that every registration and lookup takes.
struct Modules {
    Lock lock;
    std::vector<const ResourceModule*> list GUARDED_BY(lock);
};

Modules& TheModules() {
    // The object is never destroyed, so lookups made from other static destructors at exit still
    // find it.
    static Modules* modules = new Modules;  // registered from static initialisers of any order
    return *modules;
}

}  // namespace

// Only the module's address is kept, so the module must live as long as lookups may run; modules
// are never removed.
void RegisterResources(const ResourceModule& module) {
    Modules& m = TheModules();
    LockGuard guard(m.lock);
    m.list.push_back(&module);
}

// Modules are searched in registration order and the first one with the id wins. Across files that
// order follows static initialisation, which C++ leaves unspecified. The pointer stays valid after
// the lock is released because modules stay registered.
const DialogTemplate* FindDialogTemplate(int id) {
    Modules& m = TheModules();
    LockGuard guard(m.lock);
    for (const ResourceModule* mod : m.list)
        for (size_t i = 0; i < mod->dialogCount; ++i)
            if (mod->dialogs[i].id == id) return &mod->dialogs[i];
    return nullptr;
}

std::vector<int> DialogTemplateIds() {
    Modules& m = TheModules();
    LockGuard guard(m.lock);
    std::vector<int> ids;
    for (const ResourceModule* mod : m.list)
        for (size_t i = 0; i < mod->dialogCount; ++i) ids.push_back(mod->dialogs[i].id);
    return ids;
}

const IconResource* FindIconResource(int id) {
    Modules& m = TheModules();
    LockGuard guard(m.lock);
    for (const ResourceModule* mod : m.list)
        for (size_t i = 0; i < mod->iconCount; ++i)
            if (mod->icons[i].id == id) return &mod->icons[i];
    return nullptr;
}

// The text is copied while the lock is held; text keeps its old value when no module has the id.
bool FindString(int id, std::string& text) {
    Modules& m = TheModules();
    LockGuard guard(m.lock);
    for (const ResourceModule* mod : m.list)
        for (size_t i = 0; i < mod->stringCount; ++i)
            if (mod->strings[i].id == id) {
                text = mod->strings[i].text;
                return true;
            }
    return false;
}

}  // namespace platform::ui
