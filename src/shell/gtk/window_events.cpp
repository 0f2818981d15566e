// Window events delivered to each window's own page: size, position, focus, visibility, minimised
// state and scale. Only changes are reported.
//
//   "window://resized"        {width, height}  inner size in physical pixels
//   "window://moved"          {x, y}           outer position in physical pixels
//   "window://focus", "window://blur"           null
//   "window://shown", "window://hidden"         null
//   "window://minimized", "window://unminimized" null
//   "window://scale-changed"  {scaleFactor}
//   "window://close-requested" {reason}        see close_requests.cpp
#include <gdk/gdkkeysyms.h>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

// Geometry settles after the configure event has been handled by GTK, so it is read once idle.
gboolean report_geometry(gpointer data) {
  // The ShellWindow was passed to g_idle_add by schedule_geometry_report; the destroyed check
  // skips a window whose GTK window went away after the report was queued.
  ShellWindow& w = *static_cast<ShellWindow*>(data);
  if (w.destroyed) return G_SOURCE_REMOVE;
  // Clearing the pending flag before reading lets a configure event that arrives after this read
  // queue a fresh report instead of being dropped.
  g_object_set_data(G_OBJECT(w.window), "tn-geometry-pending", nullptr);
  // GTK gives size and position in logical pixels; multiplying by the scale factor yields the
  // physical pixels the events promise, e.g. an 800×600 window at scale 2 is reported as
  // 1600×1200.
  const int scale = gtk_widget_get_scale_factor(w.window);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
  gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
  if (width != w.last_width || height != w.last_height) {
    // A negative last_width is taken to mean that no size has been recorded yet; the first reading
    // only seeds the stored size, so the initial size never produces a resized event.
    const bool first = w.last_width < 0;
    w.last_width = width;
    w.last_height = height;
    if (!first)
      w.shell->emit_event("window://resized", {{"width", width * scale}, {"height", height * scale}}, w.label,
                          "native");
  }
  if (x != w.last_x || y != w.last_y) {
    // Same rule for position, with INT32_MIN as the marker for no recorded position.
    const bool first = w.last_x == INT32_MIN;
    w.last_x = x;
    w.last_y = y;
    if (!first) w.shell->emit_event("window://moved", {{"x", x * scale}, {"y", y * scale}}, w.label, "native");
  }
  return G_SOURCE_REMOVE;
}

// Coalesces bursts: configure-event and size-allocate can fire many times during one resize, and
// the object-data flag lets only one idle report be queued at a time until report_geometry clears
// it.
void schedule_geometry_report(ShellWindow* w) {
  GObject* object = G_OBJECT(w->window);
  if (g_object_get_data(object, "tn-geometry-pending") != nullptr) return;
  g_object_set_data(object, "tn-geometry-pending", GINT_TO_POINTER(1));
  g_idle_add(report_geometry, w);
}

}  // namespace

const char* close_reason_name(CloseReason reason) {
  switch (reason) {
    case CloseReason::kCloseButton:
      return "close-button";
    case CloseReason::kShortcut:
      return "shortcut";
    case CloseReason::kPage:
      return "page";
    case CloseReason::kTerminate:
      return "terminate";
  }
  return "page";
}

void ShellImpl::emit_window_event(ShellWindow& w, const char* event, const nlohmann::json& payload) {
  emit_event(event, payload, w.label, "native");
}

gboolean ShellImpl::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  auto* shell = static_cast<ShellImpl*>(self);
  // Masking with the default modifier mask drops lock modifiers such as Caps Lock and Num Lock, so
  // the shortcut still matches with them on; any other modifier held along with Ctrl, such as
  // Shift or Alt, makes it not match.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK) return FALSE;
  // With Caps Lock on the keyval arrives as GDK_KEY_Q; lowering it lets both cases match.
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (key == GDK_KEY_q) {
    // Ctrl+Q asks to end the whole shell from any window and consumes the key, so the page never
    // sees it.
    shell->request_terminate("Ctrl+Q");
    return TRUE;
  }
  // Ctrl+W closes only the window that received the key, found by matching its GTK widget among
  // the shell's windows and skipping destroyed ones; if none matches, the key falls through to the
  // page.
  if (key == GDK_KEY_w) {
    for (auto& w : shell->windows_) {
      if (!w->destroyed && w->window == widget) {
        shell->request_close(*w, CloseReason::kShortcut);
        return TRUE;
      }
    }
  }
  return FALSE;
}

void ShellImpl::connect_window_events(ShellWindow& w) {
  // The ShellWindow outlives its GTK window: the shell keeps every ShellWindow until the process ends.
  w.shell = this;
  ShellWindow* ctx = &w;

  // Returning FALSE lets GTK carry on with its own handling of the configure event; the geometry
  // itself is read later by the idle report.
  g_signal_connect(w.window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     schedule_geometry_report(static_cast<ShellWindow*>(data));
                     return FALSE;
                   }),
                   ctx);
  // Both signals lead into the same coalesced idle report, so a change seen by either one, or by
  // both, is reported once.
  g_signal_connect(w.window, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                     schedule_geometry_report(static_cast<ShellWindow*>(data));
                   }),
                   ctx);
  // Runs on every change of is-active and emits focus or blur according to the new value.
  g_signal_connect(w.window, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     auto* c = static_cast<ShellWindow*>(data);
                     const bool active = gtk_window_is_active(GTK_WINDOW(object));
                     c->shell->emit_window_event(*c, active ? "window://focus" : "window://blur", nullptr);
                   }),
                   ctx);
  g_signal_connect(w.window, "show", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* c = static_cast<ShellWindow*>(data);
                     c->shell->emit_window_event(*c, "window://shown", nullptr);
                   }),
                   ctx);
  g_signal_connect(w.window, "hide", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* c = static_cast<ShellWindow*>(data);
                     c->shell->emit_window_event(*c, "window://hidden", nullptr);
                   }),
                   ctx);
  // maximized and fullscreen are refreshed on every state event without emitting anything; a
  // minimise event is emitted only when the iconified bit is among the changed bits, so other
  // state changes never repeat it.
  g_signal_connect(w.window, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
                     auto* c = static_cast<ShellWindow*>(data);
                     ShellWindow& sw = *c;
                     const auto state = event->new_window_state;
                     sw.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
                     sw.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                     if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
                       sw.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
                       c->shell->emit_window_event(sw, sw.minimized ? "window://minimized" : "window://unminimized",
                                                   nullptr);
                     }
                     return FALSE;
                   }),
                   ctx);
  // scaleFactor is the integer scale read from the widget at the moment of the notification.
  g_signal_connect(w.window, "notify::scale-factor", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     auto* c = static_cast<ShellWindow*>(data);
                     c->shell->emit_window_event(*c, "window://scale-changed",
                                                 {{"scaleFactor", gtk_widget_get_scale_factor(GTK_WIDGET(object))}});
                   }),
                   ctx);
  // The close button goes through the same request_close path as Ctrl+W, differing only in the
  // reason reported.
  g_signal_connect(w.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* c = static_cast<ShellWindow*>(data);
                     c->shell->request_close(*c, CloseReason::kCloseButton);
                     return TRUE;  // the shell decides; GTK never destroys the window by itself
                   }),
                   ctx);
  // The key handler is given the shell rather than the ShellWindow because it finds the window by
  // its widget itself.
  g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key_press), this);
}

}  // namespace tn::shell
