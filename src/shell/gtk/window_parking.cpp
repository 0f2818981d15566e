/*
 * Moves, shows, focuses and minimises windows so that a window placed beyond every monitor stays
 * there. On X11, moving a window to a spot outside all monitors sets it override-redirect
 * ("parked"), and moving it back, showing it again, focusing or unminimising returns it to the
 * window manager. set_unmanaged does the switch: it saves the position from before parking, hides
 * the window, flips override-redirect, moves it and shows it again. The parked position is stored
 * on the GTK window and applied again shortly afterwards, so GTK's own placement on mapping does
 * not win. The parked and parked_show_pending flags of ShellWindow carry the state between calls,
 * and on other displays a move is a plain gtk_window_move.
 */
#include "shell/gtk/window_parking.h"

#include <gdk/gdkx.h>

#include <optional>
#include <vector>

namespace tn::shell {

namespace {

bool on_x11(GtkWidget* widget) { return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget)); }

// GDK monitor geometry is in logical pixels, the same units that outside_all_monitors and
// unparked_position are given here.
std::vector<LogicalRect> monitor_rects(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  std::vector<LogicalRect> rects;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    rects.push_back(LogicalRect{r.x, r.y, r.width, r.height});
  }
  return rects;
}

constexpr const char* kParkedAt = "tn-parked-at";

// Holds a reference to the window for the delayed reapply, so the widget stays alive until the
// timeout runs.
struct ParkedAt {
  GtkWidget* window;
  LogicalPoint at;
};

// GTK places an unmanaged toplevel itself when it maps it; the parked position is applied again
// once that has happened.
gboolean reapply_parking(gpointer data) {
  auto* parked = static_cast<ParkedAt*>(data);
  // The point is read from the object data rather than from parked->at, so the newest parking
  // wins; after an unparking the data is null and nothing is moved.
  auto* current = static_cast<LogicalPoint*>(g_object_get_data(G_OBJECT(parked->window), kParkedAt));
  GdkWindow* gdk = gtk_widget_get_window(parked->window);
  if (current != nullptr && gdk != nullptr) gdk_window_move(gdk, current->x, current->y);
  g_object_unref(parked->window);
  delete parked;
  return G_SOURCE_REMOVE;
}

void remember_parking(ShellWindow& w, std::optional<LogicalPoint> at) {
  // The destroy notify frees the previous point whenever it is replaced or cleared, and when the
  // window is finalised.
  if (at) {
    g_object_set_data_full(G_OBJECT(w.window), kParkedAt, new LogicalPoint(*at),
                           [](gpointer p) { delete static_cast<LogicalPoint*>(p); });
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (gdk != nullptr) gdk_window_move(gdk, at->x, at->y);
    // 50 ms later the move is made again, after GTK has placed the mapped window; each call
    // schedules its own timeout with its own reference.
    g_timeout_add(50, reapply_parking, new ParkedAt{GTK_WIDGET(g_object_ref(w.window)), *at});
  } else {
    g_object_set_data(G_OBJECT(w.window), kParkedAt, nullptr);
  }
}

// Override-redirect only takes effect while the window is unmapped: unmap, switch, map again.
void set_unmanaged(ShellWindow& w, bool unmanaged, LogicalPoint at) {
  const bool shown = gtk_widget_get_visible(w.window);
  // The managed position is saved only on the way into parking, so a later unparking can return
  // the window to where it was before.
  if (unmanaged && !w.parked) {
    gtk_window_get_position(GTK_WINDOW(w.window), &w.unparked_x, &w.unparked_y);
    w.has_unparked_position = true;
  }
  // A fresh parking keeps the window parked for its next show (see show_window); unparking clears
  // the mark.
  w.parked_show_pending = unmanaged;
  // Realizing first makes sure a GdkWindow exists for override-redirect, even for a window never
  // shown.
  gtk_widget_realize(w.window);
  if (shown) gtk_widget_hide(w.window);
  gdk_window_set_override_redirect(gtk_widget_get_window(w.window), unmanaged);
  gtk_window_move(GTK_WINDOW(w.window), at.x, at.y);
  w.parked = unmanaged;
  if (shown) gtk_widget_show(w.window);
  remember_parking(w, unmanaged ? std::optional<LogicalPoint>(at) : std::nullopt);
}

}  // namespace

