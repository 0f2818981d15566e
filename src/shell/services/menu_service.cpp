/*
 * Serves the "menu" IPC operations: creating menus, editing items, reading them back and popping a
 * menu up at the pointer. MenuService::call handles new and create_default itself. For everything
 * else it finds the operation in the static operations table, resolves the "rid" argument to a
 * Menu, and passes both to the handler through a MenuCall. Handlers report failure through
 * Expected, which call turns into an error response prefixed with the operation name. Each
 * successful operation not listed as a read then calls MenuTable::changed so listeners can rebuild
 * what they show.
 */
#include "shell/services/menu_service.h"

#include <functional>
#include <map>

#include "shell/gtk/shell_impl.h"
#include "shell/services/menu_gtk.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// Per-call context built in call. By the time any handler runs, menu already points at the Menu
// for rid.
struct MenuCall {
  ShellImpl& shell;
  MenuTable& menus;
  const ServiceCall& call;
  std::uint32_t rid = 0;
  Menu* menu = nullptr;
};

using Operation = std::function<Expected<json>(MenuCall&)>;

// Resolves args.id to an item anywhere in the tree. An empty or missing id is an error rather than
// a search.
Expected<MenuItem*> item_argument(MenuCall& c) {
  const std::string id = c.call.args.value("id", std::string());
  if (id.empty()) return unexpected(std::string("expected the menu item's \"id\""));
  MenuItem* item = c.menu->find(id);
  if (item == nullptr) return unexpected("no menu item \"" + id + "\"");
  return item;
}

// Accepts the named key or a generic "value"; for example, {"value": true} satisfies set_enabled.
// Anything that is not a boolean is an error.
Expected<bool> bool_argument(const json& args, const char* key) {
  if (args.contains(key) && args.at(key).is_boolean()) return args.at(key).get<bool>();
  if (args.contains("value") && args.at("value").is_boolean()) return args.at("value").get<bool>();
  return unexpected(std::string("expected a boolean \"") + key + "\"");
}

// "items" takes precedence when both keys are present. A single "item" is wrapped in a one-element
// vector.
Expected<std::vector<MenuItem>> items_argument(const json& args) {
  if (args.contains("items")) return parse_menu_items(args.at("items"));
  if (args.contains("item")) {
    auto item = parse_menu_item(args.at("item"));
    if (!item) return unexpected(item.error());
    return std::vector<MenuItem>{std::move(*item)};
  }
  return unexpected(std::string("expected \"items\" (or one \"item\")"));
}

Expected<json> with_item(MenuCall& c, const std::function<json(MenuItem&)>& fn) {
  auto item = item_argument(c);
  if (!item) return unexpected(item.error());
  return fn(**item);
}

// A given position is fixed by the caller: append passes the current size and prepend passes 0.
// nullopt means insert, which must read an unsigned "position" from the arguments. Items are
// parsed before the position is read.
Expected<json> insert_items(MenuCall& c, std::optional<std::size_t> position) {
  auto items = items_argument(c.call.args);
  if (!items) return unexpected(items.error());
  std::size_t at = position.value_or(c.menu->items.size());
  if (!position) {
    const auto& p = c.call.args.contains("position") ? c.call.args.at("position") : json();
    if (!p.is_number_unsigned()) return unexpected(std::string("expected a \"position\""));
    at = p.get<std::size_t>();
  }
  if (auto ok = c.menu->insert(at, std::move(*items)); !ok) return unexpected(ok.error());
  return json(nullptr);
}

// Menu-bar operations from other platforms; each one answers an error naming the operation.
Expected<json> unavailable(MenuCall& c) {
  return unexpected("menu|" + c.call.operation +
                    " is not available on this desktop: the program's menus live in the tray");
}

