#!/usr/bin/python3
"""A small StatusNotifier host for the tests, on the session bus.

  tray_host.py serve            the watcher (org.kde.StatusNotifierWatcher) and a host that
                                accepts items and reads their properties, as a panel does
  tray_host.py items            registered items, one JSON list
  tray_host.py props            the newest item's Title, Status, ItemIsMenu, Menu, icon sizes
  tray_host.py menu             the newest item's menu over com.canonical.dbusmenu (JSON)
  tray_host.py click <label>    sends "clicked" to the menu item with that label
  tray_host.py activate         a left click (Activate); also: secondary, context

With TN_TRAY_ITEM_PID set, only items of that process are driven.
"""
import json
import os
import sys
import time

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        super().__init__(dbus.service.BusName(WATCHER, bus), WATCHER_PATH)
        bus.add_signal_receiver(
            self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
            "org.freedesktop.DBus", "/org/freedesktop/DBus")

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        entry = name + path
        if entry not in self.items:
            self.items.append(entry)
            self.StatusNotifierItemRegistered(entry)
            # Read the item as a panel would; an item that cannot answer is dropped.
            try:
                props = self.bus.get_object(name, path).GetAll(
                    ITEM_IFACE, dbus_interface="org.freedesktop.DBus.Properties")
                print(f"[tray-host] item {entry}: {props.get('Title', '')}", flush=True)
            except dbus.DBusException as error:
                print(f"[tray-host] item {entry} unreadable: {error}", flush=True)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": True,
            "ProtocolVersion": dbus.Int32(0),
        }

    def owner_changed(self, name, old, new):
        if new:
            return
        for entry in [e for e in self.items if e.startswith(name + "/")]:
            self.items.remove(entry)
            self.StatusNotifierItemUnregistered(entry)


def serve():
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    dbus.service.BusName(f"org.kde.StatusNotifierHost-{os.getpid()}", bus)
    watcher.RegisterStatusNotifierHost(f"org.kde.StatusNotifierHost-{os.getpid()}")
    print("[tray-host] ready", flush=True)
    GLib.MainLoop().run()


def first_item(bus):
    watcher = bus.get_object(WATCHER, WATCHER_PATH)
    items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                        dbus_interface="org.freedesktop.DBus.Properties")
    pid = os.environ.get("TN_TRAY_ITEM_PID")
    if pid:
        # Only the items of that process (another program may still be registered).
        dbus_iface = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                    "org.freedesktop.DBus")
        items = [i for i in items
                 if int(dbus_iface.GetConnectionUnixProcessID(str(i).split("/", 1)[0])) == int(pid)]
    if not items:
        raise SystemExit("no tray item is registered")
    entry = str(items[-1])  # the newest item
    slash = entry.index("/")
    return bus.get_object(entry[:slash], entry[slash:]), entry[:slash]


def item_props(bus):
    item, name = first_item(bus)
    props = item.GetAll(ITEM_IFACE, dbus_interface="org.freedesktop.DBus.Properties")
    return item, name, props


def layout(bus):
    _, name, props = item_props(bus)
    menu = bus.get_object(name, str(props["Menu"]))
    _, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_IFACE)
    return menu, root


def describe(node):
    ident, props, children = node
    out = {"id": int(ident)}
    for key in ("label", "type", "enabled", "visible", "toggle-type", "toggle-state"):
        if key in props:
            value = props[key]
            out[key] = bool(value) if isinstance(value, dbus.Boolean) else (
                int(value) if isinstance(value, dbus.Int32) else str(value))
    if children:
        out["children"] = [describe(child) for child in children]
    return out


def main(argv):
    command = argv[1] if len(argv) > 1 else "serve"
    if command == "serve":
        return serve()
    bus = dbus.SessionBus()
    if command == "items":
        watcher = bus.get_object(WATCHER, WATCHER_PATH)
        items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                            dbus_interface="org.freedesktop.DBus.Properties")
        print(json.dumps([str(i) for i in items]))
    elif command == "props":
        _, _, props = item_props(bus)
        print(json.dumps({
            "Title": str(props["Title"]), "Status": str(props["Status"]),
            "ItemIsMenu": bool(props["ItemIsMenu"]), "Menu": str(props["Menu"]),
            "IconSizes": [[int(w), int(h), len(data)] for w, h, data in props["IconPixmap"]],
        }))
    elif command == "menu":
        _, root = layout(bus)
        print(json.dumps(describe(root).get("children", [])))
    elif command == "click":
        menu, root = layout(bus)
        matches = [c for c in root[2] if str(c[1].get("label", "")) == argv[2]]
        if not matches:
            raise SystemExit(f"no menu item labelled {argv[2]!r}")
        menu.Event(matches[0][0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
                   dbus_interface=MENU_IFACE)
    elif command in ("activate", "secondary", "context"):
        item, _ = first_item(bus)
        method = {"activate": "Activate", "secondary": "SecondaryActivate", "context": "ContextMenu"}[command]
        getattr(item, method)(dbus.Int32(10), dbus.Int32(10), dbus_interface=ITEM_IFACE)
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