void move_window(ShellWindow& w, LogicalPoint at) {
  if (!on_x11(w.window)) {
    gtk_window_move(GTK_WINDOW(w.window), at.x, at.y);
    return;
  }
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
  // The target rectangle, sized as the window is now, is checked against every monitor.
  const bool off_screen = outside_all_monitors(LogicalRect{at.x, at.y, width, height}, monitor_rects(w.window));
  // When the target keeps the window on the same side of the screens, this is a plain move; a
  // parked window also stores and reapplies the new position.
  if (off_screen == w.parked) {
    gtk_window_move(GTK_WINDOW(w.window), at.x, at.y);
    if (w.parked) remember_parking(w, at);
    return;
  }
  set_unmanaged(w, off_screen, at);
}

void minimize_window(ShellWindow& w) {
  if (!w.parked) {
    gtk_window_iconify(GTK_WINDOW(w.window));
    return;
  }
  // An unmanaged window has nobody to minimise it: hand it back while unmapped, marked to start
  // minimised, then map it; the window manager keeps it minimised and nothing shows.
  const bool shown = gtk_widget_get_visible(w.window);
  if (shown) gtk_widget_hide(w.window);
  gdk_window_set_override_redirect(gtk_widget_get_window(w.window), FALSE);
  // Clearing parked_show_pending and the stored point means a later show treats the window as an
  // ordinary one.
  w.parked = false;
  w.parked_show_pending = false;
  remember_parking(w, std::nullopt);
  gtk_window_iconify(GTK_WINDOW(w.window));
  if (shown) gtk_widget_show(w.window);
}

}  // namespace tn::shell

namespace tn::shell {

void bring_on_screen(ShellWindow& w) {
  if (!w.parked) return;
  GdkDisplay* display = gtk_widget_get_display(w.window);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when none is marked primary; with no monitor at all the work
  // area stays zero-sized.
  if (primary == nullptr && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  GdkRectangle work{0, 0, 0, 0};
  if (primary != nullptr) gdk_monitor_get_workarea(primary, &work);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
  // before is the position saved when the window was parked, if any; unparked_position picks the
  // place from it, the window size, the monitors and the work area.
  const std::optional<LogicalPoint> before =
      w.has_unparked_position ? std::optional<LogicalPoint>(LogicalPoint{w.unparked_x, w.unparked_y}) : std::nullopt;
  const LogicalPoint at = unparked_position(before, LogicalSize{width, height}, monitor_rects(w.window),
                                            LogicalRect{work.x, work.y, work.width, work.height});
  set_unmanaged(w, false, at);
}

void show_window(ShellWindow& w) {
  // parked_show_pending is set by parking and cleared here, so only the first show after parking
  // keeps the window parked, and any later show unparks it first.
  if (w.parked && !w.parked_show_pending) bring_on_screen(w);
  w.parked_show_pending = false;
  gtk_widget_show(w.window);
  // Mapping lets GTK place the window, so a window still parked has its stored position applied
  // again.
  if (!w.parked) return;
  if (auto* at = static_cast<LogicalPoint*>(g_object_get_data(G_OBJECT(w.window), kParkedAt))) {
    remember_parking(w, *at);
  }
}

void focus_window(ShellWindow& w) {
  bring_on_screen(w);
  // Focusing never shows a hidden window; showing is the page's explicit choice.
  if (gtk_widget_get_visible(w.window)) gtk_window_present_with_time(GTK_WINDOW(w.window), GDK_CURRENT_TIME);
}

void unminimize_window(ShellWindow& w) {
  // A parking that still awaits its first show is kept; otherwise the window comes back onto a
  // monitor before it is deiconified.
  if (!w.parked_show_pending) bring_on_screen(w);
  gtk_window_deiconify(GTK_WINDOW(w.window));
}

}  // namespace tn::shell
