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

// Shows the window. A parked one stays parked only for the first show after its parking; any
// later show brings it back onto a monitor first.
void show_window(ShellWindow& w);

// Focuses a shown window; a parked one is brought back onto a monitor first.
void focus_window(ShellWindow& w);

// Unminimises the window; a parked one is brought back onto a monitor unless its parking still
// awaits its first show.
void unminimize_window(ShellWindow& w);

// Takes a parked window back under the window manager, where it was before it was parked (or
// centred on the primary monitor when that place is on no monitor). Does nothing to a window that
// is not parked. Also used when a window's page (re)loads: a page that parked the window and went
// away can no longer put it back.
void bring_on_screen(ShellWindow& w);

// Minimises the window; a parked one is first handed back to the window manager, mapped straight
// into its minimised state so it never shows.
void minimize_window(ShellWindow& w);

}  // namespace tn::shell
