/*
 * Answers the "webview" calls from the shell's GTK windows, each of which holds one WebKit view. A
 * view is found by the "label" argument or, without one, by the calling window's label. Sizes and
 * positions are reported in physical pixels by multiplying GTK's logical values by the widget's
 * scale factor.
 */
#include "shell/services/webview_service.h"

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

using nlohmann::json;

class WebviewService final : public Service {
 public:
  std::string name() const override { return "webview"; }

  void call(ShellContext& shell, ServiceCall call) override {
    auto& impl = static_cast<ShellImpl&>(shell);
    const auto& op = call.operation;
    if (op == "get_all_webviews") {
      json list = json::array();
      // Views and windows share labels, so each entry repeats the same label twice.
      for (const auto& label : impl.window_labels()) list.push_back({{"label", label}, {"windowLabel", label}});
      return call.responder->ok_json(std::move(list));
    }
    if (op == "create_webview_window") {
      return call.responder->error("creating windows from a page is not supported: the program's windows are fixed");
    }
    // value() would throw on a non-string label, so a wrong type is refused here with an answer
    // instead.
    if (call.args.contains("label") && !call.args.at("label").is_string()) {
      return call.responder->error("the web view label must be a string");
    }
    const std::string label = call.args.value("label", call.window_label);
    ShellWindow* w = impl.window(label);
    if (w == nullptr) return call.responder->error("web view not found: " + label);
    GtkWidget* view = GTK_WIDGET(w->view);
    // The factor is kept at 1 or more so that the results below are never scaled to zero.
    const int scale = std::max(1, gtk_widget_get_scale_factor(view));

    if (op == "webview_size") {
      GtkAllocation a;
      gtk_widget_get_allocation(view, &a);
      // Before the view is realised its allocation is not usable, so the window's size stands in;
      // for example, an 800x600 window at scale 2 answers 1600x1200.
      if (!gtk_widget_get_realized(view)) gtk_window_get_size(GTK_WINDOW(w->window), &a.width, &a.height);
      return call.responder->ok_json({{"width", a.width * scale}, {"height", a.height * scale}});
    }
    if (op == "webview_position") {
      // The web view fills its window: its position inside the window is the origin.
      int x = 0, y = 0;
      // An unrealised view answers 0,0.
      if (gtk_widget_get_realized(view)) gtk_widget_translate_coordinates(view, w->window, 0, 0, &x, &y);
      return call.responder->ok_json({{"x", x * scale}, {"y", y * scale}});
    }
    if (op == "internal_toggle_devtools") {
      WebKitSettings* settings = webkit_web_view_get_settings(w->view);
      // The inspector is toggled only when developer extras are on in the view's settings.
      if (!webkit_settings_get_enable_developer_extras(settings)) {
        return call.responder->error("the developer tools are not enabled in this build");
      }
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(w->view);
      // A non-null inspector web view means the inspector is open, so this call closes it;
      // otherwise it shows it.
      if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      return call.responder->ok_json(nullptr);
    }
    call.responder->error("unknown operation webview|" + op);
  }
};

}  // namespace

std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace tn::shell