const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> ops = {
      {"append", [](MenuCall& c) { return insert_items(c, c.menu->items.size()); }},
      {"prepend", [](MenuCall& c) { return insert_items(c, 0); }},
      {"insert", [](MenuCall& c) { return insert_items(c, std::nullopt); }},
      {"items", [](MenuCall& c) -> Expected<json> { return c.menu->items_json(); }},
      {"get",
       [](MenuCall& c) -> Expected<json> {
         // A missing or unknown id makes get answer null rather than an error.
         MenuItem* item = c.menu->find(c.call.args.value("id", std::string()));
         return item ? menu_item_json(*item) : json(nullptr);
       }},
      {"remove",
       [](MenuCall& c) -> Expected<json> {
         const std::string id = c.call.args.value("id", std::string());
         if (!c.menu->remove(id)) return unexpected("no menu item \"" + id + "\"");
         return json(nullptr);
       }},
      {"remove_at",
       [](MenuCall& c) -> Expected<json> {
         const auto& p = c.call.args.contains("position") ? c.call.args.at("position") : json();
         if (!p.is_number_unsigned()) return unexpected(std::string("expected a \"position\""));
         if (auto ok = c.menu->remove_at(p.get<std::size_t>()); !ok) return unexpected(ok.error());
         return json(nullptr);
       }},
      {"text", [](MenuCall& c) { return with_item(c, [](MenuItem& i) { return json(i.text); }); }},
      {"set_text",
       [](MenuCall& c) -> Expected<json> {
         // The text is checked before the item lookup, so a bad text is reported even when the id
         // is also wrong.
         const json* text = c.call.args.contains("text") ? &c.call.args.at("text") : nullptr;
         if (text == nullptr || !text->is_string()) return unexpected(std::string("expected a \"text\""));
         return with_item(c, [&](MenuItem& i) {
           i.text = text->get<std::string>();
           return json(nullptr);
         });
       }},
      {"is_enabled", [](MenuCall& c) { return with_item(c, [](MenuItem& i) { return json(i.enabled); }); }},
      {"set_enabled",
       [](MenuCall& c) -> Expected<json> {
         auto on = bool_argument(c.call.args, "enabled");
         if (!on) return unexpected(on.error());
         return with_item(c, [&](MenuItem& i) {
           i.enabled = *on;
           return json(nullptr);
         });
       }},
      {"is_checked",
       [](MenuCall& c) { return with_item(c, [](MenuItem& i) { return json(i.checked.value_or(false)); }); }},
      {"set_checked",
       [](MenuCall& c) -> Expected<json> {
         auto on = bool_argument(c.call.args, "checked");
         if (!on) return unexpected(on.error());
         return with_item(c, [&](MenuItem& i) {
           i.checked = *on;
           return json(nullptr);
         });
       }},
      {"set_accelerator",
       [](MenuCall& c) -> Expected<json> {
         const std::string accelerator = c.call.args.value("accelerator", std::string());
         return with_item(c, [&](MenuItem& i) {
           i.accelerator = accelerator;
           return json(nullptr);
         });
       }},
      {"set_icon",
       [](MenuCall& c) -> Expected<json> {
         // Anything but an unsigned number clears the icon, including an absent argument.
         const auto& icon = c.call.args.contains("icon") ? c.call.args.at("icon") : json();
         return with_item(c, [&](MenuItem& i) {
           i.icon = icon.is_number_unsigned() ? std::optional<std::uint32_t>(icon.get<std::uint32_t>()) : std::nullopt;
           return json(nullptr);
         });
       }},
      {"popup",
       [](MenuCall& c) -> Expected<json> {
         // The target window defaults to the calling window.
         const std::string label = c.call.args.value("label", c.call.window_label);
         ShellWindow* w = c.shell.window(label);
         if (w == nullptr) return unexpected("window not found: " + label);
         // Each popup builds a fresh GtkMenu from the current model and attaches it to the
         // window's widget.
         GtkWidget* menu = build_gtk_menu(c.shell, c.menus, c.rid);
         gtk_menu_attach_to_widget(GTK_MENU(menu), w->window, nullptr);
         g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                            // Destroyed once idle: the activation of the chosen item runs first.
                            g_idle_add(
                                [](gpointer m) -> gboolean {
                                  gtk_widget_destroy(GTK_WIDGET(m));
                                  return G_SOURCE_REMOVE;
                                },
                                shell);
                          }),
                          nullptr);
         gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
         return json(nullptr);
       }},
      {"set_as_app_menu", unavailable},
      {"set_as_window_menu", unavailable},
      {"set_as_help_menu_for_nsapp", unavailable},
      {"set_as_windows_menu_for_nsapp", unavailable},
  };
  return ops;
}

class MenuService final : public Service {
 public:
  explicit MenuService(std::shared_ptr<MenuTable> menus) : menus_(std::move(menus)) {}
  std::string name() const override { return "menu"; }

  void call(ShellContext& shell, ServiceCall call) override {
    const auto& op = call.operation;
    // These two operations need no rid. The owner is the calling window, which is where the menu's
    // click events go. create_default ignores any items.
    if (op == "new" || op == "create_default") {
      Menu menu;
      menu.owner = call.window_label;
      if (op == "new" && call.args.contains("items")) {
        auto items = parse_menu_items(call.args.at("items"));
        if (!items) return call.responder->error("menu|new: " + items.error());
        menu.items = std::move(*items);
      }
      return call.responder->ok_json(menus_->add(std::move(menu)));
    }
    auto it = operations().find(op);
    if (it == operations().end()) return call.responder->error("unknown operation menu|" + op);
    // The rid must be an unsigned number; otherwise the call stops before any handler runs.
    if (!call.args.contains("rid") || !call.args.at("rid").is_number_unsigned()) {
      return call.responder->error("menu|" + op + ": expected the menu's resource id \"rid\"");
    }
    // The shell passed to services is cast to ShellImpl here, as popup needs its windows.
    MenuCall c{static_cast<ShellImpl&>(shell), *menus_, call, call.args.at("rid").get<std::uint32_t>()};
    c.menu = menus_->get(c.rid);
    if (c.menu == nullptr) return call.responder->error("no menu with resource id " + std::to_string(c.rid));
    auto result = it->second(c);
    if (!result) return call.responder->error("menu|" + op + ": " + result.error());
    // popup counts as a read, so showing a menu does not trigger a rebuild. Failed calls have
    // already returned above, so only successful writes notify listeners.
    const bool reads =
        op == "items" || op == "get" || op == "text" || op == "is_enabled" || op == "is_checked" || op == "popup";
    if (!reads) menus_->changed(c.rid);
    call.responder->ok_json(std::move(*result));
  }

 private:
  std::shared_ptr<MenuTable> menus_;
};

}  // namespace

std::unique_ptr<Service> make_menu_service(std::shared_ptr<MenuTable> menus) {
  return std::make_unique<MenuService>(std::move(menus));
}

}  // namespace tn::shell
