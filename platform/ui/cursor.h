/* SPDX-License-Identifier: MIT */
// The mouse pointer's shape over the program's windows.
#pragma once

namespace platform::ui {

enum class Cursor { Arrow, Wait };

// Shows the shape now (the backend applies it to the window under the pointer).
void SetCursor(Cursor cursor);
// The shape last set: what a person sees over the program's windows.
Cursor CurrentCursor();
// How many BeginWaitCursor calls are not yet ended.
int WaitCursorDepth();

}  // namespace platform::ui
