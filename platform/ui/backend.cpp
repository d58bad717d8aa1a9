// SPDX-License-Identifier: MIT
#include "platform/ui/backend.h"

#include <atomic>

#include "platform/ui/windowstate.h"

namespace platform::ui {
namespace {
// The selected kind, shared by every thread; it starts headless and only SelectBackend changes it.
std::atomic<BackendKind> g_kind{BackendKind::Headless};
}

namespace detail {
// Falls back to the headless backend when FLTK is selected but FltkBackend gives no backend.
Backend& CurrentBackend() {
    if (g_kind == BackendKind::Fltk) {
        if (Backend* b = FltkBackend()) return *b;
    }
    return HeadlessBackend();
}
}  // namespace detail

// Choosing the kind already active succeeds even while windows exist. FLTK is started before the
// kind is switched, so a failed Start leaves the old kind in place.
bool SelectBackend(BackendKind kind) {
    if (kind == g_kind) return true;
    if (detail::WindowCount() != 0) return false;
    if (kind == BackendKind::Fltk) {
        detail::Backend* b = detail::FltkBackend();
        if (b == nullptr || !b->Start()) return false;
    }
    g_kind = kind;
    return true;
}

BackendKind ActiveBackend() { return g_kind; }

}  // namespace platform::ui
