/*
 * Turns a menu model from the MenuTable into a GtkMenu tree and wires item activations back to the
 * page. build_gtk_menu looks the menu up by rid, and fill walks its items recursively, making
 * separator, check or plain items and nested GtkMenus for submenus. Each leaf item gets a heap
 * Activation holding the rid and item id. on_activate looks the menu up again at click time, so a
 * menu removed since the build produces no event.
 */
#include "shell/services/menu_gtk.h"

#include <memory>
#include <string>

#include "shell/shell_context.h"

namespace tn::shell {

namespace {

// Per-item signal data. It holds the rid and id rather than a pointer to the item, so each click
// resolves against the current model.
struct Activation {
  ShellContext* shell;
  MenuTable* menus;
  std::uint32_t rid;
  std::string id;
};

void on_activate(GtkMenuItem* widget, gpointer data) {
  auto* a = static_cast<Activation*>(data);
  Menu* menu = a->menus->get(a->rid);
  if (menu == nullptr) return;
  // Only check items copy the widget's toggled state back into the model before the click event is
  // sent.
  if (MenuItem* item = menu->find(a->id); item != nullptr && item->checked && GTK_IS_CHECK_MENU_ITEM(widget)) {
    item->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != FALSE;
  }
  a->shell->emit_event("menu://click", {{"menu", a->rid}, {"id", a->id}}, menu->owner, "native");
}

void fill(GtkWidget* gtk_menu, const std::vector<MenuItem>& items, ShellContext& shell, MenuTable& menus,
          std::uint32_t rid) {
  for (const auto& item : items) {
    GtkWidget* widget = nullptr;
    if (item.separator) {
      widget = gtk_separator_menu_item_new();
    } else if (item.checked) {
      widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      // Set before connecting: setting the state activates the item.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), *item.checked);
    } else {
      widget = gtk_menu_item_new_with_label(item.text.c_str());
    }
    gtk_widget_set_sensitive(widget, item.enabled);
    if (!item.submenu.empty()) {
      GtkWidget* sub = gtk_menu_new();
      fill(sub, item.submenu, shell, menus, rid);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
    } else if (!item.separator) {
      // Ownership passes to the signal connection. The destroy-notify lambda deletes the
      // Activation when the handler is disconnected.
      auto activation = std::make_unique<Activation>(Activation{&shell, &menus, rid, item.id});
      g_signal_connect_data(
          widget, "activate", G_CALLBACK(on_activate), activation.release(),
          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, static_cast<GConnectFlags>(0));
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), widget);
  }
}

}  // namespace

GtkWidget* build_gtk_menu(ShellContext& shell, MenuTable& menus, std::uint32_t rid) {
  Menu* menu = menus.get(rid);
  if (menu == nullptr) return nullptr;
  GtkWidget* gtk_menu = gtk_menu_new();
  fill(gtk_menu, menu->items, shell, menus, rid);
  return gtk_menu;
}

}  // namespace tn::shell
