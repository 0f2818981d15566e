// One StatusNotifierItem on the session bus (the freedesktop tray protocol) with its menu exported
// over com.canonical.dbusmenu. Unlike an indicator, the item answers Activate itself, so a left
// click can do something other than opening the menu. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/services/image_table.h"
#include "shell/services/menu_model.h"

namespace tn::shell {

// A click on the item as the tray host reports it: "Left" (Activate), "Middle"
// (SecondaryActivate) or "Right" (ContextMenu), with the screen position the host passed.
struct TrayClick {
  std::string button;
  int x = 0;
  int y = 0;
};

class StatusNotifierItem {
 public:
  using ClickHandler = std::function<void(const TrayClick&)>;
  using MenuHandler = std::function<void(const std::string& item_id)>;

  // Takes a bus name of its own and registers with the tray host's watcher whenever one appears.
  StatusNotifierItem(std::string id, std::string title, ClickHandler on_click);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_title(const std::string& title);
  void set_icon(const std::optional<Image>& image);
  void set_active(bool active);
  // Replaces the exported menu; a picked item calls on_pick with its id.
  void set_menu(const std::vector<MenuItem>& items, MenuHandler on_pick);

  const std::string& bus_name() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Icon pixels as the protocol wants them: ARGB32 in network byte order.
std::vector<std::uint8_t> argb32_from_rgba(const Image& image);

}  // namespace tn::shell
