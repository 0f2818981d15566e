/*
 * Answers the pages' "window" service calls by looking an operation up by name in a static table
 * and running it against the addressed window. WindowService::call picks the window from the
 * "label" argument or the calling window. It answers get_all_windows, close and destroy itself,
 * and gives every other operation a Target for that one call. Getters turn GTK's logical pixels
 * into physical ones by multiplying by the window's scale factor, and setters convert page values
 * back through parse_size and parse_position. Failures come back as strings, which call prefixes
 * with "window|" and the operation name.
 */
#include "shell/services/window_service.h"

#include <functional>
#include <map>

#include "shell/gtk/shell_impl.h"
#include "shell/gtk/window_parking.h"
#include "shell/services/window_geometry.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// The window an operation acts on, together with its shell; both are references, so a Target must
// not outlive the call that builds it.
struct Target {
  ShellImpl& shell;
  ShellWindow& w;
  GtkWindow* window() const { return GTK_WINDOW(w.window); }
  // Clamped to at least 1, so physical values derived from it never collapse to zero or change
  // sign.
  int scale() const { return std::max(1, gtk_widget_get_scale_factor(w.window)); }
  // nullptr when the configuration has no entry for this label; is_maximizable and is_minimizable
  // then answer true.
  const config::WindowConfig* config() const { return shell.config().window(w.label); }
};

using Operation = std::function<Expected<json>(Target&, const json& args)>;

json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
json point_json(int x, int y) { return {{"x", x}, {"y", y}}; }

// Copies field for field with no scaling, so the result stays in logical pixels.
LogicalRect rect_of(const GdkRectangle& r) { return LogicalRect{r.x, r.y, r.width, r.height}; }

// monitor_json scales the logical geometry and work area by the monitor's own scale factor, not
// the window's. A monitor without a model name is described with an empty name.
json describe_monitor(GdkMonitor* monitor) {
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return monitor_json(model ? model : "", rect_of(geometry), rect_of(work), gdk_monitor_get_scale_factor(monitor));
}

