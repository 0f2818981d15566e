/*
 * Runs the pages' "tray" calls. Each icon is a Tray record in trays_, keyed by a resource id and
 * owning one StatusNotifierItem. Clicks and menu picks come back through on_click and the menu
 * callback, as events sent only to the window that made the icon or the menu. create builds the
 * item, then applies the icon, menu, tooltip and title options through the same change() used by
 * later per-rid calls; a failure on icon or menu removes the half-made tray. Menu contents live in
 * the shared MenuTable, and menus are followed for changes only after on_ready has run.
 */
#include "shell/services/tray_service.h"

#include <filesystem>
#include <map>
#include <memory>

#include "config/app_config.h"
#include "shell/gtk/shell_impl.h"
#include "shell/services/status_notifier_item.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// owner is the label of the window that created the icon and receives its click events. menu is a
// MenuTable resource id, empty for no menu.
struct Tray {
  std::string id;
  std::string owner;
  std::unique_ptr<StatusNotifierItem> item;
  std::optional<std::uint32_t> menu;
  bool show_menu_on_left_click = true;
};

// The id is joined to the configured identifier to name the item, so only ASCII letters, digits,
// '-' and '_', from 1 to 64 characters, pass; "my tray" fails on the space.
bool valid_tray_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

class TrayService final : public Service {
 public:
  TrayService(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus)
      : images_(std::move(images)), menus_(std::move(menus)) {}
  ~TrayService() override { remove_all(); }

  std::string name() const override { return "tray"; }

  void on_ready(ShellContext& shell) override {
    shell_ = &shell;
    // The table reports a changed menu by resource id, and every tray holding that id is
    // re-exported, so one edit reaches all icons that share the menu.
    menus_->on_change([this](std::uint32_t rid) {
      for (auto& [tray_rid, tray] : trays_) {
        if (tray.menu == rid) attach_menu(tray);
      }
    });
  }

  void on_exit(ShellContext&) override { remove_all(); }

  void call(ShellContext& shell, ServiceCall call) override {
    shell_ = &shell;
    const auto& op = call.operation;
    const auto& args = call.args;
    if (op == "new") return answer(call, create(shell, call));
    // These two look a tray up by its page-given id rather than by rid. An unknown id answers null
    // or false, not an error.
    if (op == "get_by_id" || op == "remove_by_id") {
      const std::string id = args.value("id", std::string());
      auto it = find_by_id(id);
      if (op == "get_by_id") return call.responder->ok_json(it == trays_.end() ? json(nullptr) : json(it->first));
      if (it == trays_.end()) return call.responder->ok_json(false);
      destroy(it->second);
      trays_.erase(it);
      return call.responder->ok_json(true);
    }
    // Every other operation addresses a tray by its numeric "rid"; a negative or fractional number
    // is refused like a missing one.
    if (!args.contains("rid") || !args.at("rid").is_number_unsigned()) {
      return call.responder->error("tray|" + op + ": expected the tray's resource id \"rid\"");
    }
    auto it = trays_.find(args.at("rid").get<std::uint32_t>());
    if (it == trays_.end()) return call.responder->error("tray|" + op + ": no such tray icon");
    answer(call, change(it->second, op, args));
  }

 private:
  static void answer(const ServiceCall& call, Expected<json> result) {
    if (!result) return call.responder->error("tray|" + call.operation + ": " + result.error());
    call.responder->ok_json(std::move(*result));
  }

  std::map<std::uint32_t, Tray>::iterator find_by_id(const std::string& id) {
    for (auto it = trays_.begin(); it != trays_.end(); ++it) {
      if (it->second.id == id) return it;
    }
    return trays_.end();
  }

  Expected<json> create(ShellContext& shell, const ServiceCall& call) {
    // Options are accepted either wrapped in "options" or as the arguments themselves.
    const auto& options = call.args.contains("options") ? call.args.at("options") : call.args;
    std::string id = options.value("id", std::string());
    // Without an id, a fresh resource number names the tray, for example "tray-7". The rid below
    // takes another number, so the id's number and the rid differ.
    if (id.empty()) id = "tray-" + std::to_string(next_resource_id());
    if (!valid_tray_id(id))
      return unexpected(std::string("a tray id may hold letters, digits, '-' and '_' (64 at most)"));
    // Duplicate ids are refused because get_by_id and remove_by_id act on the first tray with a
    // matching id.
    if (find_by_id(id) != trays_.end()) return unexpected("a tray icon with the id \"" + id + "\" exists already");

    Tray tray;
    tray.id = id;
    tray.owner = call.window_label;
    const auto rid = next_resource_id();
    // Registers with the desktop's tray host over D-Bus without waiting; with no host the icon
    // simply does not appear. Clicks go to the page that made the icon as "tray://click".
    tray.item = std::make_unique<StatusNotifierItem>(shell.config().identifier + "-" + id, shell.config().product_name,
                                                     [this, rid](const TrayClick& click) { on_click(rid, click); });
    // The tray is stored before its options are applied so that cleanup_failed and on_click can
    // find it by rid.
    auto [it, inserted] = trays_.emplace(rid, std::move(tray));
    Tray& t = it->second;
    // set_icon always runs; with no "icon" option it sets no icon rather than failing.
    if (auto ok = change(t, "set_icon", options); !ok) return cleanup_failed(rid, ok.error());
    if (options.contains("menu")) {
      if (auto ok = change(t, "set_menu", options); !ok) return cleanup_failed(rid, ok.error());
    } else {
      // Without a "menu" option the tray has no menu id, so this exports an empty menu.
      attach_menu(t);
    }
    // Errors from these are ignored. Both set the same item title, so when both are given the
    // title wins because it is applied last.
    if (options.contains("tooltip")) (void)change(t, "set_tooltip", options);
    if (options.contains("title")) (void)change(t, "set_title", options);
    if (options.contains("showMenuOnLeftClick") && options.at("showMenuOnLeftClick").is_boolean()) {
      t.show_menu_on_left_click = options.at("showMenuOnLeftClick").get<bool>();
    }
    // The item is made active only after every option has been applied.
    t.item->set_active(true);
    return json{{"rid", rid}, {"id", t.id}};
  }

