/* SPDX-License-Identifier: MIT */
// The renderer behind the window model. The headless backend shows nothing (tests
// read the model); the FLTK backend shows real windows. Chosen once before the
// first window is made.
#pragma once

#include <string>

namespace platform::ui {

enum class BackendKind { Headless, Fltk };

inline constexpr const char* UI_BACKEND_ENV = "ZELV_UI";

// Selects the backend; false (and nothing changes) while windows exist or when
// FLTK cannot open its display.
bool SelectBackend(BackendKind kind);
BackendKind ActiveBackend();

}  // namespace platform::ui