// Uses the GDK window once the widget is realized; before that it uses the window's top-left
// position. Callers still treat a nullptr result.
GdkMonitor* monitor_of(Target& t) {
  GdkDisplay* display = gtk_widget_get_display(t.w.window);
  if (GdkWindow* gdk = gtk_widget_get_window(t.w.window)) return gdk_display_get_monitor_at_window(display, gdk);
  int x = 0, y = 0;
  gtk_window_get_position(t.window(), &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

// Uses the first monitor when the display names no primary one, and answers JSON null only when
// there are no monitors at all.
json primary_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? describe_monitor(monitor) : json(nullptr);
}

// A missing key or a non-boolean value, such as the string "true", is an error; nothing is
// coerced.
Expected<bool> bool_value(const json& args, std::initializer_list<const char*> keys) {
  const json* value = setter_value(args, keys);
  if (value == nullptr || !value->is_boolean()) return unexpected(std::string("expected a boolean \"value\""));
  return value->get<bool>();
}

// Client-area size in logical pixels, without any frame.
LogicalSize current_size(Target& t) {
  LogicalSize s;
  gtk_window_get_size(t.window(), &s.width, &s.height);
  return s;
}

// The frame is included only when the window is realized and visible; otherwise the inner size is
// reported. At scale 2, a frame of 810x620 is answered as 1620x1240.
json outer_size(Target& t) {
  GdkWindow* gdk = gtk_widget_get_window(t.w.window);
  if (gdk != nullptr && gtk_widget_get_visible(t.w.window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return size_json(frame.width * t.scale(), frame.height * t.scale());
  }
  const auto s = current_size(t);
  return size_json(s.width * t.scale(), s.height * t.scale());
}

// Scaled by the caller window's factor, not by that of the monitor under the pointer. With no seat
// or pointer the answer is (0,0) rather than an error.
json cursor_position(GdkDisplay* display, int scale) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return point_json(0, 0);
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return point_json(x * scale, y * scale);
}

// Setters and actions answer JSON null on success.
json ok() { return json(nullptr); }

// Built once on first use (the language makes this initialization thread-safe) and only read
// afterwards.
const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> ops = {
      // state
      {"is_visible", [](Target& t, const json&) -> Expected<json> { return bool(gtk_widget_get_visible(t.w.window)); }},
      {"is_decorated",
       [](Target& t, const json&) -> Expected<json> { return bool(gtk_window_get_decorated(t.window())); }},
      {"is_resizable",
       [](Target& t, const json&) -> Expected<json> { return bool(gtk_window_get_resizable(t.window())); }},
      {"is_always_on_top",
       [](Target& t, const json&) -> Expected<json> {
         // GTK has no getter for "keep above"; the shell records the requested state on the window.
         return g_object_get_data(G_OBJECT(t.w.window), "tn-above") != nullptr;
       }},
      {"is_closable",
       [](Target& t, const json&) -> Expected<json> { return bool(gtk_window_get_deletable(t.window())); }},
      {"is_enabled",
       [](Target& t, const json&) -> Expected<json> { return bool(gtk_widget_get_sensitive(t.w.window)); }},
      {"is_focused", [](Target& t, const json&) -> Expected<json> { return bool(gtk_window_is_active(t.window())); }},
      {"is_fullscreen", [](Target& t, const json&) -> Expected<json> { return t.w.fullscreen; }},
      {"is_maximized",
       [](Target& t, const json&) -> Expected<json> { return bool(gtk_window_is_maximized(t.window())); }},
      {"is_maximizable",
       [](Target& t, const json&) -> Expected<json> {
         // Both maximizing and resizing must be allowed for a window to count as maximizable.
         return t.config() ? t.config()->maximizable && t.config()->resizable : true;
       }},
      {"is_minimizable",
       [](Target& t, const json&) -> Expected<json> { return t.config() ? t.config()->minimizable : true; }},
      {"is_minimized",
       [](Target& t, const json&) -> Expected<json> {
         GdkWindow* gdk = gtk_widget_get_window(t.w.window);
         // GDK's iconified flag needs a realized window, so an unrealized one relies on the
         // shell's own minimized flag; either source alone makes the answer true.
         const bool iconified = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
         return iconified || t.w.minimized;
       }},
      {"title",
       [](Target& t, const json&) -> Expected<json> {
         const char* title = gtk_window_get_title(t.window());
         return std::string(title ? title : "");
       }},
      {"theme",
       [](Target& t, const json&) -> Expected<json> {
         GtkSettings* settings = gtk_widget_get_settings(t.w.window);
         gboolean dark = FALSE;
         gchar* theme = nullptr;
         // g_object_get hands out a copy of the theme name, which is freed before returning. A
         // name ending in "-dark", or the preferred-dark setting, makes the answer "dark".
         g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
         const bool named_dark = theme != nullptr && g_str_has_suffix(theme, "-dark");
         g_free(theme);
         return std::string(dark || named_dark ? "dark" : "light");
       }},
      {"activity_name", [](Target&, const json&) -> Expected<json> { return json(nullptr); }},
      {"scene_identifier", [](Target&, const json&) -> Expected<json> { return json(nullptr); }},

      // geometry (physical pixels)
      {"scale_factor", [](Target& t, const json&) -> Expected<json> { return t.scale(); }},
      {"inner_size",
       [](Target& t, const json&) -> Expected<json> {
         // At scale 2, a window of 800x600 logical pixels is answered as 1600x1200.
         const auto s = current_size(t);
         return size_json(s.width * t.scale(), s.height * t.scale());
       }},
      {"outer_size", [](Target& t, const json&) -> Expected<json> { return outer_size(t); }},
      {"outer_position",
       [](Target& t, const json&) -> Expected<json> {
         int x = 0, y = 0;
         gtk_window_get_position(t.window(), &x, &y);
         return point_json(x * t.scale(), y * t.scale());
       }},
      {"inner_position",
       [](Target& t, const json&) -> Expected<json> {
         int x = 0, y = 0;
         GdkWindow* gdk = gtk_widget_get_window(t.w.window);
         // The client-area origin comes from GDK only when the window is realized and visible;
         // otherwise the answer equals outer_position.
         if (gdk != nullptr && gtk_widget_get_visible(t.w.window)) {
           gdk_window_get_origin(gdk, &x, &y);
         } else {
           gtk_window_get_position(t.window(), &x, &y);
         }
         return point_json(x * t.scale(), y * t.scale());
       }},
      {"set_size",
       [](Target& t, const json& args) -> Expected<json> {
         // "value" is tried before "size".
         const json* value = setter_value(args, {"value", "size"});
         if (value == nullptr) return unexpected(std::string("set_size needs a size"));
         // Physical input is divided by the scale: {"type":"Physical","width":1600,"height":1200}
         // at scale 2 gives 800x600.
         auto size = parse_size(*value, t.scale());
         if (!size) return unexpected(size.error());
         // A window that the user may not resize keeps exactly the size the program gives it.
         if (!gtk_window_get_resizable(t.window())) gtk_widget_set_size_request(t.w.window, size->width, size->height);
         gtk_window_resize(t.window(), size->width, size->height);
         return ok();
       }},
      {"set_position",
       [](Target& t, const json& args) -> Expected<json> {
         const json* value = setter_value(args, {"value", "position"});
         if (value == nullptr) return unexpected(std::string("set_position needs a position"));
         auto point = parse_position(*value, t.scale());
         if (!point) return unexpected(point.error());
         // Moves through the window parking helper rather than calling gtk_window_move directly.
         move_window(t.w, *point);
         return ok();
       }},
      {"center",
       [](Target& t, const json&) -> Expected<json> {
         // Centres in the work area of the window's current monitor. For a work area of (0,0)
         // 1920x1080 and a window of 800x600, the window moves to (560,240).
         GdkMonitor* monitor = monitor_of(t);
         if (monitor == nullptr) return unexpected(std::string("no monitor to centre the window on"));
         GdkRectangle work;
         gdk_monitor_get_workarea(monitor, &work);
         const auto at = centre_in(rect_of(work), current_size(t));
         gtk_window_move(t.window(), at.x, at.y);
         return ok();
       }},

      // monitors and pointer
      {"current_monitor",
       [](Target& t, const json&) -> Expected<json> {
         // JSON null when no monitor is found.
         GdkMonitor* monitor = monitor_of(t);
         return monitor ? describe_monitor(monitor) : json(nullptr);
       }},
      {"primary_monitor",
       [](Target& t, const json&) -> Expected<json> { return primary_monitor(gtk_widget_get_display(t.w.window)); }},
      {"available_monitors",
       [](Target& t, const json&) -> Expected<json> {
         GdkDisplay* display = gtk_widget_get_display(t.w.window);
         json list = json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
           list.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
         }
         return list;
       }},
      {"monitor_from_point",
       [](Target& t, const json& args) -> Expected<json> {
         // The point is read from "value" or from the args themselves. It is converted to logical
         // pixels to match the logical monitor geometry below.
         auto point = parse_position(args.contains("value") ? args.at("value") : args, t.scale());
         if (!point) return unexpected(point.error());
         GdkDisplay* display = gtk_widget_get_display(t.w.window);
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
           GdkMonitor* monitor = gdk_display_get_monitor(display, i);
           GdkRectangle g;
           gdk_monitor_get_geometry(monitor, &g);
           // Half-open ranges: with monitors at x 0–1919 and 1920–3839, the point x=1920 belongs
           // to the second. The first match wins; if no monitor contains the point, the answer is
           // null.
           if (point->x >= g.x && point->x < g.x + g.width && point->y >= g.y && point->y < g.y + g.height) {
             return describe_monitor(monitor);
           }
         }
         return json(nullptr);
       }},
      {"cursor_position",
       [](Target& t, const json&) -> Expected<json> {
         return cursor_position(gtk_widget_get_display(t.w.window), t.scale());
       }},

      // actions
      {"show",
       [](Target& t, const json&) -> Expected<json> {
         show_window(t.w);
         return ok();
       }},
      {"hide",
       [](Target& t, const json&) -> Expected<json> {
         gtk_widget_hide(t.w.window);
         return ok();
       }},
      {"set_focus",
       [](Target& t, const json&) -> Expected<json> {
         focus_window(t.w);
         return ok();
       }},
      {"minimize",
       [](Target& t, const json&) -> Expected<json> {
         minimize_window(t.w);
         return ok();
       }},
      {"unminimize",
       [](Target& t, const json&) -> Expected<json> {
         unminimize_window(t.w);
         return ok();
       }},
      {"internal_toggle_maximize",
       [](Target& t, const json&) -> Expected<json> {
         // A non-resizable window is left as it is, and the call still succeeds.
         if (!gtk_window_get_resizable(t.window())) return ok();
         if (gtk_window_is_maximized(t.window())) {
           gtk_window_unmaximize(t.window());
         } else {
           gtk_window_maximize(t.window());
         }
         return ok();
       }},
      {"set_always_on_top",
       [](Target& t, const json& args) -> Expected<json> {
         auto on = bool_value(args, {"value", "alwaysOnTop"});
         if (!on) return unexpected(on.error());
         gtk_window_set_keep_above(t.window(), *on);
         // Records the requested state, not the window manager's, so is_always_on_top reads back
         // what the page asked for.
         g_object_set_data(G_OBJECT(t.w.window), "tn-above", GINT_TO_POINTER(*on ? 1 : 0));
         return ok();
       }},
      {"start_dragging",
       [](Target& t, const json&) -> Expected<json> {
         GdkDisplay* display = gtk_widget_get_display(t.w.window);
         GdkSeat* seat = gdk_display_get_default_seat(display);
         GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
         if (pointer == nullptr) return unexpected(std::string("no pointer to drag the window with"));
         int x = 0, y = 0;
         gdk_device_get_position(pointer, nullptr, &x, &y);
         // Starts a move drag with button 1 from the pointer's current root position, as if that
         // button had been pressed there.
         gtk_window_begin_move_drag(t.window(), 1, x, y, GDK_CURRENT_TIME);
         return ok();
       }},
  };
  return ops;
}

