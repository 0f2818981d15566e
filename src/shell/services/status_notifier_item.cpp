/*
 * Shows a tray icon over the session D-Bus. The constructor requests a bus name that is unique
 * within the process. Once the bus is acquired, the item object is exported with read-only
 * properties answered from `Impl`'s fields. Once the name is owned, a watch on the tray watcher
 * registers the item each time the watcher appears. A dbusmenu server at a per-item path serves
 * the menu that `set_menu` builds: leaf items report their id to the pick handler, and clicks on
 * the icon go to the click handler. Setters update `Impl` and emit signals telling the host to
 * read the properties again.
 */
#include "shell/services/status_notifier_item.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace tn::shell {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Parsed once per item in the constructor. `interfaces[0]` of the result is the interface exported
// in `on_bus`.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Numbers the items of this process, so each one gets its own bus name and menu path.
std::atomic<int> item_counter{0};

// Allocated once per leaf menu item. It points at `Impl::on_pick` rather than copying it, so a
// handler that `set_menu` installs later is the one called.
struct PickTarget {
  StatusNotifierItem::MenuHandler* handler;
  std::string id;
};

}  // namespace

// Reorders each pixel's bytes from R,G,B,A to A,R,G,B. For example, 11 22 33 FF becomes FF 11 22
// 33.
std::vector<std::uint8_t> argb32_from_rgba(const Image& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  // The i + 3 guard skips a trailing partial pixel, whose bytes stay zero.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 3];
    out[i + 1] = image.rgba[i];
    out[i + 2] = image.rgba[i + 1];
    out[i + 3] = image.rgba[i + 2];
  }
  return out;
}

// Every bus and menu callback receives this object's address. `impl_` never moves it while the
// item lives.
struct StatusNotifierItem::Impl {
  std::string id;
  std::string title;
  std::string bus_name;
  std::string menu_path;
  // Reported as the Status property: "Active" when true, "Passive" when false.
  bool active = true;
  std::optional<Image> icon;
  ClickHandler on_click;
  MenuHandler on_pick;

  GDBusConnection* connection = nullptr;
  guint owner_id = 0;
  guint watcher_watch = 0;
  guint registration = 0;
  GDBusNodeInfo* node = nullptr;
  DbusmenuServer* menu_server = nullptr;
  DbusmenuMenuitem* menu_root = nullptr;

  // Stops the name watch, the object export and the name ownership first, then drops references to
  // the menu, the node info and the connection.
  ~Impl() {
    if (watcher_watch != 0) g_bus_unwatch_name(watcher_watch);
    if (registration != 0 && connection != nullptr) g_dbus_connection_unregister_object(connection, registration);
    if (owner_id != 0) g_bus_unown_name(owner_id);
    if (menu_server != nullptr) g_object_unref(menu_server);
    if (menu_root != nullptr) g_object_unref(menu_root);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (connection != nullptr) g_object_unref(connection);
  }

  // Before the object is exported, signals are dropped. A floating `args` value is sunk and
  // released there so it does not leak.
  void signal(const char* name, GVariant* args = nullptr) {
    if (connection == nullptr || registration == 0) {
      if (args != nullptr) g_variant_unref(g_variant_ref_sink(args));
      return;
    }
    g_dbus_connection_emit_signal(connection, nullptr, kItemPath, kItemInterface, name, args, nullptr);
  }

