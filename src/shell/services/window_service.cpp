#include "shell/services/window_service.h"

#include <functional>
#include <map>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

using nlohmann::json;
using Operation = std::function<Expected<json>(ShellWindow&, const json& args)>;

json logical_size(int width, int height) { return {{"width", width}, {"height", height}}; }

const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> ops = {
      {"is_visible", [](ShellWindow& w, const json&) -> Expected<json> { return bool(gtk_widget_get_visible(w.window)); }},
      {"is_decorated",
       [](ShellWindow& w, const json&) -> Expected<json> { return bool(gtk_window_get_decorated(GTK_WINDOW(w.window))); }},
      {"is_resizable",
       [](ShellWindow& w, const json&) -> Expected<json> { return bool(gtk_window_get_resizable(GTK_WINDOW(w.window))); }},
      {"is_always_on_top",
       [](ShellWindow& w, const json&) -> Expected<json> {
         return g_object_get_data(G_OBJECT(w.window), "tn-above") != nullptr;
       }},
      {"title", [](ShellWindow& w, const json&) -> Expected<json> {
         const char* t = gtk_window_get_title(GTK_WINDOW(w.window));
         return std::string(t ? t : "");
       }},
      {"inner_size",
       [](ShellWindow& w, const json&) -> Expected<json> {
         int width = 0, height = 0;
         gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
         const int scale = gtk_widget_get_scale_factor(w.window);
         return logical_size(width * scale, height * scale);
       }},
      {"scale_factor",
       [](ShellWindow& w, const json&) -> Expected<json> { return gtk_widget_get_scale_factor(w.window); }},
      {"show",
       [](ShellWindow& w, const json&) -> Expected<json> {
         gtk_widget_show(w.window);
         return json(nullptr);
       }},
      {"hide",
       [](ShellWindow& w, const json&) -> Expected<json> {
         gtk_widget_hide(w.window);
         return json(nullptr);
       }},
  };
  return ops;
}

class WindowService final : public Service {
 public:
  std::string name() const override { return "window"; }

  void call(ShellContext& shell, ServiceCall call) override {
    auto& impl = static_cast<ShellImpl&>(shell);
    const std::string label = call.args.value("label", call.window_label);
    ShellWindow* w = impl.window(label);
    if (w == nullptr) return call.responder->error("window not found: " + label);
    auto it = operations().find(call.operation);
    if (it == operations().end()) return call.responder->error("unknown operation window|" + call.operation);
    auto result = it->second(*w, call.args);
    if (!result) return call.responder->error(result.error());
    call.responder->ok_json(std::move(*result));
  }
};

}  // namespace

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace tn::shell
