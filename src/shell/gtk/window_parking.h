// Moving a window beyond every monitor ("parking") so that it can be shown without appearing on
// any screen. Window managers keep managed windows at least partly on screen, so on X11 a parked
// window is taken out of the window manager's hands (override-redirect) until it comes back; on
// Wayland positions are ignored altogether. Main thread only.
#pragma once

#include "shell/gtk/shell_impl.h"
#include "shell/services/window_geometry.h"

namespace tn::shell {

// Moves the window to `at` (logical pixels), parking or unparking it as the target needs.
void move_window(ShellWindow& w, LogicalPoint at);

// Shows the window; a parked one stays where it was parked.
void show_window(ShellWindow& w);

// Minimises the window; a parked one is first handed back to the window manager, mapped straight
// into its minimised state so it never shows.
void minimize_window(ShellWindow& w);

}  // namespace tn::shell