  // Erases the tray stored under rid, destroying its item, and passes the error on; used when
  // create fails after the tray was stored.
  Expected<json> cleanup_failed(std::uint32_t rid, const std::string& error) {
    auto it = trays_.find(rid);
    if (it != trays_.end()) {
      destroy(it->second);
      trays_.erase(it);
    }
    return unexpected(error);
  }

  // Applies one setter named by op to the tray; the same code serves create and later calls by
  // rid.
  Expected<json> change(Tray& t, const std::string& op, const json& args) {
    if (op == "set_icon" || op == "set_icon_with_as_template") {
      const auto& icon = args.contains("icon") ? args.at("icon") : json();
      if (icon.is_null()) return set_icon(t, std::nullopt);
      if (!icon.is_number_unsigned()) return unexpected(std::string("\"icon\" must be an image resource id"));
      auto image = images_->get(icon.get<std::uint32_t>());
      if (!image) return unexpected("no image with resource id " + std::to_string(icon.get<std::uint32_t>()));
      return set_icon(t, std::move(image));
    }
    // Accepted and ignored, answering null.
    if (op == "set_icon_as_template") return json(nullptr);  // a macOS rendering hint
    if (op == "set_menu") {
      const auto& menu = args.contains("menu") ? args.at("menu") : json();
      if (menu.is_null()) {
        t.menu.reset();
      } else {
        // The menu must exist in the table when it is set; if it is gone later, attach_menu
        // exports an empty menu.
        if (!menu.is_number_unsigned() || menus_->get(menu.get<std::uint32_t>()) == nullptr) {
          return unexpected(std::string("\"menu\" must be the resource id of a menu"));
        }
        t.menu = menu.get<std::uint32_t>();
      }
      attach_menu(t);
      return json(nullptr);
    }
    if (op == "set_tooltip" || op == "set_title") {
      // Each operation reads its own key, and a missing or non-string value sets an empty title.
      const auto& key = op == "set_tooltip" ? "tooltip" : "title";
      const auto& text = args.contains(key) ? args.at(key) : json();
      // StatusNotifierItem hosts show the title as the tooltip.
      t.item->set_title(text.is_string() ? text.get<std::string>() : std::string());
      return json(nullptr);
    }
    if (op == "set_visible") {
      // The flag may come as "visible" or "value"; anything that is not a boolean is refused.
      const auto& visible = args.contains("visible") ? args.at("visible") : args.value("value", json());
      if (!visible.is_boolean()) return unexpected(std::string("expected a boolean \"visible\""));
      t.item->set_active(visible.get<bool>());
      return json(nullptr);
    }
    if (op == "set_show_menu_on_left_click") {
      const auto& on = args.contains("onLeft") ? args.at("onLeft") : args.value("value", json());
      if (!on.is_boolean()) return unexpected(std::string("expected a boolean \"onLeft\""));
      // The host opens the exported menu itself; a page that wants the left click for itself
      // reads "tray://click" and leaves this off.
      t.show_menu_on_left_click = on.get<bool>();
      return json(nullptr);
    }
    if (op == "set_temp_dir_path") {
      // This operation is refused outright.
      return unexpected(std::string("the tray sends its icon over D-Bus and keeps no files"));
    }
    return unexpected("unknown operation tray|" + op);
  }

  Expected<json> set_icon(Tray& t, std::optional<Image> image) {
    t.item->set_icon(image);
    return json(nullptr);
  }

  void attach_menu(Tray& t) {
    Menu* menu = t.menu ? menus_->get(*t.menu) : nullptr;
    if (menu == nullptr) {
      t.item->set_menu({}, nullptr);
      return;
    }
    const std::uint32_t menu_rid = *t.menu;
    const std::string owner = menu->owner;
    t.item->set_menu(menu->items, [this, menu_rid, owner](const std::string& item_id) {
      // A pick that arrives while shell_ is unset is dropped.
      if (shell_ != nullptr) shell_->emit_event("menu://click", {{"menu", menu_rid}, {"id", item_id}}, owner, "native");
    });
  }

  void on_click(std::uint32_t rid, const TrayClick& click) {
    auto it = trays_.find(rid);
    // A click for a removed tray, or one arriving before shell_ is set, is dropped.
    if (it == trays_.end() || shell_ == nullptr) return;
    // A host reports a whole click; the page hears the press and the release.
    for (const char* state : {"Down", "Up"}) {
      shell_->emit_event("tray://click",
                         {{"id", it->second.id},
                          {"button", click.button},
                          {"buttonState", state},
                          {"position", {{"x", click.x}, {"y", click.y}}}},
                         it->second.owner, "native");
    }
  }

  void destroy(Tray& t) { t.item.reset(); }

  // Runs from on_exit and again from the destructor; the second run finds an empty map.
  void remove_all() {
    for (auto& [rid, tray] : trays_) destroy(tray);
    trays_.clear();
  }

  std::shared_ptr<ImageTable> images_;
  std::shared_ptr<MenuTable> menus_;
  ShellContext* shell_ = nullptr;
  std::map<std::uint32_t, Tray> trays_;
};

}  // namespace

std::unique_ptr<Service> make_tray_service(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus) {
  return std::make_unique<TrayService>(std::move(images), std::move(menus));
}

}  // namespace tn::shell