  // Builds an empty array when there is no icon, or one (width, height, ARGB bytes) entry.
  GVariant* pixmaps() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (icon) {
      const auto argb = argb32_from_rgba(*icon);
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&builder, "(ii@ay)", icon->width, icon->height, bytes);
    }
    return g_variant_builder_end(&builder);
  }

  // Returns a new value for each known name and nullptr for any other, which the getter turns into
  // an unknown-property error. The empty IconName leaves the pixmap as the only icon. The ToolTip
  // is an empty icon name, the pixmaps, the title and an empty text.
  GVariant* property(const char* name) const {
    const std::string p = name;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(id.c_str());
    if (p == "Title") return g_variant_new_string(title.c_str());
    if (p == "Status") return g_variant_new_string(active ? "Active" : "Passive");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconName" || p == "IconThemePath") return g_variant_new_string("");
    if (p == "IconPixmap") return pixmaps();
    if (p == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(), title.c_str(), "");
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(menu_path.c_str());
    return nullptr;
  }

  // Sends the item's bus name to the watcher. The call is asynchronous and passes no `Impl`
  // pointer.
  void register_with_watcher() {
    if (connection == nullptr) return;
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           &Impl::on_registered, nullptr);
  }

  // Needs no `Impl`, so a reply arriving after the item is destroyed uses nothing of it. A refusal
  // is only printed.
  static void on_registered(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr) g_variant_unref(reply);
    if (error != nullptr) {
      std::fprintf(stderr, "[tray] the tray host refused the icon: %s\n", error->message);
      g_error_free(error);
    }
  }

  // Maps Activate to "Left", SecondaryActivate to "Middle" and ContextMenu to "Right", and passes
  // the (x, y) from the call.
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const std::string m = method;
    std::string button;
    if (m == "Activate") button = "Left";
    if (m == "SecondaryActivate") button = "Middle";
    if (m == "ContextMenu") button = "Right";
    if (!button.empty()) {
      gint x = 0;
      gint y = 0;
      g_variant_get(params, "(ii)", &x, &y);
      // Sends the empty reply before running the click handler.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      if (self->on_click) self->on_click(TrayClick{button, x, y});
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);  // Scroll: nothing to do
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError** error, gpointer data) {
    GVariant* value = static_cast<Impl*>(data)->property(name);
    if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
  }

  // Keeps its own reference to the connection. The property setter slot is null because every
  // property is read-only. If export fails, `registration` stays 0 and `signal` sends nothing.
  static void on_bus(GDBusConnection* bus, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->connection = G_DBUS_CONNECTION(g_object_ref(bus));
    static const GDBusInterfaceVTable vtable = {&Impl::on_method, &Impl::on_get_property, nullptr, {}};
    GError* error = nullptr;
    self->registration =
        g_dbus_connection_register_object(bus, kItemPath, self->node->interfaces[0], &vtable, self, nullptr, &error);
    if (error != nullptr) {
      std::fprintf(stderr, "[tray] could not export the tray icon: %s\n", error->message);
      g_error_free(error);
    }
  }

  // The watch starts only after the name is owned, so the watcher is always given a name this item
  // already holds.
  static void on_name(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // A watcher already running gets the item now; one that starts later gets it on appearing.
    self->watcher_watch = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &Impl::on_watcher, nullptr, self, nullptr);
  }

  static void on_watcher(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    static_cast<Impl*>(data)->register_with_watcher();
  }

  // A menu item picked while no pick handler is set is ignored.
  static void on_activated(DbusmenuMenuitem*, guint, gpointer data) {
    auto* target = static_cast<PickTarget*>(data);
    if (*target->handler) (*target->handler)(target->id);
  }

  // Destroy notifier for the signal connection, which frees the `PickTarget` once the connection
  // goes.
  static void free_target(gpointer data, GClosure*) { delete static_cast<PickTarget*>(data); }

  // Builds `items` under `parent`, recursing into submenus. A separator gets only its type. An
  // item with a submenu gets no activation handler, so only leaves report an id.
  void append(DbusmenuMenuitem* parent, const std::vector<MenuItem>& items) {
    for (const auto& item : items) {
      DbusmenuMenuitem* child = dbusmenu_menuitem_new();
      if (item.separator) {
        dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
      } else {
        dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL, item.text.c_str());
        dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
        // An absent `checked` means the item has no check mark. A present value makes it a check
        // item in that state.
        if (item.checked) {
          dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, DBUSMENU_MENUITEM_TOGGLE_CHECK);
          dbusmenu_menuitem_property_set_int(
              child, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
              *item.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
        if (!item.submenu.empty()) {
          dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                         DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
          append(child, item.submenu);
        } else {
          g_signal_connect_data(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&Impl::on_activated),
                                new PickTarget{&on_pick, item.id}, &Impl::free_target, GConnectFlags(0));
        }
      }
      dbusmenu_menuitem_child_append(parent, child);
      // Drops the reference from `dbusmenu_menuitem_new`, leaving the item held by its parent.
      g_object_unref(child);
    }
  }
};

StatusNotifierItem::StatusNotifierItem(std::string id, std::string title, ClickHandler on_click)
    : impl_(std::make_unique<Impl>()) {
  impl_->id = std::move(id);
  impl_->title = std::move(title);
  impl_->on_click = std::move(on_click);
  const int serial = ++item_counter;
  // For example, process 4242's second item is "org.kde.StatusNotifierItem-4242-2" with its menu
  // at "/MenuBar/2".
  impl_->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(serial);
  impl_->menu_path = "/MenuBar/" + std::to_string(serial);
  impl_->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  impl_->menu_server = dbusmenu_server_new(impl_->menu_path.c_str());
  impl_->menu_root = dbusmenu_menuitem_new();
  dbusmenu_server_set_root(impl_->menu_server, impl_->menu_root);
  // `on_bus` exports the object when the connection is ready, and `on_name` starts the watcher
  // watch once the name is owned. No handler is given for losing the name.
  impl_->owner_id = g_bus_own_name(G_BUS_TYPE_SESSION, impl_->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   &Impl::on_bus, &Impl::on_name, nullptr, impl_.get(), nullptr);
}

StatusNotifierItem::~StatusNotifierItem() = default;

// The title is also the tooltip's heading, so both signals are sent.
void StatusNotifierItem::set_title(const std::string& title) {
  impl_->title = title;
  impl_->signal("NewTitle");
  impl_->signal("NewToolTip");
}

void StatusNotifierItem::set_icon(const std::optional<Image>& image) {
  impl_->icon = image;
  impl_->signal("NewIcon");
}

void StatusNotifierItem::set_active(bool active) {
  impl_->active = active;
  impl_->signal("NewStatus", g_variant_new("(s)", active ? "Active" : "Passive"));
}

// Builds the whole new tree first, hands it to the server, and only then drops the old root. Picks
// from the new items go to the new `on_pick`.
void StatusNotifierItem::set_menu(const std::vector<MenuItem>& items, MenuHandler on_pick) {
  impl_->on_pick = std::move(on_pick);
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  impl_->append(root, items);
  dbusmenu_server_set_root(impl_->menu_server, root);
  if (impl_->menu_root != nullptr) g_object_unref(impl_->menu_root);
  impl_->menu_root = root;
}

const std::string& StatusNotifierItem::bus_name() const { return impl_->bus_name; }

}  // namespace tn::shell