class WindowService final : public Service {
 public:
  std::string name() const override { return "window"; }

  void call(ShellContext& shell, ServiceCall call) override {
    auto& impl = static_cast<ShellImpl&>(shell);
    // get_all_windows needs no window, so it is answered before any label is resolved.
    if (call.operation == "get_all_windows") return call.responder->ok_json(impl.window_labels());
    if (call.args.contains("label") && !call.args.at("label").is_string()) {
      return call.responder->error("the window label must be a string");
    }
    // With no "label" argument, the window that made the call is targeted.
    const std::string label = call.args.value("label", call.window_label);
    ShellWindow* w = impl.window(label);
    if (w == nullptr) return call.responder->error("window not found: " + label);

    // Closing answers first: closing "main" ends the process.
    if (call.operation == "close" || call.operation == "destroy") {
      call.responder->ok_json(nullptr);
      const bool destroy = call.operation == "destroy";
      // Captures the label, not the pointer, and looks the window up again on the main loop, so a
      // window already gone by then is skipped. close goes through request_close with kPage, while
      // destroy skips that request.
      impl.post_to_main([&impl, label, destroy] {
        ShellWindow* target = impl.window(label);
        if (target == nullptr) return;
        if (destroy) {
          impl.destroy_window(*target);
        } else {
          impl.request_close(*target, CloseReason::kPage);
        }
      });
      return;
    }
    auto it = operations().find(call.operation);
    if (it == operations().end()) return call.responder->error("unknown operation window|" + call.operation);
    // A fresh Target per call, holding references only for the operation's duration.
    Target target{impl, *w};
    auto result = it->second(target, call.args);
    // Example error: "window|set_size: set_size needs a size".
    if (!result) return call.responder->error("window|" + call.operation + ": " + result.error());
    call.responder->ok_json(std::move(*result));
  }
};

}  // namespace

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace tn::shell
